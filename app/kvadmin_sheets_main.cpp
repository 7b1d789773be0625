// kvadmin-sheets: kvadmin with the sheets. kvadmin hands it the commands that
// draw them (print), which need fonts and so a GUI application; it runs the
// other commands as kvadmin does.

#include "app/admin_sheets/print_command.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

int main(int argc, char** argv)
{
    // No window ever opens: without a display the offscreen platform serves.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // On a server or under cron there is no session runtime folder and Qt
    // would warn about it on every command; a private one (mode 0700,
    // removed at exit) keeps standard error for kvadmin's own messages.
    std::unique_ptr<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir = std::make_unique<QTemporaryDir>();
        if (runtimeDir->isValid()) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
        }
    }
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return kv::admin::run(
        args, stdout, stderr, qEnvironmentVariable("KVAPP_SERVER"), kv::admin::kSheetCommands);
}
