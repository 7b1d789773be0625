/*
 * Holds stored text to what the files accept: every character must encode in cp1252, and the
 * length must not pass maxChars. refusalFor gives the message for the first problem, or none. The
 * validator uses it for single-line editors. StorableTextEdit checks after each change and puts
 * back the last accepted text and cursor on refusal. When cutsInsertions_ is set, a paste too long
 * for the room left is cut to fit and an insertionCut notice follows. indicateRefusal beeps, shows
 * a tooltip below the control and announces the reason.
 */
#include "shell/text_rules.h"

#include "data/record/cp1252.h"
#include "shell/announcement.h"

#include <QApplication>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

namespace kv {

std::optional<QString> refusalFor(QStringView text, int maxChars, const QString& what)
{
    qsizetype bad = -1;
    // On failure, bad holds the index of the first character that does not encode.
    if (!cp1252::encode(text, &bad)) {
        // A character outside the basic plane is two units: show it whole.
        const qsizetype n = text[bad].isHighSurrogate() && bad + 1 < text.size() ? 2 : 1;
        return QStringLiteral("Carácter no admitido: «%1». Solo se pueden guardar letras, números y signos "
                              "del juego de caracteres de los archivos.")
            .arg(text.mid(bad, n).toString());
    }
    // Counted in UTF-16 units, but by this point every unit encoded, so each is one stored
    // character.
    if (text.size() > maxChars) {
        return QStringLiteral("%1 admite como máximo %2 caracteres.").arg(what).arg(maxChars);
    }
    return std::nullopt;
}

void indicateRefusal(QWidget* control, const QString& why)
{
    QApplication::beep();
    QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), why, control);
    announce(control, why);
}

StorableTextValidator::StorableTextValidator(
    int maxChars, QString what, std::function<void(const QString&)> onRefused, QObject* parent)
    : QValidator(parent)
    , maxChars_(maxChars)
    , what_(std::move(what))
    , onRefused_(std::move(onRefused))
{
}

QValidator::State StorableTextValidator::validate(QString& input, int&) const
{
    if (const auto why = refusalFor(input, maxChars_, what_)) {
        // Reported on each refused edit; Invalid makes the editor keep its previous text.
        onRefused_(*why);
        return Invalid;
    }
    return Acceptable;
}

StorableTextEdit::StorableTextEdit(int maxChars, QString what, QWidget* parent)
    : QPlainTextEdit(parent)
    , maxChars_(maxChars)
    , what_(std::move(what))
{
    connect(this, &QPlainTextEdit::textChanged, this, &StorableTextEdit::check);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // The cursor is noted only while the text is the accepted one, so check() can put it back
        // where it stood before a refused edit.
        if (storableText() == accepted_) {
            acceptedCursor_ = textCursor().position();
        }
    });
}

void StorableTextEdit::setStoredText(const QString& text)
{
    // Blocked so that check() does not run for loaded text; accepted_ is set directly instead.
    const QSignalBlocker block(this);
    setPlainText(text);
    accepted_ = storableText();
    acceptedCursor_ = 0;
}

QString StorableTextEdit::storableText() const
{
    QString text = document()->toRawText();
    // Both separators become a newline, so the count matches the text as stored.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void StorableTextEdit::insertFromMimeData(const QMimeData* source)
{
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor = textCursor();
    // What maxChars_ leaves once the selection is replaced: with 100 allowed, 90 stored and 5
    // selected, room is 15.
    const qsizetype room
        = maxChars_ - (storableText().size() - (cursor.selectionEnd() - cursor.selectionStart()));
    // Text with a character the files cannot hold is refused whole, as typed text is.
    if (!cutsInsertions_ || !source->hasText() || text.size() <= room || room <= 0 || !cp1252::encode(text)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    cursor.insertText(text.left(room));
    setTextCursor(cursor);
    QString what = what_;
    if (!what.isEmpty()) {
        // what_ begins the refusal sentence, but here it sits mid-sentence, so its first letter is
        // lowered.
        what[0] = what[0].toLower();
    }
    emit insertionCut(
        QStringLiteral("Se pegaron solo los primeros %1 de %2 caracteres: %3 admite como máximo %4.")
            .arg(room)
            .arg(text.size())
            .arg(what)
            .arg(maxChars_));
}

void StorableTextEdit::check()
{
    const QString now = storableText();
    if (now == accepted_) {
        return;
    }
    if (const auto why = refusalFor(now, maxChars_, what_)) {
        {
            const QSignalBlocker block(this);
            // Restored with signals blocked so that check() is not entered again; the cursor is
            // clamped to the restored text's length.
            setPlainText(accepted_);
            QTextCursor cursor = textCursor();
            cursor.setPosition(std::min(acceptedCursor_, static_cast<int>(accepted_.size())));
            setTextCursor(cursor);
        }
        emit refused(*why);
        return;
    }
    accepted_ = now;
    acceptedCursor_ = textCursor().position();
}

} // namespace kv
