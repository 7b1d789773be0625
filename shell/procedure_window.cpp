#include "shell/procedure_window.h"

#include "shell/window_placement.h"

#include <QKeyEvent>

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

Response ProcedureWindow::run()
{
    beginFrame();
    prepare();
    restorePlacement(app_.ini, setup_.procedure, this, setup_.resizable);
    exec();
    return closeModeless();
}

void ProcedureWindow::openModeless()
{
    beginFrame();
    prepare();
    restorePlacement(app_.ini, setup_.procedure, this, setup_.resizable);
    show();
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
