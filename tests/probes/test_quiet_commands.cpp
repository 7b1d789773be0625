// kvadmin as a server or cron job runs it: no display, no session runtime
// folder. A command that succeeds says nothing on standard error.

#include "tests/probes/probe_school.h"
#include "tests/support/test_support.h"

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

} // namespace
} // namespace kv
