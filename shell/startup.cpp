#include "shell/startup.h"

#include "data/store/ini_file.h"
#include "data/store/record_permissions.h"
#include "shell/app_state.h"
#include "shell/daily_copy.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace kv {

StorageChoice storageChoice(const QString& directory)
{
    StorageChoice choice;
    choice.folder = directory;
    IniFile ini;
    ini.load(QDir(directory).filePath(QStringLiteral("KVAPP.INI")));
    const QString server = ini.value(QStringLiteral("Datos"), QStringLiteral("Servidor")).value_or(QString());
    choice.server = server.trimmed();
    if (!choice.server.isEmpty()) {
        choice.refusal = passwordRefusal(choice.server, QStringLiteral("KVAPP.INI ([Datos] Servidor=)"));
    }
    return choice;
}

void startUp(AppState& app)
{
    // Set before anything is written: every file that holds records gets it.
    const auto mode = permissions::fromIni(app.where.folder);
    if (!mode) {
        std::fputs("KVAPP: [Datos] Permisos= de KVAPP.INI no es un modo como 0600 o 0660; los archivos "
                   "se crean solo para el propietario (0600)\n",
            stderr);
    }
    permissions::setFileMode(mode.value_or(permissions::kOwnerOnly));
    if (app.where.onServer()) {
        FileManager& first = app.dict.kvmaterias.access;
        if (!first.open()) {
            return; // reported; the fatal message ends the program
        }
        first.close(); // opened again by the first window that reads it
    }
    makeDailyCopy(app);
}

void startupReached()
{
    if (qEnvironmentVariableIsEmpty("KVAPP_STARTUP_PROBE")) {
        return;
    }
    // Fires once the event loop of the first window runs, that is when the
    // login window has been shown; the benchmark script times the process.
    QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
}

} // namespace kv
