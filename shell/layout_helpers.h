#pragma once

// Small helpers that every window uses to build its controls from the
// layouts: positions in dialog units, the flat icon buttons, colours.

#include "format/dialog_rect.h"
#include "format/dialog_units.h"

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QLabel;

namespace kv {
class Record;
}

namespace kv {

// Places a control in dialog units of the window's font; a width or height
// left out (-1) takes the control's own size.
void place(QWidget* control, const DialogUnits& du, const DialogRect& where);

// A flat button with a button icon (buttonIcon) left of its text (a FlatButton).
QPushButton* flatButton(QWidget* parent, const QString& text, const QString& icon, bool bold = true);

// A label drawn without background, in the window's font unless changed.
QLabel* transparentLabel(QWidget* parent, const QString& text, bool bold = false);
// The same for a label made elsewhere.
void makeTransparent(QLabel* label, bool bold = false);

// A display text (a field shown through a picture): bold, transparent,
// in the face and size given, optionally coloured.
QLabel* displayText(QWidget* parent, const QString& face, double points, const QColor& colour = Qt::black);

// Shows a record field through a picture in a display text, at its place
// (a size left out: the size of its text).
void showField(QLabel* label, const DialogUnits& du, const Record& record, int field, QStringView picture,
    const DialogRect& where);

void setTextColour(QWidget* w, const QColor& colour);
void setBackground(QWidget* w, const QColor& colour);

// Black text on white; selected text white on black.
void setEditColours(QWidget* w);
// The same in bold, as the login's entries.
void setEntryColours(QWidget* w);

} // namespace kv
