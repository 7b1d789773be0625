// kvadmin copy between a folder and the school server: the copy reads back
// exactly as the source in every order, a copy taken off the server while a
// station writes holds each of its batches whole, a target with records is
// replaced only when asked, and a copy that fails half way leaves the target
// as it was.

#include "app/admin/demo_school.h"
#include "data/access/dictionary.h"
#include "data/access/key_reader.h"
#include "data/backup/data_copy.h"
#include "data/files/all_files.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "tests/server/test_server_cluster.h"
#include "tests/support/admin_runner.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace kv {
namespace {

// A place of the five files: a folder, or a connection string.
struct Place {
    QString folder;
    QString server;
};

test::AdminOutcome admin(const Place& at, QStringList args)
{
    if (!at.server.isEmpty()) {
        args.prepend(at.server);
        args.prepend(QStringLiteral("--server"));
    }
    return test::runAdmin(at.folder, args);
}

test::AdminOutcome copy(const QString& from, const QString& to, bool replace = false)
{
    QStringList args {QStringLiteral("copy"), QStringLiteral("--from"), from, QStringLiteral("--to"), to};
    if (replace) {
        args << QStringLiteral("--replace");
    }
    return test::runAdmin({}, args);
}

QString labelOf(const FileDef& def)
{
    return QString::fromLatin1(def.label.data(), qsizetype(def.label.size()));
}

// The five files exported in record order, one after the other.
QByteArray exportAll(const Place& at)
{
    QByteArray all;
    for (const FileDef* def : allFiles()) {
        const test::AdminOutcome o = admin(at, {QStringLiteral("export"), labelOf(*def)});
        EXPECT_EQ(o.code, 0) << o.err.toStdString();
        all += o.out;
    }
    return all;
}

Place demoFolder(const QString& path)
{
    QDir().mkpath(path);
    QString error;
    EXPECT_TRUE(admin::createDemoSchool(path, nullptr, &error)) << error.toStdString();
    return {path, {}};
}

// A school of one subject, unlike the demo: what a target held before.
void smallSchool(const Place& at, const QString& scratch)
{
    const QString csv = QDir(scratch).filePath(QStringLiteral("materia.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("KVM:NRO_REGISTRO,KVM:MATERIA\n7,Lengua\n");
    f.close();
    const test::AdminOutcome o = admin(at, {QStringLiteral("import"), QStringLiteral("KVMATERIAS"), csv});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
}

TEST(CopyCommand, FolderToServerAndBackExportsByteForByteInEveryOrder)
{
    test::TempFolder root;
    const Place folder = demoFolder(root.file(QStringLiteral("escuela")));
    const Place server {{}, test::isolatedServer()};
    const Place back {root.file(QStringLiteral("vuelta")), {}}; // made by the copy

    const test::AdminOutcome there = copy(folder.folder, server.server);
    ASSERT_EQ(there.code, 0) << there.err.toStdString();
    EXPECT_TRUE(there.outText().startsWith(QStringLiteral("Copied "))) << there.outText().toStdString();
    const test::AdminOutcome home = copy(server.server, back.folder);
    ASSERT_EQ(home.code, 0) << home.err.toStdString();
    EXPECT_EQ(QDir(back.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5)
        << "the five files and nothing else";

    for (const FileDef* def : allFiles()) {
        QStringList orders {QString()};
        for (const KeyDef& key : def->keys) {
            orders << QString::fromLatin1(key.label.data(), qsizetype(key.label.size()));
        }
        for (const QString& key : orders) {
            SCOPED_TRACE((labelOf(*def) + QLatin1Char(' ') + key).toStdString());
            QStringList args {QStringLiteral("export"), labelOf(*def)};
            if (!key.isEmpty()) {
                args << QStringLiteral("--key") << key;
            }
            const QByteArray original = admin(folder, args).out;
            if (key.isEmpty()) { // a key may leave records out
                EXPECT_GT(original.count('\n'), 1) << "the demo school has records in every file";
            }
            EXPECT_EQ(admin(server, args).out, original);
            EXPECT_EQ(admin(back, args).out, original);
        }
    }
}

// While the copy reads the school off the server, a station adds a subject
// and a tracking row of it in one batch. The copy is held up on KVALUAP
// (another connection locks it) after it read KVMATERIAS and before it
// reads KVSEGUIR, and the station's batch is committed meanwhile: the copy
// holds the school as it was when it began reading, without either row.
TEST(CopyCommand, ACopyFromTheServerIsTheSchoolAsItWasWhenItBeganReading)
{
    test::TempFolder root;
    const Place demo = demoFolder(root.file(QStringLiteral("escuela")));
    const Place server {{}, test::isolatedServer()};
    ASSERT_EQ(copy(demo.folder, server.server).code, 0);

    pg::Connection holder(server.server);
    ASSERT_TRUE(holder.exec("BEGIN").ok());
    ASSERT_TRUE(holder.exec("LOCK TABLE \"KVALUAP\" IN ACCESS EXCLUSIVE MODE").ok());
    const Place copied {root.file(QStringLiteral("copia")), {}};
    test::AdminOutcome o {};
    std::thread copying([&] { o = copy(server.server, copied.folder); });
    pg::Connection watcher(server.server);
    bool held = false;
    for (int i = 0; i < 5000 && !held; ++i) {
        pg::Result r = watcher.exec(
            "SELECT count(*) FROM pg_stat_activity WHERE $1::integer = ANY(pg_blocking_pids(pid))",
            pg::Params().integer(holder.backendPid()));
        held = r.ok() && r.integer(0, 0) > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        server::ServerStorage storage(server.server);
        test::RecordedErrors rec;
        Dictionary station(rec.errors, storage);
        ASSERT_TRUE(station.kvmaterias.access.beginBatch());
        ASSERT_TRUE(station.kvseguir.access.beginBatch());
        test::addRecord(station.kvmaterias.access, {{"KVM:MATERIA", "MATERIA NUEVA"}});
        test::addRecord(station.kvseguir.access, {{"KVG:NRO_LEGAJO", 900000}});
        EXPECT_TRUE(station.kvseguir.access.endBatch());
        EXPECT_TRUE(station.kvmaterias.access.endBatch());
    }
    holder.exec("COMMIT");
    copying.join();
    ASSERT_TRUE(held) << "the copy never waited for KVALUAP";
    ASSERT_EQ(o.code, 0) << o.err.toStdString();

    test::RecordedErrors rec;
    Dictionary dict(rec.errors, copied.folder);
    auto countOf = [](FileManager& file, const std::function<bool(const Record&)>& theirs) {
        int n = 0;
        RecordOrderReader(file).forEach([&](std::int64_t, const Record& r) {
            n += theirs(r) ? 1 : 0;
            return true;
        });
        return n;
    };
    EXPECT_EQ(countOf(dict.kvmaterias.access,
                  [](const Record& r) { return r.text(KVM::MATERIA) == QStringLiteral("MATERIA NUEVA"); }),
        0);
    EXPECT_EQ(
        countOf(dict.kvseguir.access, [](const Record& r) { return r.integer(KVG::NRO_LEGAJO) == 900000; }),
        0);
}

TEST(CopyCommand, ATargetWithRecordsIsReplacedOnlyWithReplace)
{
    test::TempFolder root;
    const Place source = demoFolder(root.file(QStringLiteral("escuela")));
    const QByteArray sourceExport = exportAll(source);
    struct Case {
        const char* name;
        Place target;
    };
    const Case cases[] = {
        {"server", {{}, test::isolatedServer()}},
        {"folder", {root.file(QStringLiteral("otra")), {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.target.folder.isEmpty()) {
            QDir().mkpath(c.target.folder);
        }
        smallSchool(c.target, root.path());
        const QByteArray before = exportAll(c.target);
        const QString to = c.target.server.isEmpty() ? c.target.folder : c.target.server;

        const test::AdminOutcome refused = copy(source.folder, to);
        EXPECT_EQ(refused.code, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("KVMaterias.TPS already holds 1 record")))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("--replace"))) << refused.err.toStdString();
        EXPECT_EQ(exportAll(c.target), before);

        const test::AdminOutcome replaced = copy(source.folder, to, true);
        ASSERT_EQ(replaced.code, 0) << replaced.err.toStdString();
        EXPECT_EQ(exportAll(c.target), sourceExport);
    }
    // The demo, too, is only made where there are no records.
    const test::AdminOutcome demo = admin(cases[0].target, {QStringLiteral("demo")});
    EXPECT_EQ(demo.code, 1);
    EXPECT_TRUE(demo.err.contains(QStringLiteral("already holds"))) << demo.err.toStdString();
}

TEST(CopyCommand, ACopyIntoTheServerThatFailsHalfWayLeavesItAsItWas)
{
    test::TempFolder root;
    const Place source = demoFolder(root.file(QStringLiteral("escuela")));
    const Place target {{}, test::isolatedServer()};
    smallSchool(target, root.path());
    const QByteArray before = exportAll(target);
    // The last of the five tables refuses rows: the other four were written
    // (and the old rows deleted) in the same transaction by then.
    // A write makes the table (a read makes nothing): an import of no rows.
    const QString noRows = QDir(root.path()).filePath(QStringLiteral("seguir.csv"));
    QFile header(noRows);
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    header.write("KVG:NRO_REGISTRO,KVG:NRO_LEGAJO\n");
    header.close();
    const test::AdminOutcome made
        = admin(target, {QStringLiteral("import"), QStringLiteral("KVSEGUIR"), noRows});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    pg::Connection db(target.server);
    ASSERT_TRUE(db.exec("CREATE FUNCTION refuse_rows() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$BEGIN RAISE EXCEPTION 'rows refused by the test'; END$$")
                    .ok());
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"KVSEGUIR\" FOR EACH ROW EXECUTE FUNCTION "
                        "refuse_rows()")
                    .ok());

    const test::AdminOutcome failed = copy(source.folder, target.server, true);
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("rows refused by the test"))) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("nothing was copied"))) << failed.err.toStdString();
    EXPECT_EQ(exportAll(target), before);
}

