// Two stations at the same moment, as two programs with their own
// connections: a fresh school's tables made once, nothing numbered twice,
// nothing lost, nothing made twice; a synchronisation that a deadlock with
// another station ends is done again; a station whose connection is cut in
// the middle of a synchronisation keeps nothing of it and goes on working.

#include "catalogue/sync/content_sync.h"
#include "data/access/dictionary.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/server/pg_connection.h"
#include "data/server/server_locks.h"
#include "data/server/server_storage.h"
#include "test_server_cluster.h"
#include "tests/support/test_support.h"

#include <QProcess>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kv::server {
namespace {

struct StationRun {
    int exitCode;
    int printed;
    std::string errors;
};

// Runs the same station command twice at once.
std::vector<StationRun> runTwoStations(const QString& server, const QString& command, int value)
{
    QProcess stations[2];
    for (QProcess& p : stations) {
        p.start(QStringLiteral(KV_TEST_STATION), {server, command, QString::number(value)});
    }
    std::vector<StationRun> runs;
    for (QProcess& p : stations) {
        EXPECT_TRUE(p.waitForFinished(240'000));
        runs.push_back({p.exitCode(), p.readAllStandardOutput().trimmed().toInt(),
            p.readAllStandardError().toStdString()});
    }
    return runs;
}

TEST(TwoStations, OpeningAFreshSchemaAtOnceMakesEveryTableOnce)
{
    const QString server = test::isolatedServer();
    constexpr int kTimes = 20;
    for (const StationRun& run : runTwoStations(server, QStringLiteral("open"), kTimes)) {
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.printed, kTimes);
    }
    pg::Connection db(server);
    pg::Result r = db.exec("SELECT (SELECT count(*) FROM kvapp_layout), (SELECT count(*) FROM "
                           "information_schema.tables WHERE table_schema = current_schema())");
    ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
    EXPECT_EQ(r.integer(0, 0), 5);
    EXPECT_EQ(r.integer(0, 1), 7); // the five files, kvapp_layout and the history
}

TEST(TwoStations, NumberingUnderConcurrentInsertsGivesEveryRowItsOwnNumber)
{
    const QString server = test::isolatedServer();
    pg::Connection db(server);
    ASSERT_TRUE(db.ok()) << db.errorText().toStdString();

    constexpr int kEach = 10000;
    for (const StationRun& run : runTwoStations(server, QStringLiteral("number"), kEach)) {
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.printed, kEach);
    }
    pg::Result r = db.exec("SELECT count(*), count(DISTINCT \"NRO_REGISTRO\"), min(\"NRO_REGISTRO\"), "
                           "max(\"NRO_REGISTRO\") FROM \"KVSEGUIR\"");
    ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
    EXPECT_EQ(r.integer(0, 0), 2 * kEach);
    EXPECT_EQ(r.integer(0, 1), 2 * kEach);
    EXPECT_EQ(r.integer(0, 2), 1);
    EXPECT_EQ(r.integer(0, 3), 2 * kEach);
}

// A subject of course 3 with `students` students and `entries` catalogue
// entries, on the server.
void fillSubject(Dictionary& dict, std::int32_t code, int students, int entries)
{
    test::addRecord(dict.kvmaterias.access,
        {{"KVM:NRO_REGISTRO", code}, {"KVM:COD_CURSO", 3}, {"KVM:MATERIA", "Lengua"}});
    for (int s = 1; s <= students; ++s) {
        test::addRecord(dict.kvaluap.access,
            {{"KVA:LEGAJO", s}, {"KVA:APELLIDO_NOMBRE", QStringLiteral("ALUMNO %1").arg(s)},
                {"KVA:COD_CURSO", 3}});
    }
    for (int e = 1; e <= entries; ++e) {
        test::addRecord(dict.kvaprende.access,
            {{"KVAP:COD_MATERIA", code}, {"KVAP:COD_CURSO", 3}, {"KVAP:NRO_ORDEN", e},
                {"KVAP:CONTENIDO_PRIORIZADO", QStringLiteral("Contenido %1").arg(e)},
                {"KVAP:APRENDIZAJE_TRABAJO", "Lee"}});
    }
}

Record subjectRecord(std::int32_t code)
{
    Record m(kvmateriasFile());
    m.setInteger(KVM::NRO_REGISTRO, code);
    m.setInteger(KVM::COD_CURSO, 3);
    EXPECT_TRUE(m.setText(KVM::MATERIA, u"Lengua"));
    return m;
}

TEST(TwoStations, TwoSynchronisationsOfOneSubjectAtOnceMakeItsRowsOnce)
{
    const QString server = test::isolatedServer();
    constexpr int kStudents = 40, kEntries = 40;
    {
        ServerStorage storage(server);
        test::RecordedErrors rec;
        Dictionary dict(rec.errors, storage);
        fillSubject(dict, 5, kStudents, kEntries);
    }
    int created = 0;
    for (const StationRun& run : runTwoStations(server, QStringLiteral("sync"), 5)) {
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        created += run.printed;
    }
    EXPECT_EQ(created, kStudents * kEntries);
    pg::Connection db(server);
    pg::Result r = db.exec("SELECT count(*), count(DISTINCT (\"NRO_LEGAJO\", \"CONTENIDO_PRIORIZADO\")), "
                           "count(DISTINCT \"NRO_REGISTRO\") FROM \"KVSEGUIR\"");
    ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
    EXPECT_EQ(r.integer(0, 0), kStudents * kEntries);
    EXPECT_EQ(r.integer(0, 1), kStudents * kEntries);
    EXPECT_EQ(r.integer(0, 2), kStudents * kEntries);
}

// The server processes that `pid` keeps waiting on a lock.
std::int64_t backendWaitingOn(pg::Connection& admin, int pid)
{
    pg::Result r
        = admin.exec("SELECT pid FROM pg_stat_activity WHERE $1::integer = ANY(pg_blocking_pids(pid))",
            pg::Params().integer(pid));
    return r.ok() && r.rows() == 1 ? r.integer(0, 0) : 0;
}

// A second station locks a row that the synchronisation will delete, waits
// until the synchronisation waits for that row, then asks for the lock the
// synchronisation holds: a deadlock, which the server ends by failing the
// synchronisation's statement. The synchronisation starts again and ends
// with the rows one run makes.
TEST(TwoStations, ASynchronisationEndedByADeadlockIsDoneAgain)
{
    const QString server = test::isolatedServer();
    constexpr std::int32_t kSubject = 9;
    constexpr int kStudents = 10, kEntries = 10;
    ServerStorage storage(server);
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, storage);
    fillSubject(dict, kSubject, kStudents, kEntries);
    ASSERT_TRUE(dict.kvseguir.access.open());
    // A row whose entry is gone: the synchronisation deletes it.
    test::addRecord(dict.kvseguir.access, {{"KVG:NRO_LEGAJO", 1}, {"KVG:COD_MATERIA", kSubject}});
    const std::int64_t orphan = dict.kvseguir.access.position();

