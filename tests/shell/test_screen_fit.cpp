// How windows fit the screens they show on: the font size a layout takes,
// the scale of the other texts, and where a restored window is moved.

#include "format/dialog_units.h"
#include "shell/screen_fit.h"
#include "tracking/tracking_layout.h"

#include <QFont>
#include <gtest/gtest.h>

namespace kv {
namespace {

// Gives the pixel size that a layout given in dialog units takes with this font. The units are
// measured from the font passed in.
QSize pixelsOf(const QFont& font, DialogSize layout)
{
    const DialogUnits units(font);
    return {units.xToPixels(layout.width), units.yToPixels(layout.height)};
}

// Takes the font by value, so the caller's font keeps its size and only the copy's point size
// changes.
QFont atSize(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

// fitLayout is checked at its edges. The exact designed size keeps 8 pt, and one pixel less in
// either direction forces a smaller size. A room too small even at kSmallestPoints scrolls.
TEST(LayoutFitTest, LayoutShrinksWithItsFontUntilItFits)
{
    const QFont designed = kvFont(QStringLiteral("Calibri"), 8);
    const DialogSize layout = tracking_layout::kWindow;
    // The designed size in pixels is the boundary that the 'exactly' and 'one pixel' cases sit on.
    const QSize asDesigned = pixelsOf(designed, layout);

    struct Case {
        const char* name;
        QSize room;
        bool smaller;
        bool scrolls;
    };
    const Case cases[] = {
        {"large screen", {1920, 1050}, false, false},
        {"exactly the designed size", asDesigned, false, false},
        {"one pixel narrower", asDesigned - QSize(1, 0), true, false},
        {"one pixel lower", asDesigned - QSize(0, 1), true, false},
        {"1024x768", {1024, 740}, true, false},
        {"1280x720 (2560x1440 at twice the size)", {1280, 690}, true, false},
        {"too small even for the smallest text", {640, 480}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutFit fit = fitLayout(designed, layout, c.room);
        EXPECT_EQ(fit.scrolls, c.scrolls);
        if (!c.smaller) {
            EXPECT_EQ(fit.pointSize, 8.0);
            continue;
        }
        EXPECT_LT(fit.pointSize, 8.0);
        EXPECT_GE(fit.pointSize, kSmallestPoints);
        // A scrolling fit settles at the smallest size. The largest-fitting check below does not
        // apply, since no size fits.
        if (c.scrolls) {
            EXPECT_EQ(fit.pointSize, kSmallestPoints);
            continue;
        }
        // The largest size that fits: a tenth of a point more does not.
        const QSize fitted = pixelsOf(atSize(designed, fit.pointSize), layout);
        // Both sides must fit, so the size one step larger has to overflow on at least one side.
        EXPECT_LE(fitted.width(), c.room.width());
        EXPECT_LE(fitted.height(), c.room.height());
        const QSize larger = pixelsOf(atSize(designed, fit.pointSize + 0.1), layout);
        EXPECT_TRUE(larger.width() > c.room.width() || larger.height() > c.room.height());
    }
    // The 8 pt layout needs about 6.3 pt to go 1024 pixels across.
    EXPECT_NEAR(fitLayout(designed, layout, {1024, 740}).pointSize, 6.3, 0.3);
}

TEST(LayoutFitTest, OtherTextsTakeTheWindowsScaleButNoneGoesBelowTheSmallest)
{
    struct Case {
        double designed;
        double scale;
        double expected;
    };
    // Results are rounded to a tenth of a point: 14 × 0.79 = 11.06 gives 11.1, and 9 × 0.79 = 7.11
    // gives 7.1. 8 × 0.7 = 5.6 is raised to kSmallestPoints, while a size designed below the
    // smallest stays as it is.
    const Case cases[] = {
        {14, 1.0, 14}, // a window that fits keeps every size
        {14, 0.79, 11.1}, {9, 0.79, 7.1}, {8, 0.7, kSmallestPoints}, // 5.6 would be too small
        {5, 0.5, 5}, // designed smaller than the smallest: as designed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.designed << " pt at " << c.scale);
        EXPECT_DOUBLE_EQ(scaledPoints(c.designed, c.scale), c.expected);
    }
}

TEST(KeptInsideTest, WindowIsMovedOntoTheAreaAsLittleAsNeeded)
{
    const QRect area(0, 0, 1024, 740);
    struct Case {
        const char* name;
        QRect frame;
        bool resizable;
        QRect expected;
    };
    // A frame past the far edge moves back by its overhang. x 700 + 800 ends at 1500, so x becomes
    // 1024 - 800 = 224, and y becomes 740 - 300 = 440. A frame larger than the area keeps its top
    // left at the area's corner. Only a resizable one is cut to the area, side by side.
    const Case cases[] = {
        {"inside: kept as it is", {100, 50, 800, 600}, false, {100, 50, 800, 600}},
        {"touching the far corner", {224, 140, 800, 600}, false, {224, 140, 800, 600}},
        {"off to the right and below", {700, 500, 800, 300}, false, {224, 440, 800, 300}},
        {"off to the left and above", {-300, -20, 800, 300}, false, {0, 0, 800, 300}},
        {"off every side", {5000, 5000, 400, 200}, false, {624, 540, 400, 200}},
        {"larger than the area, fixed: top left inside", {50, 50, 1300, 800}, false, {0, 0, 1300, 800}},
        {"larger than the area, resizable: shrunk", {50, 50, 1300, 800}, true, {0, 0, 1024, 740}},
        {"wider only, resizable", {300, 100, 1300, 300}, true, {0, 100, 1024, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptInside(c.frame, area, c.resizable), c.expected);
    }
}

TEST(KeptInsideTest, TheScreenHoldingMostOfTheWindowIsItsScreen)
{
    const QList<QRect> areas = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1024, 768)};
    struct Case {
        const char* name;
        QRect frame;
        QRect expected;
    };
    // The frame goes to the area that overlaps it most: 1800..2200 covers 120 pixels of the first
    // and 280 of the second. A frame on neither area still gets one, as the last two cases show.
    const Case cases[] = {
        {"on the first", {100, 100, 400, 300}, areas[0]},
        {"mostly on the second", {1800, 100, 400, 300}, areas[1]},
        {"below the second, off both", {2000, 800, 400, 300}, areas[1]},
        {"far left, off both", {-3000, 10, 400, 300}, areas[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(areaFor(c.frame, areas), c.expected);
    }
    // With no areas the result is an empty rectangle.
    EXPECT_TRUE(areaFor(QRect(0, 0, 10, 10), {}).isEmpty());
}

} // namespace
} // namespace kv
