/*
 * Carries out journey steps against a Desktop: takeSteps walks a list in order and hands each Step
 * to take, which dispatches on its kind to one Desktop call and turns a false or missing result
 * into a message naming the window. Typing, keys and moving the pointer aside never fail; clicks
 * and waits can. The first failure stops the walk and is reported with its one-based step number.
 */
#include "tests/journeys/steps.h"

namespace kv::journey {
namespace {

// NotShown waits this long for a window that must not come up; here the wait running out is
// success.
constexpr int kAbsenceWaitMs = 1000;

QString windowName(const WindowShape& w)
{
    // An empty title stands for the login window, which has no caption.
    return w.title.isEmpty() ? QStringLiteral("the login window") : QStringLiteral("\"%1\"").arg(w.title);
}

// Empty when the window is shown and lies wholly on the screen.
QString offScreen(Desktop& desktop, const WindowShape& window)
{
    const auto shown = desktop.waitFor(window);
    if (!shown) {
        return windowName(window) + " is not shown";
    }
    const QRect& f = shown->rect;
    const QRect screen = desktop.screenRect();
    // The whole frame must lie inside: a 400x300 window at 1700,900 on a 1920x1080 screen fails,
    // its right edge reaching 2100.
    if (screen.contains(f)) {
        return {};
    }
    return QStringLiteral("%1 at %2,%3 %4x%5 is not wholly on the %6x%7 screen")
        .arg(windowName(window))
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(screen.width())
        .arg(screen.height());
}

QString take(Desktop& desktop, const Step& step)
{
    switch (step.kind) {
    case Step::Kind::Type:
        desktop.type(step.text);
        return {};
    case Step::Kind::Keys:
        desktop.keys(step.text);
        return {};
    case Step::Kind::Click:
        return desktop.click(step.place) ? QString()
                                         : windowName(*step.place.window) + " to click in is not shown";
    case Step::Kind::DoubleClick:
        return desktop.doubleClick(step.place) ? QString()
                                               : windowName(*step.place.window) + " to click in is not shown";
    case Step::Kind::ClickLastToolButton:
        return desktop.clickLastToolButton(*step.window)
            ? QString()
            : windowName(*step.window) + " shows no toolbar button";
    case Step::Kind::PointerAside:
        desktop.movePointer(desktop.screenRect().bottomRight());
        return {};
    case Step::Kind::Shown:
        return desktop.waitFor(*step.window) ? QString() : windowName(*step.window) + " did not come up";
    case Step::Kind::NotShown:
        // Inverted from Shown: the window being found is the failure.
        return desktop.waitFor(*step.window, kAbsenceWaitMs) ? windowName(*step.window) + " came up"
                                                             : QString();
    case Step::Kind::Gone:
        return desktop.waitGone(*step.window) ? QString() : windowName(*step.window) + " stayed open";
    case Step::Kind::OnScreen:
        return offScreen(desktop, *step.window);
    }
    // Reached only when kind holds a value outside the enum.
    return QStringLiteral("unknown step");
}

} // namespace

QString takeSteps(Desktop& desktop, const Steps& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (const QString failure = take(desktop, steps[i]); !failure.isEmpty()) {
            // Counted from one, so the first step reads "step 1".
            return QStringLiteral("step %1: %2").arg(i + 1).arg(failure);
        }
    }
    return {};
}

// The first list is taken by value so it can be extended and returned.
Steps operator+(Steps first, const Steps& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace kv::journey
