#pragma once

// Restores and saves a top-level window's placement through the INI service,
// converting between pixels and the dialog units of the window's font, and
// keeps a restored window on the screen it shows on.

#include "shell/ini_manager.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace kv {

// Applies the saved placement, if any, to an opened window, then moves the
// window onto the screen that holds most of it, as little as needed (a
// placement saved on a larger screen); a resizable window larger than that
// screen is shrunk to it. A window is never restored minimised.
void restorePlacement(INIMgr& ini, const QString& procedure, QWidget* window, bool resizable);

// Saves the window's current placement.
void savePlacement(INIMgr& ini, const QString& procedure, const QWidget* window, bool resizable);

// Moves a window, frame included, onto the screen that holds most of it (as
// little as needed); a resizable one larger than the screen is shrunk to it.
void keepOnScreen(QWidget* window, bool resizable);

// The frame the desktop draws around a top-level window: its own once
// shown, else that of another shown window of the program, else a usual
// title bar and border.
QMargins frameMarginsOf(const QWidget* window);

// The available areas of the screens, in the coordinates windows are placed in.
QList<QRect> screenAreas();

} // namespace kv
