// kvadmin: the school's tool for filling and reading the data files, for
// moving them between a folder and the school server, and for printing the
// sheets to PDF. The sheets need fonts and a GUI library, which take longer
// to load than most commands take to run: kvadmin-sheets draws them, and
// kvadmin itself loads neither.

#include "app/admin/admin_commands.h"
#include "app/sheets_program.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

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
    if (kv::admin::drawsSheets(given)) {
        return kv::admin::runSheetsProgram(argv); // only when it could not be started
    }
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return kv::admin::run(args, stdout, stderr, qEnvironmentVariable("KVAPP_SERVER"));
}
