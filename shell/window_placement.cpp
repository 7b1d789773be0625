#include "shell/window_placement.h"

#include "format/dialog_units.h"
#include "shell/screen_fit.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace kv {
namespace {

// A frame as desktops usually draw it, for a window shown before any other.
constexpr QMargins kUsualFrame(4, 28, 4, 4);

QMargins marginsOf(const QWidget* shown)
{
    const QRect inner = shown->geometry();
    const QRect outer = shown->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
        outer.bottom() - inner.bottom());
}

} // namespace

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QMargins frameMarginsOf(const QWidget* window)
{
    if (window && window->isVisible())
        return marginsOf(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !other->isMinimized())
            return marginsOf(other);
    }
    return kUsualFrame;
}

void keepOnScreen(QWidget* window, bool resizable)
{
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    const QMargins frame = frameMarginsOf(window);
    // A top-level window's position is its frame's corner.
    const QRect outer(window->pos(), window->size().grownBy(frame));
    const QRect area = areaFor(outer, screenAreas());
    if (area.isEmpty())
        return;
    const QRect kept = keptInside(outer, area, resizable && window->minimumSize() != window->maximumSize());
    if (kept.size() != outer.size())
        window->resize(kept.size().shrunkBy(frame).expandedTo(window->minimumSize()));
    if (kept.topLeft() != outer.topLeft())
        window->move(kept.topLeft());
}

void restorePlacement(INIMgr& ini, const QString& procedure, QWidget* window, bool resizable)
{
    const std::optional<RestoredPlacement> saved = ini.fetch(procedure, resizable);
    if (!saved || !window)
        return;
    const DialogUnits units(window->font());

    if (window->isMaximized() && !saved->maximized)
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);

    // Only what was stored is applied, so that a maximised window is not
    // given its maximised size as its normal one. A damaged file may hold
    // sizes of nothing; those keep the designed size.
    if (resizable) {
        QSize size = window->size();
        if (saved->width && *saved->width > 0)
            size.setWidth(units.xToPixels(*saved->width));
        if (saved->height && *saved->height > 0)
            size.setHeight(units.yToPixels(*saved->height));
        if (size != window->size())
            window->resize(size);
    }

    // A coordinate without a value keeps its designed place.
    if (saved->x || saved->y) {
        QPoint position = window->pos();
        if (saved->x)
            position.setX(units.xToPixels(*saved->x));
        if (saved->y)
            position.setY(units.yToPixels(*saved->y));
        window->move(position);
    }

    Qt::WindowStates state = window->windowState() & ~Qt::WindowMinimized;
    if (saved->maximized)
        state |= Qt::WindowMaximized;
    window->setWindowState(state);
    // A placement saved on a larger screen (or another screen layout) would
    // leave the window partly off this one.
    keepOnScreen(window, resizable);
}

void savePlacement(INIMgr& ini, const QString& procedure, const QWidget* window, bool resizable)
{
    if (!window)
        return;
    const DialogUnits units(window->font());
    Placement current;
    current.maximized = window->isMaximized();
    current.minimized = window->isMinimized();
    current.x = units.xFromPixels(window->x());
    current.y = units.yFromPixels(window->y());
    current.width = units.xFromPixels(window->width());
    current.height = units.yFromPixels(window->height());
    ini.update(procedure, current, resizable);
}

} // namespace kv