qint64 folderSize(const QString& folder)
{
    qint64 size = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        size += f.size();
    }
    return size;
}

// The disk fills while the five files are built (half the school's size),
// or while they are put in place (one and a half: the building is done).
TEST(CopyCommand, ACopyIntoAFolderThatFailsHalfWayLeavesItAsItWas)
{
    test::TempFolder root;
    const Place server {{}, test::isolatedServer()};
    const Place demo = demoFolder(root.file(QStringLiteral("escuela")));
    ASSERT_EQ(copy(demo.folder, server.server).code, 0);
    const qint64 schoolSize = folderSize(demo.folder);

    struct Case {
        const char* name;
        qint64 freeSpace;
        bool targetHeldASchool;
    };
    const Case cases[] = {
        {"while building, over a school", schoolSize / 2, true},
        {"while putting in place, over a school", schoolSize * 3 / 2, true},
        {"while building, into a new folder", schoolSize / 2, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Place target {root.file(QStringLiteral("destino%1").arg(++n)), {}};
        QByteArray before;
        if (c.targetHeldASchool) {
            QDir().mkpath(target.folder);
            smallSchool(target, root.path());
            before = exportAll(target);
        }
        test::AdminOutcome failed {};
        int refusals = 0;
        {
            test::FullDisk disk(c.freeSpace);
            failed = copy(server.server, target.folder, true);
            refusals = disk.refusals();
        }
        EXPECT_GT(refusals, 0) << "the disk ran full";
        EXPECT_EQ(failed.code, 1) << failed.outText().toStdString();
        if (c.targetHeldASchool) {
            EXPECT_EQ(exportAll(target), before);
            EXPECT_EQ(QDir(target.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList {QStringLiteral("KVMaterias.TPS")})
                << "no working folder left behind";
        } else {
            EXPECT_FALSE(QFileInfo::exists(target.folder));
        }
    }
}

TEST(CopyCommand, AMissingDatabaseIsAFileThatCannotBeOpenedWithTheServersReason)
{
    const Place missing {{}, test::testServer() + QStringLiteral(" dbname=nosuchschool")};
    const test::AdminOutcome o = admin(missing, {QStringLiteral("export"), QStringLiteral("KVALUAP")});
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("kvadmin: File Access Error: File KVAluAP.TPS could not be "
                                                "opened.")))
        << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("database \"nosuchschool\" does not exist")))
        << o.err.toStdString();
}

} // namespace
} // namespace kv
