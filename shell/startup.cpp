#include "shell/startup.h"

#include "shell/app_state.h"
#include "shell/daily_copy.h"
#include "shell/ini_file.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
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
