/*
 * Builds and styles the controls every window makes from its layouts. `place` turns a dialog-unit
 * rectangle into pixels. `displayText` is built on `transparentLabel`, which uses
 * `makeTransparent`, and `setEntryColours` adds bold to `setEditColours`. `showField` fills a
 * display text through a picture and places it with `place`.
 */
#include "shell/layout_helpers.h"

#include "data/record/record.h"
#include "format/picture.h"
#include "resources/kv_resources.h"
#include "shell/focus_frame.h"

#include <QLabel>
#include <QPalette>

namespace kv {

void place(QWidget* control, const DialogUnits& du, const DialogRect& where)
{
    const QSize natural = control->sizeHint();
    // A negative width or height falls back to the control's sizeHint: kDniPrompt {124, 20, -1,
    // 12} takes the label's natural width and a height of 12 units.
    const int w = where.width < 0 ? natural.width() : du.xToPixels(where.width);
    const int h = where.height < 0 ? natural.height() : du.yToPixels(where.height);
    control->setGeometry(du.xToPixels(where.x), du.yToPixels(where.y), w, h);
}

QPushButton* flatButton(QWidget* parent, const QString& text, const QString& icon, bool bold)
{
    // The icon goes into FlatButton, so it is drawn left of the text. Auto-default is off, so
    // focusing this button never takes Enter from the window's default button.
    auto* button = new FlatButton(buttonIcon(icon), text, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    QFont f = button->font();
    f.setBold(bold);
    button->setFont(f);
    return button;
}

QLabel* transparentLabel(QWidget* parent, const QString& text, bool bold)
{
    auto* label = new QLabel(text, parent);
    makeTransparent(label, bold);
    return label;
}

void makeTransparent(QLabel* label, bool bold)
{
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
}

QLabel* displayText(QWidget* parent, const QString& face, double points, const QColor& colour)
{
    // The label starts empty, because showField fills it later. The bold font set here is then
    // replaced by the bold kvFont of the face and size given.
    QLabel* label = transparentLabel(parent, QString(), true);
    label->setFont(kvFont(face, points, true));
    setTextColour(label, colour);
    return label;
}

void showField(QLabel* label, const DialogUnits& du, const Record& record, int field, QStringView picture,
    const DialogRect& where)
{
    const QString shown = formatField(record, field, Picture::parse(picture));
    label->setText(shown);
    // A picture shorter than the stored text shows its beginning ("Segundo
    // Cic"): the whole text is under the pointer and read by a screen reader.
    const QString whole
        = record.def().fields[field].type == FieldType::Text ? record.text(field).trimmed() : QString();
    // Both sides are trimmed, so padding added by the picture does not count as a cut.
    const bool cut = !whole.isEmpty() && shown.trimmed() != whole;
    // Setting empty strings clears a tooltip and accessible name left from an earlier call on the
    // same label.
    label->setToolTip(cut ? whole : QString());
    label->setAccessibleName(cut ? whole : QString());
    place(label, du, where);
}

void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

void setBackground(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Without auto-fill, the Window colour set above would not be painted behind the widget.
    w->setAutoFillBackground(true);
}

void setEditColours(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Highlight, Qt::black);
    w->setPalette(p);
}

void setEntryColours(QWidget* w)
{
    setEditColours(w);
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

} // namespace kv
