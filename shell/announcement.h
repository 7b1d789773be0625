#pragma once

// What a screen reader is told without the teacher moving the focus: a
// message that appears in a window, or a refusal that shows nothing.

#include <QLabel>

namespace kv {

// A label whose text, each time it is shown or changed, reaches a screen
// reader as an alert, drawn exactly as a plain label.
class AlertLabel : public QLabel {
    Q_OBJECT
public:
    explicit AlertLabel(QWidget* parent = nullptr);

    // Shows `text` and announces it, even when it is the text already shown.
    void showAlert(const QString& text);
};

// Tells a screen reader `text` about `control`: it becomes the control's
// description until the control loses the focus, and is sent as an alert.
// Nothing on the screen changes. An empty text clears the description.
void announce(QWidget* control, const QString& text);

} // namespace kv
