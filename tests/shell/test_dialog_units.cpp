/*
 * Checks how a font's dialog units convert to pixels and back, and which installed families the
 * layout faces resolve to. The rest checks how window placements kept in KVAPP.INI are restored.
 * WindowPlacementTest gives each test its own temporary KVAPP.INI behind an INIMgr, and a 200x100
 * window with a 9 point Calibri font placed at designed_. Each test either saves a placement with
 * savePlacement or writes one in dialog units with INIMgr::update. It then calls restorePlacement
 * and compares the pixel position, size or window state, with the last argument telling whether
 * the window is resizable.
 */
#include "data/store/ini_file.h"
#include "format/dialog_units.h"
#include "shell/ini_manager.h"
#include "shell/window_placement.h"
#include "tests/support/test_support.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

namespace kv {
namespace {

TEST(DialogUnitsTest, UnitsRoundTripThroughPixels)
{
    const DialogUnits units(kvFont(QStringLiteral("Calibri"), 9));
    // With at least a pixel per unit every unit value survives the way there and back.
    ASSERT_GE(units.pixelsPerXUnit(), 1.0);
    ASSERT_GE(units.pixelsPerYUnit(), 1.0);
    // Zero, negatives and 10000 included. At one pixel or more per unit, the rounding on the way
    // back recovers each integer.
    for (const int value : {0, 1, 3, 7, 125, 333, -1, -48, 10000}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(units.xFromPixels(units.xToPixels(value)), value);
        EXPECT_EQ(units.yFromPixels(units.yToPixels(value)), value);
    }
    // The rectangle form scales x and width with the x unit, and y and height with the y unit.
    EXPECT_EQ(units.toPixels(-3, 7, 125, 333),
        QRect(units.xToPixels(-3), units.yToPixels(7), units.xToPixels(125), units.yToPixels(333)));
    // Damaged stored values must not overflow.
    EXPECT_EQ(units.xToPixels(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
    EXPECT_EQ(units.yToPixels(std::numeric_limits<int>::min() + 1), std::numeric_limits<int>::min());
}

TEST(DialogUnitsTest, BiggerFontGivesBiggerUnits)
{
    const DialogUnits small(kvFont(QStringLiteral("Calibri"), 8));
    const DialogUnits big(kvFont(QStringLiteral("Calibri"), 16));
    // Doubling the size from 8 to 16 points gives more pixels for 100 units on both axes, and
    // fewer units for 400 pixels.
    EXPECT_GT(big.xToPixels(100), small.xToPixels(100));
    EXPECT_GT(big.yToPixels(100), small.yToPixels(100));
    EXPECT_LT(big.xFromPixels(400), small.xFromPixels(400));
}

TEST(DialogUnitsTest, LayoutFacesResolveToInstalledTwins)
{
    struct Case {
        const char* face;
        const char* family;
        bool fixedPitch;
    };
    // Calibri resolves to Carlito, and Consolas in either case to the fixed-pitch DejaVu Sans
    // Mono. The third argument to kvFont asks for bold, and bold is checked for each face.
    const Case cases[] = {
        {"Calibri", "Carlito", false},
        {"Consolas", "DejaVu Sans Mono", true},
        {"consolas", "DejaVu Sans Mono", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const QFontInfo info(kvFont(QString::fromLatin1(c.face), 10, true));
        EXPECT_EQ(info.family().toStdString(), c.family);
        EXPECT_EQ(info.fixedPitch(), c.fixedPitch);
        EXPECT_TRUE(info.bold());
    }
}

class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font fixes the unit size, so tests build DialogUnits from window_.font() to compute
        // what they expect.
        window_.setFont(kvFont(QStringLiteral("Calibri"), 9));
        window_.resize(200, 100);
        // designed_ is where the window stands before a restore, so a test can tell whether
        // restorePlacement moved it.
        window_.move(designed_);
    }

    test::TempFolder folder_;
    // Members are initialised in declaration order, so folder_ exists before ini_ takes a path
    // inside it.
    INIMgr ini_ {folder_.file(QStringLiteral("KVAPP.INI"))};
    QWidget window_;
    const QPoint designed_ {120, 90};
};

// A placement kept from a larger screen (or another screen layout) brings
// the window, frame included, just onto the screen; one that lies on it
// stays where it was kept.
TEST_F(WindowPlacementTest, PlacementOffTheScreenIsMovedJustOntoIt)
{
    // Expected corners are computed from the primary screen's available area, so the cases hold on
    // any screen size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const DialogUnits units(window_.font());
    const QMargins frame = frameMarginsOf(&window_);
    // The stored 150x60 units become the client size. Adding the frame margins gives the outer
    // size that has to fit on the screen.
    const QSize size(units.xToPixels(150), units.yToPixels(60));
    const QSize outer = size.grownBy(frame);
    struct Case {
        const char* name;
        QPoint stored; // dialog units
        QPoint expected; // pixels, the frame's corner
    };
    // Positions 10 pixels inside the bottom and right edges, where the window would hang past the
    // edge. bottom() is the last row, so with a top of 0, a bottom of 999 and an outer height of
    // 100, the expected y is 999 + 1 - 100 = 900.
    const int lowY = units.yFromPixels(screen.bottom() - 10);
    const int rightX = units.xFromPixels(screen.right() - 10);
    const Case cases[] = {
        {"on the screen", {20, 30}, {units.xToPixels(20), units.yToPixels(30)}},
        {"low on the screen", {20, lowY}, {units.xToPixels(20), screen.bottom() + 1 - outer.height()}},
        {"far right", {rightX, 30}, {screen.right() + 1 - outer.width(), units.yToPixels(30)}},
        {"off to the left and above", {-400, -400}, {screen.left(), screen.top()}},
        {"far off", {1000000, 1000000},
            {screen.right() + 1 - outer.width(), screen.bottom() + 1 - outer.height()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is moved back to designed_ before each restore, so no case starts from where
        // the previous one left it.
        ini_.update(QStringLiteral("Main"), {false, false, c.stored.x(), c.stored.y(), 150, 60}, true);
        window_.move(designed_);
        restorePlacement(ini_, QStringLiteral("Main"), &window_, true);
        EXPECT_EQ(window_.pos(), c.expected);
        EXPECT_EQ(window_.size(), size);
    }
}

// A resizable window kept larger than the screen is shrunk to it.
TEST_F(WindowPlacementTest, ResizableWindowLargerThanTheScreenIsShrunkToIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const DialogUnits units(window_.font());
    // Twice the screen in each direction. After restoring, the frame's rectangle equals the
    // available area exactly.
    ini_.update(QStringLiteral("Main"),
        {false, false, 0, 0, units.xFromPixels(screen.width() * 2), units.yFromPixels(screen.height() * 2)},
        true);
    restorePlacement(ini_, QStringLiteral("Main"), &window_, true);
    EXPECT_EQ(QRect(window_.pos(), window_.size().grownBy(frameMarginsOf(&window_))), screen);
}

TEST_F(WindowPlacementTest, SavedPlacementRestoresOnAnotherWindow)
{
    window_.move(30, 40);
    window_.resize(333, 222);
    // savePlacement stores dialog units, so restoring on another window with the same font can be
    // off by rounding.
    savePlacement(ini_, QStringLiteral("Main"), &window_, true);

    QWidget other;
    other.setFont(window_.font());
    other.move(designed_);
    restorePlacement(ini_, QStringLiteral("Main"), &other, true);

    // Within half a unit of what was saved.
    const DialogUnits units(window_.font());
    // The tolerance is half a unit plus one pixel, truncated; at 2.5 pixels per unit that is
    // int(2.25) = 2.
    const int dx = static_cast<int>(units.pixelsPerXUnit() / 2 + 1);
    const int dy = static_cast<int>(units.pixelsPerYUnit() / 2 + 1);
    EXPECT_NEAR(other.x(), 30, dx);
    EXPECT_NEAR(other.y(), 40, dy);
    EXPECT_NEAR(other.width(), 333, dx);
    EXPECT_NEAR(other.height(), 222, dy);
    EXPECT_FALSE(other.isMaximized());
}

TEST_F(WindowPlacementTest, FixedSizeWindowTakesOnlyThePosition)
{
    ini_.update(QStringLiteral("Main"), {false, false, 20, 20, 400, 300}, true);
    // Not resizable: the stored 400x300 is ignored and the size stays 200x100.
    restorePlacement(ini_, QStringLiteral("Main"), &window_, false);
    const DialogUnits units(window_.font());
    EXPECT_EQ(window_.pos(), QPoint(units.xToPixels(20), units.yToPixels(20)));
    EXPECT_EQ(window_.size(), QSize(200, 100));
}

TEST_F(WindowPlacementTest, MaximisedStateFollowsTheSavedOneAndMinimisedNever)
{
    window_.setWindowState(Qt::WindowMaximized);
    savePlacement(ini_, QStringLiteral("Main"), &window_, true);
    // Placements are restored on windows already open.
    QWidget reopened;
    // Shown first, since placements are restored on windows that are already open.
    reopened.show();
    restorePlacement(ini_, QStringLiteral("Main"), &reopened, true);
    EXPECT_TRUE(reopened.isMaximized());

    // A stored normal placement takes a maximised window out of that state and moves it to the
    // stored corner.
    ini_.update(QStringLiteral("Main"), {false, false, 20, 20, 400, 300}, true);
    restorePlacement(ini_, QStringLiteral("Main"), &reopened, true);
    EXPECT_FALSE(reopened.isMaximized());
    const DialogUnits units(reopened.font());
    EXPECT_EQ(reopened.pos(), QPoint(units.xToPixels(20), units.yToPixels(20)));

    // Un-maximised even when nothing is moved or resized.
    reopened.setWindowState(Qt::WindowMaximized);
    // No position (kNoPlacementValue) and no size; the saved state alone still ends the maximised
    // state.
    ini_.update(QStringLiteral("Main"), {false, false, kNoPlacementValue, kNoPlacementValue, 0, 0}, false);
    restorePlacement(ini_, QStringLiteral("Main"), &reopened, false);
    EXPECT_FALSE(reopened.isMaximized());

    // A stored number other than 0 would minimise; a window never reopens minimised.
    ini_.update(QStringLiteral("Main"), {false, true, 0, 0, 0, 0}, true);
    IniFile file;
    file.load(folder_.file(QStringLiteral("KVAPP.INI")));
    file.setValue(QStringLiteral("Main"), QStringLiteral("Minimize"), QStringLiteral("1"));
    ASSERT_TRUE(file.save(folder_.file(QStringLiteral("KVAPP.INI"))));
    QWidget next;
    next.show();
    restorePlacement(ini_, QStringLiteral("Main"), &next, true);
    EXPECT_FALSE(next.isMinimized());
}

TEST_F(WindowPlacementTest, NothingSavedLeavesTheWindowAlone)
{
    // With an empty KVAPP.INI, the geometry set in SetUp is left as it was.
    restorePlacement(ini_, QStringLiteral("Main"), &window_, true);
    EXPECT_EQ(window_.geometry(), QRect(designed_, QSize(200, 100)));
}

} // namespace
} // namespace kv
