// KVAPP: the teacher's program. It works in a data folder: the one given
// (kvapp FOLDER), else the current folder when it holds the files, else the
// place the user chose the first time (kept in the user's configuration;
// asked again with --elegir-datos or the login's "Elegir datos").
// KVAPP.INI is in that folder, and the data files too unless KVAPP.INI
// names the school server ([Datos] Servidor=): then the five files are
// tables there, and a server that cannot be reached is reported as a file
// that cannot be opened.

#include "app/admin/demo_school.h"
#include "app/procedures.h"
#include "format/dialog_units.h"
#include "setup/data_place.h"
#include "setup/first_start_window.h"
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
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr char kUsage[] = "uso: kvapp [CARPETA] [--elegir-datos]\n"
                          "\n"
                          "  CARPETA         trabajar con los datos de esa carpeta\n"
                          "  --elegir-datos  preguntar otra vez dónde están los datos de la escuela\n"
                          "  --version       mostrar la versión\n"
                          "\n"
                          "Sin CARPETA, KVAPP usa la carpeta actual si tiene los archivos de KVAPP;\n"
                          "si no, la carpeta o el servidor elegidos la primera vez.\n";

struct Arguments {
    kv::setup::StartOptions start;
    bool version = false;
    bool help = false;
    QString wrong; // an argument not understood
};

// Read before the toolkit starts, so that --version and --help need no display.
Arguments readArguments(int argc, char** argv)
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--version")) {
            args.version = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            args.help = true;
        } else if (arg == QLatin1String("--elegir-datos")) {
            args.start.chooseAgain = true;
        } else if (!arg.startsWith(QLatin1Char('-')) && !args.start.folder) {
            args.start.folder = arg;
        } else if (args.wrong.isEmpty()) {
            args.wrong = arg;
        }
    }
    return args;
}

bool makeDemoSchool(const QString& folder, QString* error)
{
    kv::admin::DemoSummary summary;
    return kv::admin::createDemoSchool(folder, &summary, error);
}

} // namespace

int main(int argc, char** argv)
{
    const Arguments args = readArguments(argc, argv);
    if (args.version) {
        std::printf("kvapp %s\n", KV_VERSION);
        return 0;
    }
    if (args.help || !args.wrong.isEmpty()) {
        if (!args.wrong.isEmpty()) {
            std::fprintf(stderr, "kvapp: no se entiende '%s'\n", qUtf8Printable(args.wrong));
        }
        std::fputs(kUsage, args.help ? stdout : stderr);
        return args.help ? 0 : 2;
    }
    if (args.start.folder && !QFileInfo(*args.start.folder).isDir()) {
        std::fprintf(stderr, "kvapp: no existe la carpeta %s\n", qUtf8Printable(*args.start.folder));
        return 2;
    }

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvapp"));
    QApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
    // The menu entry and icon the package installs.
    QApplication::setDesktopFileName(QStringLiteral("kvapp"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kvapp")));
    kv::installToolkitTranslations(qapp);
    kv::installFontSubstitutions();
    // A school server slow to answer shows a window after two seconds
    // instead of a frozen screen.
    kv::ServerWaitWindow serverWait;
    kv::pg::WaitObserverInstalled waitingShown(serverWait);

    const QString config = kv::setup::configFile();
    kv::setup::StartDecision decision = kv::setup::decideStart(args.start, QDir::currentPath(), config);
    kv::SystemDragSetting desktop;
    kv::DragSettingGuard drag;
    drag.start(desktop);
    // A place the user chose (not one given or found here) can be changed at the login.
    const bool placeChosenByUser = !args.start.folder
        && (args.start.chooseAgain || !kv::setup::folderHoldsSchool(QDir::currentPath()));
    bool firstWindow = true;
    for (;;) {
        if (decision.ask) {
            decision.place = kv::setup::askForPlace(decision, config, makeDemoSchool);
            if (!decision.place) {
                break; // the question was cancelled: nothing to work on
            }
        }
        // Global services, the INI service, the storage and the data dictionary.
        kv::AppState app(*decision.place);
        kv::MessageBoxPresenter presenter;
        app.errors.setPresenter(&presenter);
        kv::installProcedures(app);
        bool startAgain = false;
        kv::LoginWindow::ChooseData chooseData;
        if (placeChosenByUser) {
            chooseData = [&] {
                kv::setup::StartDecision again;
                again.ask = true;
                again.offered = kv::setup::loadChosenPlace(config);
                const auto chosen
                    = kv::setup::askForPlace(again, config, makeDemoSchool, QApplication::activeWindow());
                if (chosen) {
                    decision = {chosen, false, {}, {}};
                    startAgain = true;
                }
                return chosen.has_value();
            };
        }
        kv::startUp(app);
        if (firstWindow) {
            kv::startupReached();
            firstWindow = false;
        }
        kv::runMain(app, chooseData);
        if (!startAgain) {
            break;
        }
    }
    drag.finish();
    return 0;
}
