// The sheet "Resumen del curso": its pages as a PDF reads them back
// (pdftotext), every bar once and whole on its page.

#include "sheets/sheet_pdf.h"
#include "sheets/summary_sheet.h"
#include "tests/support/test_support.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kv::sheets {
namespace {

// Builds a class with three contents, each counting half the students (rounded down) as Logrado
// and the rest as SinMarcar; for 5 students that is 2 and 3. Every student has three Logrado marks
// except the 28th (index 27), who has three Pendiente, and each has the mark "B" in the first
// stage only.
ClassSummary classOf(int students)
{
    ClassSummary s;
    for (const char* content : {"Números", "Fracciones", "Geometría"}) {
        ContentFigures c {QString::fromUtf8(content), QStringLiteral("aprender"), {}, true};
        c.counts[Learning::Logrado] = students / 2;
        c.counts[Learning::SinMarcar] = students - students / 2;
        s.contents.push_back(c);
    }
    for (int i = 0; i < students; ++i) {
        StudentFigures f;
        f.legajo = i + 1;
        // Names are padded to two digits ("ALUMNO 01" to "ALUMNO 60"), so counting "ALUMNO 1"
        // style text can never match inside a longer number such as "ALUMNO 10".
        f.name = QStringLiteral("ALUMNO %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        f.counts[Learning::Pendiente] = i == 27 ? 3 : 0; // the one who needs attention most
        f.counts[Learning::Logrado] = i == 27 ? 0 : 3;
        f.stageMarks = {QStringLiteral("B"), QString(), QString()};
        s.students.push_back(f);
    }
    // The first stage counts every student as "B"; with no students the count is 0.
    s.stages[0][QStringLiteral("B")] = students;
    return s;
}

// Runs pdftotext with -layout, writing to standard output ("-"), and splits the text at the form
// feeds it puts after each page. The empty piece left after the last form feed is dropped, so the
// list has one entry per PDF page.
QStringList pdfPages(const QString& pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A non-fatal expectation with a 20 second limit, so after a failure the caller still gets
    // whatever text was read.
    EXPECT_TRUE(run.waitForFinished(20000) && run.exitCode() == 0) << "pdftotext (poppler-utils) failed";
    QStringList pages = QString::fromUtf8(run.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

TEST(SummarySheet, PagesCarryEveryBarOnceWholeAndAttentionFirst)
{
    struct Case {
        int students;
        int pages;
    };
    // Zero and five students fit on one page; forty need a second one.
    for (const Case c : {Case {0, 1}, Case {5, 1}, Case {40, 2}}) {
        SCOPED_TRACE(c.students);
        const SheetDocument doc = buildSummarySheet(classOf(c.students), QStringLiteral("Matemática"),
            QStringLiteral("GONZÁLEZ, María Inés"), {}, QDate(2026, 12, 13));
        // The page count is checked on the built document first, and again later on what pdftotext
        // reads back.
        ASSERT_EQ(static_cast<int>(doc.pages.size()), c.pages);
        // Nothing stands across the rules above and below the pictures.
        for (const Page& page : doc.pages) {
            for (const PageBox* b : page.boxes()) {
                EXPECT_GE(b->rect.top(), 20.0);
                EXPECT_LE(b->rect.bottom(), 197.0);
            }
        }
        test::TempFolder dir;
        const QString pdf = dir.file(QStringLiteral("resumen.pdf"));
        QString error;
        ASSERT_TRUE(writeSheetPdf(doc, pdf, &error)) << error.toStdString();
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), c.pages);
        // The pages are joined so name counts and the order check cover both sides of a page
        // break.
        const QString all = pages.join(u'\n');
        for (int p = 0; p < c.pages; ++p) {
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Resumen del curso — Matemática")));
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(c.pages)));
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Impreso el 13/12/2026")));
        }
        EXPECT_TRUE(all.contains(QStringLiteral("Geometría")));
        for (int i = 1; i <= c.students; ++i) {
            // Exactly once over the whole PDF: no bar is repeated on a second page or lost between
            // pages.
            EXPECT_EQ(all.count(QStringLiteral("ALUMNO %1").arg(i, 2, 10, QLatin1Char('0'))), 1) << i;
        }
        // Only a class of more than 27 has an "ALUMNO 28". Its name must come before "ALUMNO 01",
        // so the student with Pendiente marks is listed first.
        if (c.students > 27) {
            EXPECT_LT(all.indexOf(QStringLiteral("ALUMNO 28")), all.indexOf(QStringLiteral("ALUMNO 01")));
        } else if (c.students == 0) {
            EXPECT_TRUE(
                all.contains(QStringLiteral("La materia no tiene alumnos con filas de seguimiento.")));
        }
        // With no weekly figures, the note about the mark history ends the last page; the next
        // test checks that it is gone when weeks are given.
        EXPECT_TRUE(
            pages.last().contains(QStringLiteral("El historial de las marcas se guarda desde ahora")));
    }
}

