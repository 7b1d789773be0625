/*
 * Keeps the label in step with its box through the document's contentsChanged, the box's refused
 * and insertionCut signals, and the box's show and hide events. countRoom writes the characters
 * left in the default palette and clears telling_. tell writes a notice in dark red and sets
 * telling_ until the next text change recounts.
 */
#include "shell/text_room_label.h"

#include "shell/text_rules.h"

#include <QEvent>
#include <QTextDocument>

namespace kv {
namespace {

const QColor kNoticeColour(160, 0, 0);

} // namespace

TextRoomLabel::TextRoomLabel(
    StorableTextEdit& box, int showFrom, const QString& accessibleName, QWidget* parent)
    : QLabel(parent)
    , box_(box)
    , showFrom_(showFrom)
{
    setAccessibleName(accessibleName);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The document's own signal: it also tells of a text loaded while the box's signals are blocked.
    connect(box_.document(), &QTextDocument::contentsChanged, this, &TextRoomLabel::countRoom);
    // A refused or cut edit leaves the text as it was, so its notice stays until the text changes.
    connect(&box_, &StorableTextEdit::refused, this, &TextRoomLabel::tell);
    connect(&box_, &StorableTextEdit::insertionCut, this, &TextRoomLabel::tell);
    box_.installEventFilter(this);
    countRoom();
}

void TextRoomLabel::tell(const QString& notice)
{
    telling_ = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, kNoticeColour);
    setPalette(p);
    setText(notice);
    showIfUseful();
}

void TextRoomLabel::countRoom()
{
    telling_ = false;
    setPalette(QPalette());
    const auto left = box_.maxChars() - box_.storableText().size();
    setText(
        left == 1 ? QStringLiteral("Queda 1 carácter") : QStringLiteral("Quedan %1 caracteres").arg(left));
    showIfUseful();
}

void TextRoomLabel::showIfUseful()
{
    // With maxChars 200, 185 characters stored and showFrom_ 20, 15 are left, so the count shows;
    // at 170 stored it hides.
    const bool useful = telling_ || box_.maxChars() - box_.storableText().size() <= showFrom_;
    setVisible(box_.isVisible() && useful);
}

bool TextRoomLabel::eventFilter(QObject* watched, QEvent* event)
{
    // The box's own visibility is part of the rule, so its showing and hiding recompute it.
    if (watched == &box_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        showIfUseful();
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace kv
