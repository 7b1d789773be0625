// What both sheets do with one detail row: each value in its cell, and a row
// whose optional values are empty still standing with its frames and rules.

#include "tests/sheets/sheet_fixture.h"

#include <functional>
#include <optional>

namespace kv::sheets::test {
namespace {

// One text the page must hold. The optional fields are checked only when the case sets them.
struct Cell {
    QString text;
    QRectF box;
    FontSpec font;
    std::optional<Qt::Alignment> align; // checked where the sheet sets it
    // Only the contents cells set this; every progress cell leaves it unset.
    std::optional<bool> wrap;
};

// One sheet's expectations for both row tests: a full row with its cells and frames, and a bare
// row with its boxes and rules.
struct SheetRows {
    const char* name;
    const SheetDefinition& (*sheet)();
    // The same subject is used to add the rows and to build the sheet, so the rows land on page 1.
    std::int32_t subject;

    // A row with every value.
    std::function<void(SheetFixture&)> addFullRow;
    std::vector<Cell> cells;
    std::vector<QRectF> fullRowFrames;

    // A row with only its first text.
    std::function<void(SheetFixture&)> addBareRow;
    QString bareText;
    // The vertical span of the bare row, half-open. Any text whose top falls within it must be
    // bareText.
    double rowTop, rowBottom;
    std::vector<QRectF> bareRowBoxes;
    // Each of these rules must run from rowTop to rowBottom.
    std::vector<double> rules; // x of the vertical rules across the row
};

void PrintTo(const SheetRows& rows, std::ostream* os)
{
    *os << rows.name;
}

const QString kLongName = QStringLiteral("FERNÁNDEZ DE LA TORRE, María J"); // all 30 characters

const SheetRows kSheets[] = {
    {"progress", progressSheet, 3,
        [](SheetFixture& f) {
            // A failing ASSERT here returns only from this lambda; the test itself carries on.
            ASSERT_EQ(kLongName.size(), 30);
            f.addGrade(3, kLongName, QStringLiteral("MB"), QStringLiteral("B+"), QStringLiteral("10"));
        },
        {
            {kLongName, {8, 31, 127, 4}, {"Calibri", 8, true}, Qt::AlignLeft, std::nullopt},
            {"MB", {146, 31, 10, 4}, {"Calibri", 8, true}, Qt::AlignHCenter, std::nullopt},
            {"B+", {173, 31, 10, 4}, {"Calibri", 8, true}, Qt::AlignHCenter, std::nullopt},
            {"10", {200, 31, 10, 4}, {"Calibri", 8, true}, Qt::AlignHCenter, std::nullopt},
        },
        {}, [](SheetFixture& f) { f.addGrade(3, QStringLiteral("SOSA, Mía")); }, QStringLiteral("SOSA, Mía"),
        30, 36, {{6, 30, 131, 6}}, // the shaded name cell
        {6, 137, 164, 192, 219, 289}},
    {"contents", contentsSheet, 2,
        [](SheetFixture& f) {
            // The four marks fill the 6-unit columns at x 225, 231, 237 and 244, which sit between
            // the rules listed below.
            f.addTracking(2, QStringLiteral("PAZ, Sofía"), QStringLiteral("Lectura de cuentos"),
                {"X", "-", "E", "P"}, QStringLiteral("Lee con fluidez"), QStringLiteral("Con apoyo"));
        },
        // The detail band follows the student band: it starts at y 36.
        {
            {"PAZ, Sofía", {8, 32, 60, 4}, {"Calibri", 8, true}, std::nullopt, false},
            {"Lectura de cuentos", {71.5, 37.5, 62, 9}, {"Calibri", 8, false}, std::nullopt,
                true}, // inside its frame
            {"Lee con fluidez", {137, 37, 87, 10}, {"Calibri", 7, false}, std::nullopt, true},
            {"X", {225, 38, 6, 6}, {"Calibri", 14, true}, std::nullopt, false},
            {"-", {231, 38, 6, 6}, {"Calibri", 14, true}, std::nullopt, false},
            {"E", {237, 38, 6, 6}, {"Calibri", 14, true}, std::nullopt, false},
            {"P", {244, 38, 6, 6}, {"Calibri", 14, true}, std::nullopt, false},
            {"Con apoyo", {250.5, 37.5, 37, 9}, {"Calibri", 7, false}, std::nullopt, true},
        },
        {{71, 37, 63, 10}, {250, 37, 38, 10}}, // frames of the boxed texts
        [](SheetFixture& f) { f.addTracking(2, QStringLiteral("PAZ, Sofía"), QStringLiteral("Lectura")); },
        QStringLiteral("Lectura"), 36, 48, {{250, 37, 38, 10}}, // the observation's frame, empty
        {6, 69, 135, 225, 231, 237, 244, 289}},
};

// Runs both row tests once for each entry of kSheets.
class SheetRow : public SheetFixture, public ::testing::WithParamInterface<SheetRows> { };

TEST_P(SheetRow, PrintsARowInItsCells)
{
    const SheetRows& s = GetParam();
    s.addFullRow(*this);
    // at(0) throws if the build returns no page, which fails the test instead of reading past the
    // end.
    const Page page = build(s.sheet(), s.subject).pages.at(0);

    for (const Cell& cell : s.cells) {
        SCOPED_TRACE(cell.text.toStdString());
        const PageText* t = theText(page, cell.text);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->box, cell.box);
        EXPECT_EQ(t->font, cell.font);
        if (cell.align) {
            // A mask test, so any alignment flags beyond the expected one are allowed.
            EXPECT_TRUE(t->align & *cell.align);
        }
        if (cell.wrap) {
            EXPECT_EQ(t->wrap, *cell.wrap);
        }
    }
    for (const QRectF& frame : s.fullRowFrames) {
        EXPECT_TRUE(hasBox(page, frame));
    }
}

TEST_P(SheetRow, EmptyValuesLeaveTheirCellsBlankButTheRowStands)
{
    const SheetRows& s = GetParam();
    s.addBareRow(*this);
    const Page page = build(s.sheet(), s.subject).pages.at(0);

    for (const PageText* t : page.texts()) {
        if (t->box.top() >= s.rowTop && t->box.top() < s.rowBottom) {
            EXPECT_EQ(t->text, s.bareText) << "only " << s.bareText.toStdString() << " prints in the row";
        }
    }
    for (const QRectF& box : s.bareRowBoxes) {
        EXPECT_TRUE(hasBox(page, box));
    }
    for (double x : s.rules) {
        EXPECT_TRUE(hasLine(page, {x, s.rowTop, x, s.rowBottom})) << "rule at " << x;
    }
    // The bottom rule spans the full row width, from x 6 to 289, on both sheets.
    EXPECT_TRUE(hasLine(page, {6, s.rowBottom, 289, s.rowBottom}));
}

// Each entry's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(BothSheets, SheetRow, ::testing::ValuesIn(kSheets),
    [](const ::testing::TestParamInfo<SheetRows>& param) { return std::string(param.param.name); });

} // namespace
} // namespace kv::sheets::test
