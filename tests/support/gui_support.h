#pragma once

// Running procedure windows in tests: the window runs its real modal loop
// and the test's script runs inside it; a window left open is closed.

#include "shell/procedure_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace kv::test {

inline void runWindow(ProcedureWindow& window, const std::function<void()>& script)
{
    QTimer::singleShot(0, &window, [&window, script] {
        QApplication::setActiveWindow(&window);
        script();
        if (window.isVisible()) {
            window.reject();
        }
    });
    window.run();
}

// Whatever has the keyboard focus now; a failure when nothing has it.
inline QWidget* focusedWidget()
{
    QWidget* w = QApplication::focusWidget();
    if (!w) {
        ADD_FAILURE() << "no widget has the keyboard focus";
    }
    return w;
}

// Types into whatever has the focus, one key event per character (also
// characters that have no key of their own), as a user would: a key that
// moves the focus sends the next one to the new place.
inline void typeIntoFocus(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QWidget* w = focusedWidget();
        if (!w) {
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &release);
    }
}

inline void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (QWidget* w = focusedWidget()) {
        QTest::keyClick(w, key, mods);
    }
}

// A left click where a person clicks: the middle of the control, or a
// point of it. The click moves the focus as the control's policy says.
inline void clickAt(QWidget* control, QPoint at = {})
{
    QTest::mouseClick(control, Qt::LeftButton, {}, at.isNull() ? control->rect().center() : at);
    QCoreApplication::processEvents();
}

// The Alt keys (underlined letters) that more than one of the buttons shown
// in `window` answers to.
inline QStringList clashingAltKeys(const QWidget* window)
{
    QStringList seen;
    QStringList clashing;
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        const QString key = QKeySequence::mnemonic(b->text()).toString();
        if (b->isVisible() && !key.isEmpty()) {
            (seen.contains(key) ? clashing : seen) << key;
        }
    }
    return clashing;
}

} // namespace kv::test
