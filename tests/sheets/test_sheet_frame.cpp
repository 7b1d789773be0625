// The report frame: the progress window's run, "No Records", "Cancel", and
// the preview it opens.

#include "sheets/windows/progress_window.h"
#include "sheets/windows/sheet_procedures.h"
#include "tests/sheets/sheet_fixture.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace kv::sheets::test {
namespace {

using SheetFrame = SheetFixture;

// Calls `script` with the first modal window of type W, from inside its
// event loop; closes whatever is left open after a while so that a failing
// test cannot hang.
template <class W> void whenModal(const std::function<void(W*)>& script)
{
    // The timer is parented to qApp, so it outlives the call to whenModal. It has to be started
    // before the code under test blocks in its modal loop, because it polls from inside that loop
    // every 20 ms.
    auto* poll = new QTimer(qApp);
    // The count is shared because the lambda is copied into the connection, and it must persist
    // from one tick to the next.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, script] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // The timer is stopped before script runs. The script's own event processing
            // (qWaitFor, qWait) could otherwise fire another tick and call script a second time.
            poll->deleteLater();
            poll->stop();
            script(w);
        } else if (++*tries > 500) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "the window never opened";
            // Rejecting whatever dialog is open lets the blocked run return, so the failure is
            // reported instead of hanging the test.
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                other->reject();
            }
        }
    });
    poll->start(20);
}

TEST_F(SheetFrame, ACompletedRunHandsThePagesOverOnceAndClosesItsFiles)
{
    // 28 rows is one more than the 27 a progress page holds, so the run produces two pages.
    for (int n = 1; n <= 28; ++n) {
        addGrade(3, QStringLiteral("ALUMNO %1").arg(n, 2, 10, QLatin1Char('0')));
    }
    selectSubject(progressSheet(), 3);
    RecordingOutput output;
    // RecordingOutput keeps the documents the run would show instead of opening a preview.
    const Response response = runSheet(app, progressSheet(), handedSubject(), output);

    ASSERT_EQ(output.shown.size(), 1u);
    EXPECT_EQ(output.shown[0].pages.size(), 2u);
    EXPECT_EQ(output.shown[0].setup.documentName, QStringLiteral("Planilla"));
    EXPECT_EQ(response, Response::Completed);
    EXPECT_TRUE(recorder.messages.empty());
    // A use count of zero on both relate handles shows the run closed the grade-book and subject
    // files.
    EXPECT_EQ(app.dict.kvlibreta.relate.useCount(), 0);
    EXPECT_EQ(app.dict.kvmaterias.relate.useCount(), 0);
    // A default is passed only so fetch can report whether the run stored this setting at all.
    EXPECT_TRUE(app.ini.fetch(QStringLiteral("Imprimir_Planilla_Informe_Progreso"), false).has_value());
}

TEST_F(SheetFrame, AnEmptyRangeShowsNoRecordsAndNoPreview)
{
    // The rows belong to subject 3, but subject 4 is selected below, so both sheets find an empty
    // range.
    addGrade(3, QStringLiteral("SOSA, Mía"));
    addTracking(3, QStringLiteral("SOSA, Mía"));
    for (const SheetDefinition* sheet : {&progressSheet(), &contentsSheet()}) {
        SCOPED_TRACE(sheet->procedure.toStdString());
        // The recorder is cleared on each pass, so the single-message check counts only this
        // sheet's messages.
        recorder.clear();
        selectSubject(*sheet, 4);
        RecordingOutput output;
        const Response response = runSheet(app, *sheet, handedSubject(), output);

        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].title, QStringLiteral("No Records"));
        EXPECT_EQ(recorder.messages[0].text, QStringLiteral("There are no records available to process."));
        EXPECT_TRUE(output.shown.empty());
        EXPECT_EQ(response, Response::Cancelled);
    }
}

// Forty rows keep the run going long enough for Cancel to be clicked while records are still left.
TEST_F(SheetFrame, CancelDropsThePagesWithoutPreview)
{
    for (int n = 1; n <= 40; ++n) {
        addTracking(8, QStringLiteral("ALUMNO %1").arg(n, 2, 10, QLatin1Char('0')));
    }
    selectSubject(contentsSheet(), 8);
    RecordingOutput output;
    int printedAtCancel = -1;
    QString shownPercent;
    whenModal<ProgressWindow>([&](ProgressWindow* w) {
        // The first tick prints one record; "Cancel" lands before the next.
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->printed() >= 1; }, 5000));
        printedAtCancel = w->printed();
        shownPercent = w->percentText()->text();
        QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    });
    const Response response = runSheet(app, contentsSheet(), handedSubject(), output);

    EXPECT_TRUE(output.shown.empty());
    EXPECT_EQ(response, Response::Cancelled);
    EXPECT_GE(printedAtCancel, 1);
    EXPECT_LT(printedAtCancel, 40);
    // The label must read one to three digits followed by "% Complete", for example "37%
    // Complete".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{1,3}% Complete$")).match(shownPercent).hasMatch())
        << shownPercent.toStdString();
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(SheetFrame, ThePreviewOpensAtPageOneActualSizeOnA4Landscape)
{
    for (int n = 1; n <= 28; ++n) {
        addGrade(3, QStringLiteral("ALUMNO %1").arg(n, 2, 10, QLatin1Char('0')));
    }
    bool inspected = false;
    whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
        inspected = true;
        auto* view = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->pageCount(), 2);
        EXPECT_EQ(view->currentPage(), 1);
        EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.0);
        // The page's whole width shows at that size, unless the screen is narrower.
        QTest::qWait(50);
        auto* pageView = view->findChild<QGraphicsView*>();
        ASSERT_TRUE(pageView);
        const int screenWidth = preview->screen()->availableGeometry().width();
        // A horizontal scroll maximum of zero means the whole page width fits. Otherwise the
        // window must already be as wide as the available screen.
        EXPECT_TRUE(pageView->horizontalScrollBar()->maximum() == 0
            || preview->frameGeometry().width() >= screenWidth)
            << preview->width() << " of " << screenWidth;
        const QPrinter* printer = preview->printer();
        EXPECT_EQ(printer->docName(), QStringLiteral("Planilla"));
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
        // When no printer is installed, the preview prints to Planilla.pdf in the data folder.
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            EXPECT_EQ(printer->outputFileName(), QDir(dir.path()).filePath(QStringLiteral("Planilla.pdf")));
        }
        // Closing the preview ends the modal loop, so runProgressSheet can return.
        preview->reject();
    });
    // The procedure the tracking window calls, with the highlighted subject.
    selectSubject(progressSheet(), 3);
    const Record subject = handedSubject();
    // Unlike runSheet, this call takes no output, so the real preview dialog opens and whenModal
    // inspects it.
    const Response response = runProgressSheet(app, subject);

    EXPECT_TRUE(inspected);
    EXPECT_EQ(response, Response::Completed); // leaving the preview does not cancel the run
    EXPECT_TRUE(app.ini.fetch(QStringLiteral("_PreviewWindow_"), true).has_value());
}

} // namespace
} // namespace kv::sheets::test
