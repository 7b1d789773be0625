#pragma once

// A journey written as data: the steps a person takes, one per row.

#include "tests/journeys/desktop.h"

#include <QString>
#include <vector>

namespace kv::journey {

struct Step {
    enum class Kind {
        Type,
        Keys,
        Click,
        DoubleClick,
        ClickLastToolButton,
        PointerAside,
        Shown,
        NotShown,
        Gone,
        OnScreen
    };
    Kind kind;
    QString text;
    Place place {};
    const WindowShape* window = nullptr;
};

inline Step type(const QString& text)
{
    return {Step::Kind::Type, text};
}
inline Step keys(const QString& names)
{
    return {Step::Kind::Keys, names};
}
inline Step click(const Place& place)
{
    return {Step::Kind::Click, {}, place};
}
inline Step doubleClick(const Place& place)
{
    return {Step::Kind::DoubleClick, {}, place};
}
// The last button of the window's toolbar, found on the screen.
inline Step clickLastToolButton(const WindowShape& window)
{
    return {Step::Kind::ClickLastToolButton, {}, {}, &window};
}
// The mouse moved to the screen's corner, off every window, as a person
// puts it aside to type: keys then reach only what has the focus.
inline Step pointerAside()
{
    return {Step::Kind::PointerAside, {}};
}
// The window comes up (waited for).
inline Step shown(const WindowShape& window)
{
    return {Step::Kind::Shown, {}, {}, &window};
}
// The window does not come up within a second.
inline Step notShown(const WindowShape& window)
{
    return {Step::Kind::NotShown, {}, {}, &window};
}

// The window closes (waited for).
inline Step gone(const WindowShape& window)
{
    return {Step::Kind::Gone, {}, {}, &window};
}

// The window is shown and lies wholly on the screen.
inline Step onScreen(const WindowShape& window)
{
    return {Step::Kind::OnScreen, {}, {}, &window};
}

using Steps = std::vector<Step>;

// Takes the steps in order; the first one that cannot be done or whose
// expectation fails is described in the result (empty: all went well).
QString takeSteps(Desktop& desktop, const Steps& steps);

// Concatenates step lists.
Steps operator+(Steps first, const Steps& then);

} // namespace kv::journey
