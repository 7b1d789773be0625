// kvadmin: the school's tool for filling and reading the data files, for
// moving them between a folder and the school server, and for printing the
// sheets to PDF.

#include "app/admin/admin_commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kvadmin %s\n", KV_VERSION);
        return 0;
    }
    QStringList given;
    for (int i = 1; i < argc; ++i) {
        given << QString::fromLocal8Bit(argv[i]);
    }
    std::unique_ptr<QTemporaryDir> runtimeDir;
    std::unique_ptr<QCoreApplication> app;
    if (kv::admin::drawsSheets(given)) {
        // The sheets are drawn with fonts, which need a GUI application, but
        // no window ever opens: without a display the offscreen platform
        // serves.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // On a server or under cron there is no session runtime folder and
        // Qt would warn about it on every command; a private one (mode 0700,
        // removed at exit) keeps standard error for kvadmin's own messages.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtimeDir = std::make_unique<QTemporaryDir>();
            if (runtimeDir->isValid()) {
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
            }
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        // Every other command reads and writes files only: no platform, no
        // fonts to load.
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return kv::admin::run(args, stdout, stderr, qEnvironmentVariable("KVAPP_SERVER"));
}
