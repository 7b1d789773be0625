#include "sheets/page_painter.h"
#include "sheets/windows/sheet_output.h"
#include "shell/keyboard_return.h"
#include "shell/screen_fit.h"
#include "shell/window_placement.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolButton>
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

// Wide enough for the page's whole width at actual size, where the screen
// allows (frame included).
int widthForWholePage(const QPageLayout& layout, const QWidget* window)
{
    const QScreen* screen = window->screen();
    const qreal dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    const int wanted = qCeil(layout.fullRect(QPageLayout::Inch).width() * dpi) + kBesideThePage;
    return screen ? std::min(wanted, roomInside(screen->availableGeometry(), frameMarginsOf(window)).width())
                  : wanted;
}

QSize designedSize(const QPageLayout& layout, const QWidget* window)
{
    const QScreen* screen = window->screen();
    QSize size = kDesignedSize;
    if (screen) {
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    }
    size.setWidth(std::max(size.width(), widthForWholePage(layout, window)));
    return size;
}

// A teacher who works by keyboard or with a screen reader reaches every
// button of the toolbar with Tab (Space presses it) and prints with Ctrl+P;
// the page number and the zoom say what they are.
void makeReachable(QPrintPreviewDialog& dialog)
{
    dialog.setAccessibleName(QStringLiteral("Vista previa de la planilla"));
    for (QToolButton* button : dialog.findChildren<QToolButton*>()) {
        button->setFocusPolicy(Qt::TabFocus);
    }
    for (QLineEdit* entry : dialog.findChildren<QLineEdit*>()) {
        const bool zoom = qobject_cast<QComboBox*>(entry->parentWidget()) != nullptr;
        entry->setAccessibleName(zoom ? QStringLiteral("Ampliación") : QStringLiteral("Número de página"));
    }
    for (QComboBox* zoom : dialog.findChildren<QComboBox*>()) {
        zoom->setAccessibleName(QStringLiteral("Ampliación"));
    }
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        view->setAccessibleName(QStringLiteral("Vista previa"));
        for (QGraphicsView* page : view->findChildren<QGraphicsView*>()) {
            page->setAccessibleName(QStringLiteral("Páginas de la planilla"));
            page->viewport()->setAccessibleName(QStringLiteral("Página mostrada"));
        }
    }
    if (QAction* print = dialog.findChild<QAction*>(QStringLiteral("printAction"))) {
        print->setShortcut(QKeySequence::Print);
    }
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
    makeReachable(dialog);
    const QPageLayout layout = printer.pageLayout();
    dialog.resize(designedSize(layout, &dialog));
    restorePlacement(app.ini, kPlacementSection, &dialog, true);
    // A placement saved narrower (or on a smaller screen) still opens on a whole page width.
    const int wholePage = widthForWholePage(layout, &dialog);
    if (dialog.width() < wholePage) {
        dialog.resize(wholePage, dialog.height());
    }
    keepOnScreen(&dialog, true);
    new ChildDialogsReturnKeyboard(&dialog); // the print window's
    dialog.exec();
    savePlacement(app.ini, kPlacementSection, &dialog, true);
}

} // namespace kv::sheets
