// Choosing where the data files are kept: KVAPP.INI's [Datos] Servidor= for
// the program, --server and KVAPP_SERVER for kvadmin. A server that cannot
// be used is reported as a file that cannot be opened, and nothing falls
// back to the folder. These need no server: the one named is never there.

#include "data/storage_choice.h"
#include "shell/app_state.h"
#include "shell/startup.h"
#include "tests/support/silent_listener.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace kv {
namespace {

// A socket folder that does not exist: libpq fails at once, naming it.
const QString kUnreachable = QStringLiteral("host=/nonexistent/kvapp-server port=5999 dbname=kvapp");

void writeIni(const QString& folder, const QString& server)
{
    QFile ini(QDir(folder).filePath(QStringLiteral("KVAPP.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nMaximize=No\r\n[Datos]\r\nServidor=" + server.toUtf8() + "\r\n");
}

QStringList dataFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.TPS")}, QDir::Files);
}

TEST(ServerAtStart, AServerThatCannotBeUsedEndsTheStartWithTheFileOpenMessage)
{
    struct Case {
        const char* name;
        QString servidor;
        QString said; // in the error text
    };
    const Case cases[] = {
        {"unreachable", kUnreachable, QStringLiteral("/nonexistent/kvapp-server")},
        {"password", kUnreachable + QStringLiteral(" password=secreto"), QStringLiteral(".pgpass")},
        {"password in a URI", QStringLiteral("postgresql://docente:secreto@localhost/kvapp"),
            QStringLiteral(".pgpass")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        writeIni(folder.path(), c.servidor);
        AppState app(folder.path());
        test::RecordingPresenter presenter;
        int fatal = 0;
        app.errors.setPresenter(&presenter);
        app.errors.setFatalHandler([&fatal] { ++fatal; });

        startUp(app);

        ASSERT_EQ(presenter.messages.size(), 1u);
        const Message& m = presenter.messages[0];
        EXPECT_EQ(m.title, QStringLiteral("File Access Error"));
        EXPECT_EQ(m.kind, MsgKind::Fatal);
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("File KVMaterias.TPS could not be opened.")))
            << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(c.said)) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains(QStringLiteral("secreto"))) << m.text.toStdString();
        EXPECT_EQ(fatal, 1);
        // Nothing was made in the folder instead: no data file, no daily copy.
        EXPECT_EQ(dataFilesIn(folder.path()), QStringList());
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("Copias"))));
        app.errors.setPresenter(nullptr);
    }
}

TEST(ServerAtStart, AnEmptyOrMissingServidorKeepsTheFolder)
{
    for (const QString& servidor : {QString(), QStringLiteral("   ")}) {
        test::TempFolder folder;
        writeIni(folder.path(), servidor);
        EXPECT_FALSE(storageChoice(folder.path()).onServer());
    }
    test::TempFolder noIni;
    EXPECT_FALSE(storageChoice(noIni.path()).onServer());
}

TEST(ServerChoice, ConnectionStringsAreToldFromFoldersAndPasswordsFound)
{
    struct Case {
        QString text;
        bool server;
        bool password;
    };
    const Case cases[] = {
        {QStringLiteral("host=srv dbname=kvapp user=docente"), true, false},
        {QStringLiteral("service=kvapp"), true, false},
        {QStringLiteral("postgresql://docente@srv/kvapp"), true, false},
        {QStringLiteral("postgresql://docente:secreto@srv/kvapp"), true, true},
        {QStringLiteral("host=srv dbname=kvapp password='se creto'"), true, true},
        {QStringLiteral("/srv/escuela/datos"), false, false},
        {QStringLiteral("datos"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(namesServer(c.text), c.server);
        EXPECT_EQ(!passwordRefusal(c.text, QStringLiteral("KVAPP.INI")).isEmpty(), c.password);
    }
}

struct AdminRun {
    int code;
    QString err;
};

AdminRun runKvadmin(const QStringList& args, const QString& environmentServer = {})
{
    QProcess admin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KVAPP_SERVER"));
    if (!environmentServer.isEmpty()) {
        env.insert(QStringLiteral("KVAPP_SERVER"), environmentServer);
    }
    admin.setProcessEnvironment(env);
    admin.start(QStringLiteral(KVADMIN_PATH), args);
    if (!admin.waitForFinished(30000) || admin.exitStatus() != QProcess::NormalExit) {
        return {-1, QStringLiteral("kvadmin did not end normally")};
    }
    return {admin.exitCode(), QString::fromUtf8(admin.readAllStandardError())};
}

TEST(ServerChoice, KvadminSaysWhyAServerCannotBeUsedAndRefusesFolderOnlyCommands)
{
    test::TempFolder folder;
    const QString dir = folder.path();
    const QString target = folder.file(QStringLiteral("nueva"));
    // A host that takes the connection and never answers: kvadmin gives up
    // after the connection string's limit instead of waiting for ever.
    test::SilentListener silent;
    const QString silentServer = silent.conninfo(QStringLiteral("connect_timeout=1"));
    const QString noAnswer = QStringLiteral("the server did not answer within 1 seconds (connect_timeout)");
    const QString openFailed = QStringLiteral("kvadmin: File Access Error: File KVMaterias.TPS could not be "
                                              "opened.  Error: connection to server on "
                                              "socket \"/nonexistent/kvapp-server/.s.PGSQL.5999\" failed");
    struct Case {
        const char* name;
        QStringList args;
        QString environment; // KVAPP_SERVER
        int code;
        QString said;
    };
    const Case cases[] = {
        {"option", {"--server", kUnreachable, "export", "KVMATERIAS"}, {}, 1, openFailed},
        {"environment", {"export", "KVMATERIAS"}, kUnreachable, 1, openFailed},
        {"option wins over the environment", {"--server", kUnreachable, "export", "KVMATERIAS"},
            QStringLiteral("service=nosuchservice"), 1, openFailed},
        {"demo", {"--server", kUnreachable, "demo"}, {}, 1, QStringLiteral("/nonexistent/kvapp-server")},
        {"silent server", {"--server", silentServer, "export", "KVMATERIAS"}, {}, 1, noAnswer},
        {"silent server in the environment", {"export", "KVALUAP"}, silentServer, 1, noAnswer},
        {"copy from it", {"copy", "--from", kUnreachable, "--to", target}, {}, 1,
            QStringLiteral("nothing was copied: cannot open KVLIBRETA.TPS: connection to server on socket")},
        {"backup", {"--server", kUnreachable, "backup"}, {}, 1,
            QStringLiteral("use the server's own backups")},
        {"restore", {"restore", dir}, kUnreachable, 1, QStringLiteral("use the server's own backups")},
        {"password", {"--server", kUnreachable + " password=secreto", "export", "KVMATERIAS"}, {}, 2,
            QStringLiteral(".pgpass")},
        {"password in the environment", {"export", "KVMATERIAS"}, kUnreachable + " password=secreto", 2,
            QStringLiteral("in the KVAPP_SERVER variable holds a password")},
        {"both places", {"--dir", dir, "--server", kUnreachable, "export", "KVMATERIAS"}, {}, 2,
            QStringLiteral("give one")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminRun run = runKvadmin(c.args, c.environment);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("secreto"))) << run.err.toStdString();
        EXPECT_EQ(dataFilesIn(dir), QStringList());
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // An explicit folder wins over the environment's server.
    const AdminRun folderRun = runKvadmin({"--dir", dir, "export", "KVMATERIAS"}, kUnreachable);
    EXPECT_EQ(folderRun.code, 0) << folderRun.err.toStdString();
}

} // namespace
} // namespace kv
