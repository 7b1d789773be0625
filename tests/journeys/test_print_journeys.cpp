// "Planilla" to the print preview, and the sheet saved from there as PDF
// (no printer is installed: the print window, in Spanish, offers a PDF file
// beside the data, which Enter accepts).

#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/school_records.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace kv::journey {
namespace {

using journey::PrintTo;

struct PrintRow {
    std::string name;
    Steps toPlanilla; // from the tracking window, up to the preview
    QString sheetText; // a text only that sheet prints
};

class PrintJourney : public JourneyTable<PrintRow> { };

// The text of a PDF once it is fully written.
QString pdfText(const QString& path)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (QFileInfo(path).size() > 0) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
            if (text.waitForFinished(10000) && text.exitCode() == 0) {
                return QString::fromUtf8(text.readAllStandardOutput());
            }
        }
        QThread::msleep(100);
    }
    return {};
}

TEST_P(PrintJourney, SheetIsSavedAsPdfFromThePreview)
{
    const PrintRow& row = GetParam();
    ASSERT_TRUE(walk(logInByEnter()));
    ASSERT_TRUE(walk(row.toPlanilla
        + Steps {shown(kPreview), clickLastToolButton(kPreview), shown(kPrintDialog),
            keys(QStringLiteral("Return")), gone(kPrintDialog), gone(kPreview), shown(kTracking)}));
    const QString text = pdfText(desktop->dataPath(QStringLiteral("Planilla.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Matemática"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ACUÑA, Ignacio"))) << text.toStdString();
    EXPECT_TRUE(text.contains(row.sheetText)) << text.toStdString();
}

// The print window closed, by Esc and then by printing, with the mouse
// aside and no window manager: the keyboard comes back each time, to the
// preview (Esc closes it) and then to the tracking window (a mark typed is
// stored).
TEST_F(Journey, AfterThePrintWindowTheKeysGoBack)
{
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(walk({click(tracking::kPlanilla), shown(kPreview), clickLastToolButton(kPreview),
        shown(kPrintDialog), pointerAside(), keys(QStringLiteral("Escape")), gone(kPrintDialog),
        keys(QStringLiteral("Escape")), gone(kPreview), keys(QStringLiteral("alt+p")), shown(kPreview),
        clickLastToolButton(kPreview), shown(kPrintDialog), pointerAside(), keys(QStringLiteral("Return")),
        gone(kPrintDialog), gone(kPreview), keys(QStringLiteral("alt+e")), type(QStringLiteral("10")),
        keys(QStringLiteral("Return"))}));
    const auto changed = changedRows(
        before.gradeBook, FirstSubject(*desktop, before).gradeBook, QStringLiteral("KVL:NRO_REGISTRO"));
    EXPECT_EQ(changed.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sheets, PrintJourney,
    ::testing::Values(PrintRow {"ProgressByClick", {click(tracking::kPlanilla)}, QStringLiteral("Etapa 1")},
        // Tab from the grade book goes round to the top band as drawn: the
        // subject list, "Historial", "Deshacer", then "Planilla"; Space presses it.
        PrintRow {"ProgressByTabFromGradeBook",
            {click(tracking::kGradeBookList), keys(QStringLiteral("Tab Tab Tab Tab")),
                keys(QStringLiteral("space"))},
            QStringLiteral("Etapa 1")},
        PrintRow {"ProgressByAltP", {keys(QStringLiteral("alt+p"))}, QStringLiteral("Etapa 1")},
        PrintRow {"ContentsByClick", {click(tracking::kContenidosTab), click(tracking::kPlanilla)},
            QStringLiteral("Números naturales hasta el 10.000")}),
    rowName<PrintRow>);

} // namespace
} // namespace kv::journey
