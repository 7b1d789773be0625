// The contents sheet's pages: student bands, marks, and bands that start a
// new page. Its row cells are tested with the other sheet's in
// test_sheet_rows.cpp.

#include "tests/sheets/sheet_fixture.h"

namespace kv::sheets::test {
namespace {

using ContentsSheet = SheetFixture;

TEST_F(ContentsSheet, PrintsAStudentBandBeforeEachNewName)
{
    addTracking(9, QStringLiteral("BENÍTEZ, Sol"), QStringLiteral("Contenido B1"));
    addTracking(9, QStringLiteral("ÁLVAREZ, Teo"), QStringLiteral("Contenido A1")); // with the A's
    addTracking(9, QStringLiteral("BENÍTEZ, Sol"), QStringLiteral("Contenido B2"));
    addTracking(9, QStringLiteral("ACOSTA, Ema"), QStringLiteral("Contenido C1"));
    addTracking(4, QStringLiteral("ACOSTA, Ema"), QStringLiteral("Otra materia"));
    const SheetDocument doc = build(contentsSheet(), 9);
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page& page = doc.pages[0];

    // band ACOSTA 30, row 36; band ÁLVAREZ 48, row 54; band BENÍTEZ 66, rows 72, 84
    const struct {
        QString text;
        double top;
    } expected[] = {
        {"ACOSTA, Ema", 32},
        {"Contenido C1", 37},
        {"ÁLVAREZ, Teo", 50},
        {"Contenido A1", 55},
        {"BENÍTEZ, Sol", 68},
        {"Contenido B1", 73},
        {"Contenido B2", 85},
    };
    for (const auto& e : expected) {
        const PageText* t = theText(page, e.text);
        ASSERT_TRUE(t) << e.text.toStdString();
        EXPECT_EQ(t->box.top(), e.top + (e.text.startsWith(u"Contenido") ? 0.5 : 0)) << e.text.toStdString();
    }
    for (double top : {30, 48, 66}) {
        EXPECT_TRUE(hasBox(page, {6, top, 283, 6})) << "student band at " << top;
    }
    EXPECT_TRUE(textsReading(page, QStringLiteral("Otra materia")).empty());
    EXPECT_EQ(doc.rows, 4);
}

TEST_F(ContentsSheet, MarksPrintTheirFirstCharacterLargeAndCentred)
{
    const struct {
        QString stored;
        QString printed; // empty: nothing prints
    } cases[] = {
        {"X", "X"},
        {"-", "-"},
        {"", ""},
        {"XYZ", "X"},
    };
    std::int32_t subject = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        addTracking(
            ++subject, QStringLiteral("RUIZ, Ana"), QStringLiteral("Contenido"), {c.stored, {}, {}, {}});
        const Page page = build(contentsSheet(), subject).pages.at(0);
        std::vector<const PageText*> inColumn;
        for (const PageText* t : page.texts()) {
            if (t->box == QRectF(225, 38, 6, 6)) {
                inColumn.push_back(t);
            }
        }
        if (c.printed.isEmpty()) {
            EXPECT_TRUE(inColumn.empty());
            continue;
        }
        ASSERT_EQ(inColumn.size(), 1u);
        EXPECT_EQ(inColumn[0]->text, c.printed);
        EXPECT_EQ(inColumn[0]->font, (FontSpec {"Calibri", 14, true}));
        EXPECT_TRUE(inColumn[0]->align & Qt::AlignHCenter);
    }
}

TEST_F(ContentsSheet, ABandThatDoesNotFitStartsANewPage)
{
    // One student band (6) and 13 rows (156) fill 30..192 of the detail area,
    // which ends at 200: the next student's band would still fit, its row
    // would not, so the band goes with its row to page 2.
    for (int n = 1; n <= 13; ++n) {
        addTracking(6, QStringLiteral("ACOSTA, Ema"), QStringLiteral("Fila A%1").arg(n));
    }
    addTracking(6, QStringLiteral("BRAVO, Leo"), QStringLiteral("Fila B1"));
    addTracking(6, QStringLiteral("BRAVO, Leo"), QStringLiteral("Fila B2"));
    const SheetDocument doc = build(contentsSheet(), 6);
    ASSERT_EQ(doc.pages.size(), 2u);

    EXPECT_EQ(topOf(doc.pages[0], QStringLiteral("Fila A13")), 30 + 6 + 12 * 12 + 1.5);
    EXPECT_TRUE(textsReading(doc.pages[0], QStringLiteral("BRAVO, Leo")).empty()) << "no band without a row";
    EXPECT_EQ(topOf(doc.pages[1], QStringLiteral("BRAVO, Leo")), 32);
    EXPECT_TRUE(textsReading(doc.pages[1], QStringLiteral("(continuación)")).empty()) << "BRAVO starts here";
    EXPECT_EQ(topOf(doc.pages[1], QStringLiteral("Fila B1")), 37.5);
    for (const Page& page : doc.pages) {
        EXPECT_EQ(textsReading(page, QStringLiteral("Aprendizajes")).size(), 1u) << "header on every page";
        EXPECT_TRUE(hasBox(page, {6, 200, 283, 1})) << "footer on every page";
    }
}

} // namespace
} // namespace kv::sheets::test