// The weekly line, its key and its dates go whole on one page whatever the
// number of students before it, within the rules; the PDF carries its text.
TEST(SummarySheet, TheWeeklyLineGoesWholeOnOnePage)
{
    // Twelve points a week apart from 21/09/2026, the last on 07/12/2026, with the second value
    // rising from 0 to 0.55 in steps of 0.05.
    SummaryWeeks weeks;
    for (int w = 0; w < 12; ++w) {
        weeks.points.push_back({QDate(2026, 9, 21).addDays(7 * w), 0.05 * w, -1});
    }
    const QString heading = QStringLiteral("LOGRADO por semana en el ciclo lectivo");
    // Every class size from 0 to 60 is tried, so the weekly line follows student lists that end at
    // every point of a page, including right at its foot.
    for (int students = 0; students <= 60; ++students) {
        SCOPED_TRACE(students);
        const SheetDocument doc = buildSummarySheet(classOf(students), QStringLiteral("Matemática"),
            QStringLiteral("GONZÁLEZ, María Inés"), weeks, QDate(2026, 12, 13));
        int pagesWithLine = 0;
        for (const Page& page : doc.pages) {
            bool line = false;
            for (const PageItem& item : page.items) {
                // A line drawn in the Logrado fill colour is taken as part of the weekly line, and
                // it must stay between the rules at 20 and 197.
                if (const auto* l = std::get_if<PageLine>(&item);
                    l && l->colour == lookOf(Learning::Logrado).fill) {
                    line = true;
                    EXPECT_GE(std::min(l->line.y1(), l->line.y2()), 20.0);
                    EXPECT_LE(std::max(l->line.y1(), l->line.y2()), 197.0);
                }
            }
            const bool headed = std::any_of(page.items.begin(), page.items.end(), [&](const PageItem& item) {
                const auto* t = std::get_if<PageText>(&item);
                return t && t->text == heading;
            });
            // A page has pieces of the weekly line exactly when it also has the heading, so the
            // heading never ends up on another page than its line.
            EXPECT_EQ(line, headed);
            pagesWithLine += line ? 1 : 0;
        }
        EXPECT_EQ(pagesWithLine, 1);
    }
    test::TempFolder dir;
    const QString pdf = dir.file(QStringLiteral("resumen.pdf"));
    // Written with no teacher, no print date and a null error pointer.
    ASSERT_TRUE(
        writeSheetPdf(buildSummarySheet(classOf(5), QStringLiteral("Matemática"), {}, weeks), pdf, nullptr));
    const QString all = pdfPages(pdf).join(u'\n');
    // The PDF must carry the heading, the "Curso" key, and the first and last week as day/month.
    for (const char* text : {"LOGRADO por semana", "Curso", "21/09", "07/12"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_FALSE(all.contains(QStringLiteral("El historial de las marcas se guarda desde ahora")));
}

} // namespace
} // namespace kv::sheets
