// kvadmin as a server or cron job runs it: no display, no session runtime
// folder. A command that succeeds says nothing on standard error, and one
// on a folder loads no library it does not use.

#include "tests/probes/probe_school.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace kv {
namespace {

struct QuietCommand {
    const char* name;
    QStringList args;
};

TEST(KvadminOnAServer, ASuccessfulCommandPrintsNothingOnStandardError)
{
    test::TempFolder school;
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        bare.remove(QString::fromLatin1(name));
    }
    const QuietCommand commands[] = {
        {"demo", {"demo"}},
        {"export", {"export", "KVMATERIAS", school.file("m.csv")}},
        {"print (fonts)", {"print", "progress", QString::number(probe::kSubject), school.file("p.pdf")}},
        {"backups", {"backups"}},
    };
    for (const QuietCommand& c : commands) {
        SCOPED_TRACE(c.name);
        QProcess kvadmin;
        kvadmin.setProcessEnvironment(bare);
        kvadmin.start(QStringLiteral(KVADMIN_PATH), QStringList {"--dir", school.path()} + c.args);
        ASSERT_TRUE(kvadmin.waitForFinished(60000));
        EXPECT_EQ(kvadmin.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kvadmin.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(kvadmin.readAllStandardError()), QString());
    }
}

// The libraries kvadmin loaded, as the dynamic loader tells them, run in
// `folder` without --dir, as a school's script runs it there.
QStringList librariesLoaded(const QString& folder, const QStringList& args)
{
    QProcess kvadmin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KVAPP_SERVER"));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    kvadmin.setProcessEnvironment(env);
    kvadmin.setWorkingDirectory(folder);
    kvadmin.start(QStringLiteral(KVADMIN_PATH), args);
    kvadmin.waitForFinished(60000);
    const QByteArray err = kvadmin.readAllStandardError();
    EXPECT_EQ(kvadmin.exitCode(), 0) << err.right(2000).toStdString();
    QStringList loaded;
    for (const QByteArray& line : err.split('\n')) {
        if (const qsizetype at = line.indexOf("file="); at >= 0 && line.contains("generating link map")) {
            loaded << QString::fromUtf8(line.mid(at + 5, line.indexOf(' ', at) - at - 5));
        }
    }
    return loaded;
}

// Qt's GUI library brings fonts, X and OpenGL; the server's client brings
// TLS, Kerberos and LDAP. Loading them would double the start of a command
// that a school's script may run hundreds of times.
TEST(KvadminOnAFolder, LoadsNeitherTheGuiNorTheServerClient)
{
    test::TempFolder school;
    for (const QStringList& command : {QStringList {"demo"}, QStringList {"export", "KVMATERIAS", "m.csv"},
             QStringList {"sync", QString::number(probe::kSubject)}, QStringList {"--help"}}) {
        const QStringList loaded = librariesLoaded(school.path(), command);
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(loaded.filter(QStringLiteral("libQt6Core")).size(), 1) << loaded.join(' ').toStdString();
        EXPECT_EQ(loaded.filter(QStringLiteral("libQt6Gui")), QStringList());
        EXPECT_EQ(loaded.filter(QStringLiteral("libpq")), QStringList());
    }
}

// print is drawn by kvadmin-sheets, found beside kvadmin; without it print
// fails saying so, and the other commands go on.
TEST(KvadminOnAFolder, PrintWithoutTheSheetsProgramSaysWhatIsMissing)
{
    test::TempFolder school;
    test::TempFolder alone;
    const QString copy = alone.file(QStringLiteral("kvadmin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KVADMIN_PATH), copy));
    QProcess kvadmin;
    kvadmin.start(copy, {"--dir", school.path(), "demo"});
    ASSERT_TRUE(kvadmin.waitForFinished(60000));
    EXPECT_EQ(kvadmin.exitCode(), 0);
    kvadmin.start(copy,
        {"--dir", school.path(), "print", "progress", QString::number(probe::kSubject),
            school.file("p.pdf")});
    ASSERT_TRUE(kvadmin.waitForFinished(60000));
    EXPECT_EQ(kvadmin.exitCode(), 1);
    const QString err = QString::fromUtf8(kvadmin.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("kvadmin-sheets"))
        && err.contains(QStringLiteral("could not be started")))
        << err.toStdString();
    EXPECT_FALSE(QFile::exists(school.file("p.pdf")));
}

} // namespace
} // namespace kv
