#include "shell/typed_entry.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <utility>

namespace kv {

TypedEntry::TypedEntry(QWidget* parent)
    : QLineEdit(parent)
{
}

void TypedEntry::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (e->reason() == Qt::MouseFocusReason) {
        // The click that follows would place the cursor: select after it.
        focusedByClick_ = true;
    } else if (e->reason() != Qt::PopupFocusReason) {
        enterFromStart();
    }
}

void TypedEntry::enterFromStart()
{
    // Something typed is selected, to be typed over; a blank entry (a mask
    // holds only its separators then) just starts at its first position.
    const QString typed = text();
    if (std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isLetterOrNumber(); })) {
        selectAll();
    } else {
        deselect();
        setCursorPosition(0);
    }
}

void TypedEntry::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (std::exchange(focusedByClick_, false)) {
        enterFromStart();
        return;
    }
    if (!inputMask().isEmpty()) {
        const auto firstBlank = displayText().indexOf(QLatin1Char(' '));
        if (firstBlank >= 0 && cursorPosition() > firstBlank) {
            setCursorPosition(static_cast<int>(firstBlank));
        }
    }
}

namespace {

// Blanks, a minus, up to ten digits, blanks: each of them may be missing, so
// whatever was typed so far is either such a number or never becomes one.
// Digits and blanks are the ASCII ones, the only ones a number is read
// from. (Checked by hand: a pattern would be compiled at start-up, before
// the login window shows.)
class WholeNumberValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*position*/) const override
    {
        qsizetype i = 0;
        const qsizetype n = input.size();
        const auto skipBlanks = [&] {
            while (i < n
                && (input.at(i) == QLatin1Char(' ') || (input.at(i) >= u'\t' && input.at(i) <= u'\r'))) {
                ++i;
            }
        };
        skipBlanks();
        if (i < n && input.at(i) == QLatin1Char('-')) {
            ++i;
        }
        const qsizetype firstDigit = i;
        while (i < n && input.at(i) >= u'0' && input.at(i) <= u'9') {
            ++i;
        }
        if (i - firstDigit > 10) {
            return Invalid;
        }
        skipBlanks();
        return i == n ? Acceptable : Invalid;
    }
};

} // namespace

NumberEntry::NumberEntry(QWidget* parent)
    : TypedEntry(parent)
{
    // Fourteen positions: a sign and up to ten digits fit a 32-bit number.
    setMaxLength(14);
    setValidator(new WholeNumberValidator(this));
}

void NumberEntry::keyPressEvent(QKeyEvent* e)
{
    // Enter accepts this entry only; it must not also press the window's
    // default button, which accepting may just have shown.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        acceptTyped();
        e->accept();
        return;
    }
    TypedEntry::keyPressEvent(e);
}

std::optional<std::int32_t> NumberEntry::value() const
{
    const QString t = text().trimmed();
    if (t.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

void NumberEntry::setValue(std::int32_t v)
{
    setText(v == 0 ? QString() : QString::number(v));
}

void NumberEntry::acceptTyped()
{
    if (const auto v = value()) {
        emit accepted(*v);
    } else {
        selectAll();
    }
}

void NumberEntry::focusOutEvent(QFocusEvent* e)
{
    TypedEntry::focusOutEvent(e);
    if (!value()) {
        // Not a number: stay here until it is corrected.
        QTimer::singleShot(0, this, [this] {
            setFocus();
            selectAll();
        });
        return;
    }
    acceptTyped();
}

DateEntry::DateEntry(QWidget* parent)
    : TypedEntry(parent)
{
    // An input mask makes typing overwrite, position by position.
    setInputMask(QStringLiteral("99/99/9999"));
}

std::optional<Date> DateEntry::value() const
{
    const QStringList parts = text().split(QLatin1Char('/'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    if (parts[0].trimmed().isEmpty() && parts[1].trimmed().isEmpty() && parts[2].trimmed().isEmpty()) {
        return Date {};
    }
    bool okDay = false, okMonth = false, okYear = false;
    const int day = parts[0].trimmed().toInt(&okDay);
    const int month = parts[1].trimmed().toInt(&okMonth);
    const int year = parts[2].trimmed().toInt(&okYear);
    if (!okDay || !okMonth || !okYear || parts[2].trimmed().size() != 4) {
        return std::nullopt;
    }
    const QDate d(year, month, day);
    if (!d.isValid()) {
        return std::nullopt;
    }
    return Date::fromQDate(d);
}

void DateEntry::setValue(const Date& d)
{
    setText(d.isNull() ? QString()
                       : QStringLiteral("%1/%2/%3")
                             .arg(d.day, 2, 10, QLatin1Char('0'))
                             .arg(d.month, 2, 10, QLatin1Char('0'))
                             .arg(d.year, 4, 10, QLatin1Char('0')));
}

void DateEntry::focusOutEvent(QFocusEvent* e)
{
    TypedEntry::focusOutEvent(e);
    if (!value() && e->reason() != Qt::PopupFocusReason) {
        QTimer::singleShot(0, this, [this] { setFocus(); });
    }
}

} // namespace kv
