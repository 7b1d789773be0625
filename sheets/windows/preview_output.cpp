#include "sheets/windows/sheet_output.h"
#include "sheets/page_painter.h"
#include "shell/window_placement.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QtMath>
#include <algorithm>

namespace kv::sheets {
namespace {

const QString kPlacementSection = QStringLiteral("_PreviewWindow_");

// Large enough that the toolbar shows every action, Print included.
constexpr QSize kDesignedSize(1120, 800);
// Beside the page, the view shows a margin on both sides, a scroll bar and the frame.
constexpr int kBesideThePage = 120;

void setUpPrinter(QPrinter& printer, AppState& app, const PageSetup& setup)
{
    printer.setDocName(setup.documentName);
    printer.setFullPage(true); // positions count from the paper's corner
    printer.setPageLayout(pageLayoutFor(setup));
    // Without a printer the dialog can only print to a file, and its own
    // suggestion is a folder; offer a file beside the data instead.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer.setOutputFileName(
            QDir(app.directory()).filePath(setup.documentName + QStringLiteral(".pdf")));
    }
}

// The dialog's "fit" buttons start checked; at a zoom of our own they must
// not claim that the page is fitted.
void clearFitButtons(QPrintPreviewDialog& dialog)
{
    for (const char* name : {"fitPageAction", "fitWidthAction"}) {
        QAction* fit = dialog.findChild<QAction*>(QLatin1String(name));
        if (!fit || !fit->isChecked()) {
            continue;
        }
        QActionGroup* group = fit->actionGroup();
        const auto policy = group ? group->exclusionPolicy() : QActionGroup::ExclusionPolicy::None;
        if (group) {
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
        }
        fit->setChecked(false);
        if (group) {
            group->setExclusionPolicy(policy);
        }
    }
}

// Wide enough for the page's whole width at actual size, where the screen allows.
int widthForWholePage(const QPageLayout& layout, const QScreen* screen)
{
    const qreal dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    const int wanted = qCeil(layout.fullRect(QPageLayout::Inch).width() * dpi) + kBesideThePage;
    return screen ? std::min(wanted, screen->availableGeometry().width()) : wanted;
}

QSize designedSize(const QPageLayout& layout)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QSize size = kDesignedSize;
    if (screen) {
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    }
    size.setWidth(std::max(size.width(), widthForWholePage(layout, screen)));
    return size;
}

} // namespace

void PreviewOutput::show(AppState& app, const SheetDocument& document)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, app, document.setup);

    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("Report Preview"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter* target) {
        paintDocument(*target, document, target->fromPage(), target->toPage());
    });
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        view->setViewMode(QPrintPreviewWidget::SinglePageView);
        view->setZoomFactor(1.0);
        view->setCurrentPage(1);
        clearFitButtons(dialog);
    }
    const QPageLayout layout = printer.pageLayout();
    dialog.resize(designedSize(layout));
    restorePlacement(app.ini, kPlacementSection, &dialog, true);
    // A placement saved narrower (or on a smaller screen) still opens on a whole page width.
    const int wholePage = widthForWholePage(layout, dialog.screen());
    if (dialog.width() < wholePage) {
        dialog.resize(wholePage, dialog.height());
        const QRect available = dialog.screen()->availableGeometry();
        if (dialog.frameGeometry().right() > available.right()) {
            dialog.move(available.right() - dialog.frameGeometry().width() + 1, dialog.y());
        }
    }
    dialog.exec();
    savePlacement(app.ini, kPlacementSection, &dialog, true);
}

} // namespace kv::sheets
