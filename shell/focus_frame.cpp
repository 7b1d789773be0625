/*
 * Gives flat buttons a visible keyboard focus and makes them act at once. paintFocusFrame draws a
 * dark dotted rectangle; FlatButton paints it two pixels inside itself while focused, and clicks
 * on an unambiguous shortcut or plain Enter or Return.
 */
#include "shell/focus_frame.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace kv {

void paintFocusFrame(QPainter& painter, const QRect& area)
{
    painter.save();
    QPen pen(QColor(40, 40, 40));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one so the right and bottom lines fall inside area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.restore();
}

bool FlatButton::event(QEvent* e)
{
    // An ambiguous shortcut, shared by several controls, is left to QPushButton.
    if (e->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
        click();
        return true;
    }
    return QPushButton::event(e);
}

void FlatButton::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        e->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void FlatButton::paintEvent(QPaintEvent* e)
{
    QPushButton::paintEvent(e);
    if (hasFocus()) {
        QPainter painter(this);
        paintFocusFrame(painter, rect().adjusted(2, 2, -2, -2));
    }
}

} // namespace kv
