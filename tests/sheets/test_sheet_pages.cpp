// What carries a sheet over its pages: every page's number among the
// sheet's pages and the day the sheet was made; a student's rows going on
// over a page break under the student's row printed again, marked as
// continued; and a PPI observation printed whole however long it is.

#include "sheets/sheet_pdf.h"
#include "tests/sheets/sheet_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <map>

namespace kv::sheets::test {
namespace {

using SheetPages = SheetFixture;

const QString kContinued = QStringLiteral("(continuación)");

// The bottom of the contents sheet's detail area and of the paper, in units.
constexpr double kDetailBottom = 200;
constexpr double kPaperBottom = 210 / kMmPerUnit;

QRectF extent(const PageItem& item)
{
    if (const auto* text = std::get_if<PageText>(&item)) {
        return text->box;
    }
    if (const auto* box = std::get_if<PageBox>(&item)) {
        return box->rect;
    }
    // A rule is as thin as drawn, but it still takes room.
    const QLineF& l = std::get<PageLine>(item).line;
    return QRectF(l.p1(), l.p2()).normalized().adjusted(-0.05, -0.05, 0.05, 0.05);
}

TEST_F(SheetPages, AStudentsRowsGoingOnToANewPageRepeatTheStudentsRowMarkedAsContinued)
{
    // ACOSTA's row and 13 of her rows fill page 1 down to 192; rows 14 and 15
    // go on to page 2, where BRAVO starts.
    for (int n = 1; n <= 15; ++n) {
        addTracking(5, QStringLiteral("ACOSTA, Ema"), QStringLiteral("Fila A%1").arg(n));
    }
    addTracking(5, QStringLiteral("BRAVO, Leo"), QStringLiteral("Fila B1"));
    const SheetDocument doc = build(contentsSheet(), 5);
    ASSERT_EQ(doc.pages.size(), 2u);

    EXPECT_TRUE(textsReading(doc.pages[0], kContinued).empty());
    const Page& next = doc.pages[1];
    const PageText* name = theText(next, QStringLiteral("ACOSTA, Ema"));
    const PageText* continued = theText(next, kContinued);
    ASSERT_TRUE(name && continued);
    EXPECT_EQ(name->box, QRectF(8, 32, 60, 4));
    EXPECT_EQ(name->font, (FontSpec {"Calibri", 8, true}));
    EXPECT_EQ(continued->box.top(), 32);
    EXPECT_GE(continued->box.left(), 69) << "beside the name, right of its column's rule";
    EXPECT_TRUE(hasBox(next, {6, 30, 283, 6})) << "the shaded student row";
    EXPECT_EQ(topOf(next, QStringLiteral("Fila A14")), 37.5);
    EXPECT_EQ(topOf(next, QStringLiteral("BRAVO, Leo")), 32 + 6 + 2 * 12);
    EXPECT_EQ(doc.rows, 16);
}

struct MarkedSheet {
    const char* name;
    const SheetDefinition& (*sheet)();
    int rows;
    std::size_t pages;
};

void PrintTo(const MarkedSheet& s, std::ostream* os)
{
    *os << s.name;
}

class PageMarks : public SheetFixture, public ::testing::WithParamInterface<MarkedSheet> { };

TEST_P(PageMarks, EveryPageShowsItsNumberOfAllAndThePrintingDayWhereNothingElseStands)
{
    const MarkedSheet& s = GetParam();
    for (int n = 1; n <= s.rows; ++n) {
        const QString student = QStringLiteral("ALUMNO %1").arg(n, 2, 10, QLatin1Char('0'));
        if (s.sheet == progressSheet) {
            addGrade(7, student);
        } else {
            addTracking(7, QStringLiteral("ACOSTA, Ema"), student);
        }
    }
    const QDate before = QDate::currentDate();
    const SheetDocument doc = build(s.sheet(), 7);
    const QDate after = QDate::currentDate();
    ASSERT_EQ(doc.pages.size(), s.pages);

    for (std::size_t n = 0; n < doc.pages.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const Page& page = doc.pages[n];
        const PageText* number
            = theText(page, QStringLiteral("Página %1 de %2").arg(n + 1).arg(doc.pages.size()));
        std::vector<const PageText*> day;
        for (const QDate& d : {before, after}) {
            day = textsReading(
                page, QStringLiteral("Impreso el ") + d.toString(QStringLiteral("dd/MM/yyyy")));
            if (!day.empty()) {
                break;
            }
        }
        ASSERT_TRUE(number);
        ASSERT_EQ(day.size(), 1u);
        for (const PageText* mark : {number, day.front()}) {
            EXPECT_LE(mark->box.bottom(), kPaperBottom);
            for (const PageItem& item : page.items) {
                const auto* text = std::get_if<PageText>(&item);
                if (text == number || text == day.front()) {
                    continue;
                }
                EXPECT_FALSE(extent(item).intersects(mark->box))
                    << mark->text.toStdString() << " collides with "
                    << (text ? text->text.toStdString() : "a rule") << " at " << extent(item).x() << ", "
                    << extent(item).y();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSheets, PageMarks,
    ::testing::Values(MarkedSheet {"progress", progressSheet, 60, 3}, // 27 rows a page
        MarkedSheet {"contents", contentsSheet, 30, 3}), // 13 rows a page under the student's row
    [](const ::testing::TestParamInfo<MarkedSheet>& param) { return std::string(param.param.name); });

// The words of a PDF with their place, in units from the top-left corner of
// their page (pdftotext -bbox).
struct PdfWord {
    int page;
    QRectF box;
};

std::multimap<QString, PdfWord> pdfWords(const QString& pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(run.waitForFinished(20000) && run.exitCode() == 0) << "pdftotext (poppler-utils) failed";
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    static const QRegularExpression tag(QString::fromUtf8(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::multimap<QString, PdfWord> words;
    int page = 0;
    const double unitsPerPoint = kUnitsPerInch / 72;
    for (const QRegularExpressionMatch& m : tag.globalMatch(html)) {
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.emplace(
            m.captured(5), PdfWord {page, QRectF(topLeft * unitsPerPoint, bottomRight * unitsPerPoint)});
    }
    return words;
}

struct LongObservation {
    const char* name;
    int rowsBefore; // short rows of the same student before the long one
    QString separator; // between the observation's words
    int words;
    std::size_t pages;
};

void PrintTo(const LongObservation& o, std::ostream* os)
{
    *os << o.name;
}

class LongObservations : public SheetFixture, public ::testing::WithParamInterface<LongObservation> { };

TEST_P(LongObservations, PrintWholeInsideThePages)
{
    const LongObservation& o = GetParam();
    QStringList words;
    for (int n = 1; n <= o.words; ++n) {
        words << QStringLiteral("obs%1").arg(n, 3, 10, QLatin1Char('0'));
    }
    const QString observation = words.join(o.separator);
    ASSERT_LE(observation.size(), 1000);
    for (int n = 1; n <= o.rowsBefore; ++n) {
        addTracking(4, QStringLiteral("ACOSTA, Ema"), QStringLiteral("Fila %1").arg(n));
    }
    addTracking(4, QStringLiteral("ACOSTA, Ema"), QStringLiteral("Fila larga"), {{}, {}, {}, "X"},
        QStringLiteral("Aprendizaje"), observation);
    const SheetDocument doc = build(contentsSheet(), 4);
    ASSERT_EQ(doc.pages.size(), o.pages);

    // The long row's other cells keep their look where it starts.
    std::size_t start = 0;
    while (start < doc.pages.size() && textsReading(doc.pages[start], QStringLiteral("Fila larga")).empty()) {
        ++start;
    }
    ASSERT_LT(start, doc.pages.size());
    const PageText* content = theText(doc.pages[start], QStringLiteral("Fila larga"));
    ASSERT_TRUE(content);
    const double rowTop = content->box.top() - 1.5;
    EXPECT_EQ(content->box.size(), QSizeF(62, 9));
    const PageText* ppi = theText(doc.pages[start], QStringLiteral("X"));
    ASSERT_TRUE(ppi);
    EXPECT_EQ(ppi->box, QRectF(244, rowTop + 2, 6, 6));
    for (std::size_t n = 1; n < doc.pages.size(); ++n) {
        EXPECT_EQ(textsReading(doc.pages[n], kContinued).size(), 1u) << "page " << n + 1;
    }
    // Its frame and rules grow together, down to the row's bottom rule.
    const Page& first = doc.pages[start];
    const PageBox* frame = nullptr;
    for (const PageBox* b : first.boxes()) {
        if (b->rect.left() == 250 && b->rect.top() == rowTop + 1) {
            frame = b;
        }
    }
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->rect.height(), 10);
    const double rowBottom = frame->rect.bottom() + 1;
    EXPECT_LE(rowBottom, kDetailBottom);
    EXPECT_TRUE(hasLine(first, {6, rowBottom, 289, rowBottom}));
    for (double x : {6, 69, 135, 225, 231, 237, 244, 289}) {
        EXPECT_TRUE(hasLine(first, {x, rowTop, x, rowBottom})) << "rule at " << x;
    }

    // Every word is printed once, in the observation's column, above the
    // detail area's bottom.
    const QString pdf = dir.file(QStringLiteral("contenidos.pdf"));
    QString error;
    ASSERT_TRUE(writeSheetPdf(doc, pdf, &error)) << error.toStdString();
    const std::multimap<QString, PdfWord> printed = pdfWords(pdf);
    for (const QString& word : words) {
        ASSERT_EQ(printed.count(word), 1u) << word.toStdString();
        const PdfWord& w = printed.find(word)->second;
        EXPECT_GE(w.box.left(), 250) << word.toStdString();
        EXPECT_LE(w.box.right(), 288) << word.toStdString();
        EXPECT_LE(w.box.bottom(), kDetailBottom) << word.toStdString() << " on page " << w.page;
    }
}

INSTANTIATE_TEST_SUITE_P(ContentsSheet, LongObservations,
    ::testing::Values(
        // 142 words, 993 characters: about 30 lines, the row grows where it is.
        LongObservation {"GrowsItsRow", 0, " ", 142, 1},
        // Twelve rows leave 18 units of page 1: the grown row goes to page 2.
        LongObservation {"MovesToTheNextPage", 12, " ", 142, 2},
        // 142 typed lines are taller than a page: the text goes on over pages.
        LongObservation {"GoesOnOverPages", 0, "\n", 142, 4}),
    [](const ::testing::TestParamInfo<LongObservation>& param) { return std::string(param.param.name); });

} // namespace
} // namespace kv::sheets::test
