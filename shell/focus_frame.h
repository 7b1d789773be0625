#pragma once

// The focus cue of controls drawn flat: a thin dotted frame inside the
// control, so a keyboard user sees where the focus is without the control
// losing its flat look.

#include <QPushButton>

class QPainter;
class QRect;

namespace kv {

// Draws the frame along the inside of `area`.
void paintFocusFrame(QPainter& painter, const QRect& area);

// A flat button: a focus frame while it has the focus, and Enter or Return
// presses it as Space does (the window's default button is pressed by Enter
// only while the focus is in an entry). Alt and its underlined letter press
// it at once, as a click: the toolkit's own way presses it a moment later,
// and what the teacher typed on in that moment went to the control that
// had the focus before.
class FlatButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};

} // namespace kv
