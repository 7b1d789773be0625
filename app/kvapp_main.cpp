// KVAPP: the teacher's program. KVAPP.INI is in the working folder, and the
// data files too unless KVAPP.INI names the school server ([Datos]
// Servidor=): then the five files are tables there, and a server that
// cannot be reached is reported as a file that cannot be opened.

#include "app/procedures.h"
#include "format/dialog_units.h"
#include "resources/kv_resources.h"
#include "shell/app_state.h"
#include "shell/drag_setting.h"
#include "shell/login_window.h"
#include "shell/message_box_presenter.h"
#include "shell/procedure_window.h"
#include "shell/server_wait_window.h"
#include "shell/startup.h"
#include "shell/toolkit_translations.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    kv::installToolkitTranslations(qapp);
    kv::initResources();
    kv::installFontSubstitutions();
    // A school server slow to answer shows a window after two seconds
    // instead of a frozen screen.
    kv::ServerWaitWindow serverWait;
    kv::pg::WaitObserverInstalled waitingShown(serverWait);

    // Global services, the INI service, the storage and the data dictionary.
    kv::AppState app(QDir::currentPath());
    kv::MessageBoxPresenter presenter;
    app.errors.setPresenter(&presenter);
    kv::installProcedures(app);
    kv::startUp(app);

    kv::SystemDragSetting desktop;
    kv::DragSettingGuard drag;
    drag.start(desktop);
    kv::startupReached();
    kv::runMain(app);
    drag.finish();
    return 0;
}
