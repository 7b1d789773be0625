#pragma once

// A window that opens over another takes the keyboard. When it closes, a
// window manager hands the keyboard back to the window below; without one
// (a kiosk session, a bare X server) nobody does, and what the teacher
// types next reaches no window. Made before a window opens over the active
// one, this gives the keyboard back to that one when it goes.

#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace kv {

class KeyboardReturn {
public:
    KeyboardReturn()
        : to_(QApplication::activeWindow())
    {
    }
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;
    ~KeyboardReturn()
    {
        if (to_ && to_->isVisible()) {
            to_->activateWindow();
        }
    }

private:
    QPointer<QWidget> to_;
};

// The same for the dialogs a window of the toolkit opens as its own
// children (the print window the preview opens): made as the window's
// child, it gives the keyboard back to the window whenever one of them
// closes.
class ChildDialogsReturnKeyboard : public QObject {
public:
    explicit ChildDialogsReturnKeyboard(QWidget* window)
        : QObject(window)
        , window_(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            // Polished: the child is whole, and is about to be shown.
            if (event->type() == QEvent::ChildPolished) {
                if (auto* dialog = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child())) {
                    dialog->installEventFilter(this);
                }
            }
        } else if (event->type() == QEvent::Hide && window_->isVisible()) {
            window_->activateWindow();
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace kv