    pg::Connection other(server);
    ASSERT_TRUE(other.ok()) << other.errorText().toStdString();
    // This station never looks for deadlocks itself: the synchronisation's does, and fails.
    ASSERT_TRUE(other.exec("SET deadlock_timeout = '60s'").ok());
    ASSERT_TRUE(other.exec("BEGIN").ok());
    ASSERT_TRUE(
        other.exec("SELECT pos FROM \"KVSEGUIR\" WHERE pos = $1 FOR UPDATE", pg::Params().integer(orphan))
            .ok());
    std::atomic<bool> crossed = false;
    std::thread crossing([&] {
        pg::Connection admin(test::testServer());
        for (int i = 0; i < 5000 && !backendWaitingOn(admin, other.backendPid()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        crossed = backendWaitingOn(admin, other.backendPid()) != 0;
        other.exec("SELECT pg_advisory_xact_lock($1, $2)",
            pg::Params()
                .integer(kNamedLocks)
                .integer(lockOfName("content sync " + std::to_string(kSubject))));
        other.exec("COMMIT");
    });
    const SyncResult result = synchroniseContents(dict, subjectRecord(kSubject));
    crossing.join();
    ASSERT_TRUE(crossed) << "the synchronisation never waited for the other station";
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.created, kStudents * kEntries);
    EXPECT_EQ(result.deleted, 1);
    pg::Connection db(server);
    pg::Result r = db.exec("SELECT count(*), count(DISTINCT (\"NRO_LEGAJO\", \"CONTENIDO_PRIORIZADO\")), "
                           "count(*) FILTER (WHERE pos = $1) FROM \"KVSEGUIR\"",
        pg::Params().integer(orphan));
    ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
    EXPECT_EQ(r.integer(0, 0), kStudents * kEntries);
    EXPECT_EQ(r.integer(0, 1), kStudents * kEntries);
    EXPECT_EQ(r.integer(0, 2), 0);
}

// The server process of the connection that holds a lock of this test's
// schema tables and a lock named by a caller: the synchronisation's.
std::int64_t synchronisingBackend(pg::Connection& admin, const QString& schema)
{
    pg::Result r = admin.exec(
        "SELECT DISTINCT l.pid FROM pg_locks l JOIN pg_locks t ON t.pid = l.pid "
        "JOIN pg_class c ON c.oid = t.relation JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE l.locktype = 'advisory' AND l.classid = $1::oid AND l.objsubid = 2 AND n.nspname = $2",
        pg::Params().integer(0x4B564E4C).text(schema.toStdString()));
    return r.ok() && r.rows() == 1 ? r.integer(0, 0) : 0;
}

TEST(TwoStations, AConnectionCutInTheMiddleOfASynchronisationKeepsNothingOfItAndReconnects)
{
    const QString server = test::isolatedServer();
    const QString schema = server.section(QStringLiteral("search_path="), 1).remove(QLatin1Char('\''));
    constexpr int kStudents = 40, kEntries = 60;
    ServerStorage storage(server);
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, storage);
    fillSubject(dict, 8, kStudents, kEntries);
    ASSERT_TRUE(dict.kvseguir.access.open());
    // A row whose entry is gone: the synchronisation deletes it.
    test::addRecord(dict.kvseguir.access, {{"KVG:NRO_LEGAJO", 1}, {"KVG:COD_MATERIA", 8}});

    // A second station cuts the connection once the synchronisation holds its lock.
    std::atomic<bool> done = false;
    std::atomic<bool> cut = false;
    std::thread cutter([&] {
        pg::Connection admin(test::testServer());
        while (!done) {
            if (const std::int64_t pid = synchronisingBackend(admin, schema)) {
                cut = admin.exec("SELECT pg_terminate_backend($1)", pg::Params().integer(pid)).ok();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const SyncResult failed = synchroniseContents(dict, subjectRecord(8));
    done = true;
    cutter.join();
    ASSERT_TRUE(cut) << "the synchronisation ended before its connection could be cut";
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());

    // Nothing of it is kept, and the next run works on a new connection.
    pg::Connection db(server);
    pg::Result r = db.exec("SELECT count(*) FROM \"KVSEGUIR\"");
    ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
    EXPECT_EQ(r.integer(0, 0), 1);
    const SyncResult again = synchroniseContents(dict, subjectRecord(8));
    EXPECT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(again.created, kStudents * kEntries);
    EXPECT_EQ(again.deleted, 1);
    EXPECT_EQ(dict.kvseguir.access.recordCount(), kStudents * kEntries);
}

} // namespace
} // namespace kv::server
