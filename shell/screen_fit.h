#pragma once

// How a window fits the screen it shows on. A window laid out in dialog
// units shrinks with its font: when its layout does not fit the room a
// screen gives it, it takes the largest smaller size of its font that fits,
// never a text below kSmallestPoints (beyond that its content scrolls). A
// restored placement is moved onto the screen as little as needed.

#include "format/dialog_rect.h"

#include <QFont>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace kv {

// No text of a window is drawn smaller than this.
inline constexpr double kSmallestPoints = 6.0;

struct LayoutFit {
    double pointSize; // of the window's font
    bool scrolls; // even the smallest size leaves the layout larger than the room
};

// The size of `designed` that fits the layout (dialog units) into `room`
// (pixels, the window's frame already taken off): the designed size itself
// whenever it fits.
LayoutFit fitLayout(const QFont& designed, DialogSize layout, QSize room);

// A designed text size at the scale of a window's layout, never below
// kSmallestPoints (a size designed smaller stays as designed).
double scaledPoints(double designedPoints, double scale);

// `frame` moved onto `area` as little as needed; where it is larger than the
// area, its top left corner stays inside, and a resizable one is shrunk to
// the area instead.
QRect keptInside(const QRect& frame, const QRect& area, bool resizable);

// The area, among `areas`, that holds most of `frame` (the nearest one when
// none holds any of it); an empty rectangle when there is none.
QRect areaFor(const QRect& frame, const QList<QRect>& areas);

// The room a screen area leaves for a window's contents inside its frame.
QSize roomInside(const QRect& area, const QMargins& frame);

} // namespace kv
