// Two kvadmin processes at once on the school server: the demo school
// against another demo, and against an import of the real students. The
// demo fills only a database that is empty while it holds the five tables;
// otherwise it changes nothing.

#include "app/admin/demo_school.h"
#include "data/files/all_files.h"
#include "tests/server/test_server_cluster.h"
#include "tests/support/admin_runner.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace kv {
namespace {

// Exit status of one kvadmin run, with its standard output. wait() puts 128 in the status when the
// process did not end normally, so a crash never counts as success.
struct Ended {
    int status;
    QByteArray out;
};

// Starts kvadmin in the constructor, so two objects made one after the other run at the same time.
// wait() on each then collects them in either order.
class Kvadmin {
public:
    Kvadmin(const QString& server, const QStringList& args)
    {
        process_.start(QStringLiteral(KVADMIN_PATH), QStringList {QStringLiteral("--server"), server} + args);
    }
    Ended wait()
    {
        // Waits up to 120 000 ms. A timeout is recorded as a test failure, and the outcome is read
        // anyway.
        EXPECT_TRUE(process_.waitForFinished(120'000));
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : 128,
            process_.readAllStandardOutput()};
    }

private:
    QProcess process_;
};

// Counts the rows an export of `label` writes by its CRLF line ends, less one for the header. A
// header and 3 rows give 4 line ends, and so 3.
int rows(const QString& server, const char* label)
{
    const test::AdminOutcome o = test::runAdmin({}, {"--server", server, "export", label});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    return static_cast<int>(o.out.count("\r\n")) - 1;
}

// CSV of `count` students with legajos from 5000 and a DNI of 30000000 plus the legajo. For 200
// students that gives legajos 5000 to 5199 and DNIs 30005000 to 30005199.
QByteArray students(int count)
{
    QByteArray csv = "KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:DNI\n";
    for (int i = 5000; i < 5000 + count; ++i) {
        csv += QByteArray::number(i) + ",Alumno " + QByteArray::number(i) + ","
            + QByteArray::number(30000000 + i) + "\n";
    }
    return csv;
}

TEST(DemoOnServer, ATimeWithAnotherDemoOrAnImportNeverMixes)
{
    constexpr int kRounds = 4;
    constexpr int kImported = 200;
    // The demo is built once in a folder of its own, to learn how many rows of each table it
    // makes. That folder goes away at the end of the block.
    admin::DemoSummary demo;
    {
        test::TempFolder alone;
        QString error;
        ASSERT_TRUE(admin::createDemoSchool(alone.path(), &demo, &error)) << error.toStdString();
    }
    test::TempFolder inputs;
    const QString realStudents = inputs.file("alumnos.csv");
    {
        QFile f(realStudents);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(students(kImported));
    }
    // Checks that each of the five tables holds exactly what one demo made, plus `extraStudents`
    // rows in KVALUAP when an import also succeeded.
    const auto demoCounts = [&demo](const QString& server, int extraStudents) {
        EXPECT_EQ(rows(server, "KVMATERIAS"), demo.subjects);
        EXPECT_EQ(rows(server, "KVALUAP"), demo.students + extraStudents);
        EXPECT_EQ(rows(server, "KVLIBRETA"), demo.gradeRows);
        EXPECT_EQ(rows(server, "KVAPRENDE"), demo.contents);
        EXPECT_EQ(rows(server, "KVSEGUIR"), demo.trackingRows);
    };
    // Each round repeats the race on new isolated servers, since which process gets there first
    // differs from run to run.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        {
            SCOPED_TRACE("demo and demo");
            const QString server = test::isolatedServer();
            Kvadmin first(server, {"demo"});
            Kvadmin second(server, {"demo"});
            const Ended a = first.wait();
            const Ended b = second.wait();
            // The second demo must find the school no longer empty and fail, so the winner's rows
            // are the only ones.
            EXPECT_EQ((a.status == 0) + (b.status == 0), 1) << "exactly one fills the school";
            EXPECT_EQ(QString::fromUtf8(a.status == 0 ? a.out : b.out), admin::describeDemo(demo));
            demoCounts(server, 0);
        }
        {
            SCOPED_TRACE("demo and import");
            const QString server = test::isolatedServer();
            Kvadmin demoRun(server, {"demo"});
            Kvadmin importRun(server, {"import", "KVALUAP", realStudents});
            const Ended d = demoRun.wait();
            const Ended i = importRun.wait();
            // The import counts only when it succeeded; a failed import added no students.
            const int imported = i.status == 0 ? kImported : 0;
            // The demo won. Whether the import came after it or failed, the tables hold the demo's
            // rows plus any imported students.
            if (d.status == 0) {
                EXPECT_EQ(QString::fromUtf8(d.out), admin::describeDemo(demo))
                    << "the demo saw an empty school";
                demoCounts(server, imported);
            } else {
                EXPECT_EQ(i.status, 0);
                EXPECT_EQ(rows(server, "KVALUAP"), imported);
                for (const char* label : {"KVMATERIAS", "KVLIBRETA", "KVAPRENDE", "KVSEGUIR"}) {
                    EXPECT_EQ(rows(server, label), 0) << label;
                }
            }
        }
    }
}

} // namespace
} // namespace kv
