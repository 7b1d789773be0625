#include "shell/procedure_window.h"

#include "shell/keyboard_return.h"
#include "shell/screen_fit.h"
#include "shell/window_placement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

namespace kv {

ProcedureWindow::ProcedureWindow(AppState& app, Setup setup, QWidget* parent)
    : QDialog(parent)
    , app_(app)
    , setup_(std::move(setup))
{
    setModal(true);
}

ProcedureWindow::~ProcedureWindow()
{
    if (filesOpen_) {
        endFrame();
    }
}

void ProcedureWindow::beginFrame()
{
    previousProcedure_ = app_.errors.procedureName();
    app_.errors.setProcedureName(setup_.procedure);
    for (DataFile* f : setup_.files) {
        f->relate.open();
    }
    filesOpen_ = true;
}

void ProcedureWindow::endFrame()
{
    if (filesOpen_) {
        for (DataFile* f : setup_.files) {
            f->relate.close();
        }
        filesOpen_ = false;
    }
    app_.errors.setProcedureName(previousProcedure_);
}

void ProcedureWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && !setup_.escapeCloses) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace {

// The screen a new window will show on: that of the window the user works
// in, else the primary one.
const QScreen* targetScreen()
{
    if (const QWidget* active = QApplication::activeWindow())
        return active->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

DialogUnits ProcedureWindow::layOut(const QFont& designed, DialogSize layout)
{
    const QScreen* screen = targetScreen();
    room_ = screen ? roomInside(screen->availableGeometry(), frameMarginsOf(this)) : QSize();
    QFont font = designed;
    // A font given in pixels (none of the layouts) is taken as it is.
    if (screen && designed.pointSizeF() > 0) {
        const LayoutFit fit = fitLayout(designed, layout, room_);
        scrolls_ = fit.scrolls;
        if (fit.pointSize != designed.pointSizeF()) {
            scale_ = fit.pointSize / designed.pointSizeF();
            font.setPointSizeF(fit.pointSize);
        }
    }
    setFont(font);
    const DialogUnits du(font);
    setFixedSize(du.xToPixels(layout.width), du.yToPixels(layout.height));
    return du;
}

double ProcedureWindow::layoutPoints(double designedPoints) const
{
    return scaledPoints(designedPoints, scale_);
}

QFont ProcedureWindow::layoutFont(const QString& face, double points, bool bold) const
{
    return kvFont(face, layoutPoints(points), bold);
}

void ProcedureWindow::scrollContent()
{
    const QSize whole = size();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scrolledContent"));
    content->setFixedSize(whole);
    content->setAutoFillBackground(true);
    // Moving a control to another parent takes its focus and hides it: both
    // come back, except for controls hidden on purpose.
    QWidget* focused = focusWidget();
    const QObjectList controls = children();
    for (QObject* child : controls) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isWindow()) {
            continue;
        }
        const bool hidden = control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden();
        control->setParent(content);
        if (!hidden) {
            control->show();
        }
    }
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("scrolledWindow"));
    area->setAccessibleName(QStringLiteral("Contenido de la ventana"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    // A scroll bar along one side takes room from the other: where the
    // screen has it, the window grows by the bar instead.
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    QSize shown = whole.boundedTo(room_);
    if (shown.width() < whole.width()) {
        shown.setHeight(std::min(whole.height() + bar, room_.height()));
    }
    if (shown.height() < whole.height()) {
        shown.setWidth(std::min(whole.width() + bar, room_.width()));
    }
    setFixedSize(shown);
    area->setGeometry(rect());
    area->show();
    if (focused) {
        focused->setFocus();
    }
}

void ProcedureWindow::openFrame(bool modal)
{
    beginFrame();
    prepare();
    if (scrolls_) {
        scrollContent();
        scrolls_ = false; // once
    }
    restorePlacement(app_.ini, setup_.procedure, this, setup_.resizable);
    if (modal) {
        exec();
    } else {
        QDialog::show();
    }
}

Response ProcedureWindow::run()
{
    const KeyboardReturn keyboardBack; // to the window it was opened from
    openFrame(true);
    return closeModeless();
}

void ProcedureWindow::openModeless()
{
    openFrame(false);
}

Response ProcedureWindow::closeModeless()
{
    savePlacement(app_.ini, setup_.procedure, this, setup_.resizable);
    hide();
    finish();
    endFrame();
    return response_;
}

} // namespace kv
