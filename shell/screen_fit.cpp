#include "shell/screen_fit.h"

#include "format/dialog_units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {
namespace {

// The steps in which a font is made smaller until its layout fits.
constexpr double kPointStep = 0.1;

bool fits(const QFont& font, DialogSize layout, QSize room)
{
    const DialogUnits units(font);
    return units.xToPixels(layout.width) <= room.width() && units.yToPixels(layout.height) <= room.height();
}

// Moves [start, start + length) into [low, high] as little as needed; a
// range longer than the space starts at `low`.
int keptWithin(int start, int length, int low, int high)
{
    const int lastStart = high - length + 1;
    return std::max(low, std::min(start, lastStart));
}

// How far a rectangle lies from an area (0 when they touch or overlap).
long long distance(const QRect& frame, const QRect& area)
{
    const long long dx = std::max({0, area.left() - frame.right(), frame.left() - area.right()});
    const long long dy = std::max({0, area.top() - frame.bottom(), frame.top() - area.bottom()});
    return dx * dx + dy * dy;
}

} // namespace

LayoutFit fitLayout(const QFont& designed, DialogSize layout, QSize room)
{
    const double points = designed.pointSizeF();
    if (fits(designed, layout, room) || points <= kSmallestPoints) {
        return {points, !fits(designed, layout, room)};
    }
    QFont font = designed;
    // Counted in whole steps so that the sizes tried are exact tenths.
    const int steps = static_cast<int>(std::floor((points - kSmallestPoints) / kPointStep + 1e-9));
    for (int step = 1; step <= steps; ++step) {
        const double smaller = std::round((points - step * kPointStep) * 10) / 10;
        font.setPointSizeF(smaller);
        if (fits(font, layout, room)) {
            return {smaller, false};
        }
    }
    return {kSmallestPoints, true};
}

double scaledPoints(double designedPoints, double scale)
{
    if (scale >= 1.0 || designedPoints <= kSmallestPoints) {
        return designedPoints;
    }
    return std::max(kSmallestPoints, std::round(designedPoints * scale * 10) / 10);
}

QRect keptInside(const QRect& frame, const QRect& area, bool resizable)
{
    QSize size = frame.size();
    if (resizable) {
        size = size.boundedTo(area.size());
    }
    const int x = keptWithin(frame.x(), size.width(), area.left(), area.right());
    const int y = keptWithin(frame.y(), size.height(), area.top(), area.bottom());
    return QRect(QPoint(x, y), size);
}

QRect areaFor(const QRect& frame, const QList<QRect>& areas)
{
    QRect best;
    long long bestShared = -1;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (const QRect& area : areas) {
        const QRect shared = area.intersected(frame);
        const long long sharedPixels = shared.isEmpty() ? 0 : (long long)shared.width() * shared.height();
        const long long away = distance(frame, area);
        if (sharedPixels > bestShared || (sharedPixels == bestShared && away < bestDistance)) {
            best = area;
            bestShared = sharedPixels;
            bestDistance = away;
        }
    }
    return best;
}

QSize roomInside(const QRect& area, const QMargins& frame)
{
    return area.size().shrunkBy(frame).expandedTo(QSize(0, 0));
}

} // namespace kv
