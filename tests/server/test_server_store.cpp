// The server's store of one record file, on its own: layout made once and
// checked, opened without waiting on the layout lock once made, rows through
// key ranges in key order, compare on write, numbering, snapshots.

#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"
#include "data/server/pg_connection.h"
#include "data/server/server_history.h"
#include "data/server/server_locks.h"
#include "data/server/server_storage.h"
#include "data/sqlite/table_schema.h"
#include "data/store/history.h"
#include "data/store/key_encoding.h"
#include "data/store/table_names.h"
#include "test_server_cluster.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>

namespace kv::server {
namespace {

class ServerStoreTest : public ::testing::Test {
protected:
    Record row(int student, const char* name)
    {
        Record r(kvseguirFile());
        r.setInteger(KVG::NRO_LEGAJO, student);
        r.setInteger(KVG::COD_MATERIA, 7);
        EXPECT_TRUE(r.setText(KVG::ALUMNO, QString::fromUtf8(name)));
        EXPECT_TRUE(r.setMemo(KVG::APRENDIZAJE_TRABAJO, QStringLiteral("Lee textos breves")));
        return r;
    }

    const QString server = test::isolatedServer();
    ServerStorage storage {server};
};

TEST_F(ServerStoreTest, MakesItsTableOnceAndReadsRowsInKeyOrder)
{
    auto store = storage.storeFor(kvseguirFile());
    ASSERT_TRUE(store->opening().open().ok()) << store->opening().errorText().toStdString();
    EXPECT_TRUE(store->opening().createdHere());
    ServerStorage second(server);
    auto other = second.storeFor(kvseguirFile());
    ASSERT_TRUE(other->opening().open().ok());
    EXPECT_FALSE(other->opening().createdHere());

    for (auto [student, name] : {std::pair {3, "ZAPATA"}, {1, "ACOSTA"}, {2, "MÉNDEZ"}}) {
        Record r = row(student, name);
        std::int64_t pos = 0;
        ASSERT_EQ(store->insertNumbered(KVG::CLAVE_PRIMARIA, r, pos), Status::Ok)
            << store->errorText().toStdString();
    }
    EXPECT_EQ(other->count(), 3);

    Record scratch(kvseguirFile());
    std::vector<int> numbers;
    std::optional<KeyAnchor> anchor;
    // Two rows, then the rest from the anchor; then backwards.
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(other->readKeyRange(KVG::CLAVE_PRIMARIA, {}, Direction::Forward, anchor, 2, scratch,
                      [&](const KeyAnchor& a, const Record& r) {
                          numbers.push_back(r.integer(KVG::NRO_REGISTRO));
                          anchor = a;
                          return true;
                      }),
            Status::Ok);
    }
    ASSERT_EQ(other->readKeyRange(KVG::CLAVE_PRIMARIA, {}, Direction::Backward, anchor, 5, scratch,
                  [&](const KeyAnchor&, const Record& r) {
                      numbers.push_back(r.integer(KVG::NRO_REGISTRO));
                      return true;
                  }),
        Status::Ok);
    EXPECT_EQ(numbers, (std::vector<int> {1, 2, 3, 2, 1}));
}

TEST_F(ServerStoreTest, ATableWithoutAKeyAddedSinceGetsItWhenItsKeysAreRebuilt)
{
    const FileDef& def = kvaprendeFile();
    const KeyDef& added = def.keys[KVAP::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE];
    std::vector<QByteArray> values;
    {
        auto store = storage.storeFor(def);
        ASSERT_TRUE(store->opening().open().ok()) << store->opening().errorText().toStdString();
        for (const char* content : {"Fracciones", "Lectura"}) {
            Record entry(def);
            entry.setInteger(KVAP::COD_MATERIA, 7);
            ASSERT_TRUE(entry.setText(KVAP::CONTENIDO_PRIORIZADO, QString::fromUtf8(content)));
            std::int64_t pos = 0;
            ASSERT_EQ(store->insert(entry, pos), Status::Ok);
            values.push_back(keyValue(entry, added));
        }
        store->close();
    }
    std::sort(values.begin(), values.end());
    // The table as a program made it before that key was added.
    pg::Connection db(server);
    ASSERT_TRUE(
        db.exec("ALTER TABLE " + schema::table(def) + " DROP COLUMN " + schema::keyColumn(added)).ok());
    ASSERT_TRUE(db.exec("UPDATE kvapp_layout SET layout = 0").ok());

    ServerStorage again(server);
    auto store = again.storeFor(def);
    const OpenReport report = store->opening().open();
    ASSERT_TRUE(report.ok()) << store->opening().errorText().toStdString();
    EXPECT_TRUE(report.staleKeys);
    std::vector<QByteArray> got;
    ASSERT_EQ(store->readDistinctKeyValues(KVAP::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE, {},
                  [&](const QByteArray& v) {
                      got.push_back(v);
                      return true;
                  }),
        Status::Ok);
    EXPECT_EQ(got, values);

    // A column missing that is not a key's is still another layout.
    store->close();
    ASSERT_TRUE(db.exec("ALTER TABLE " + schema::table(def) + " DROP COLUMN "
                      + schema::fieldColumn(def.fields[KVAP::DOCENTE]))
                    .ok());
    ASSERT_TRUE(db.exec("UPDATE kvapp_layout SET layout = 0").ok());
    ServerStorage third(server);
    EXPECT_FALSE(third.storeFor(def)->opening().open().ok());
}

// A history table of an earlier layout: without the index of imports'
// entries, or still with the index it replaced (which an earlier version
// makes again). The next opening to write brings it up to date; an opening
// to read leaves it as it is.
TEST_F(ServerStoreTest, AHistoryOfAnEarlierLayoutGetsTheNewestIndexWhenOpenedToWrite)
{
    {
        auto store = storage.storeFor(kvseguirFile());
        ASSERT_TRUE(store->opening().open().ok()) << store->opening().errorText().toStdString();
        store->close();
    }
    pg::Connection db(server);
    // Which of the two indexes are there: the newest, the replaced one.
    const auto indexes = [&] {
        pg::Result r = db.exec("SELECT to_regclass($1) IS NOT NULL, to_regclass($2) IS NOT NULL",
            pg::Params()
                .text(sql::quoted(server::kAddedBySubjectIndex))
                .text(sql::quoted(server::kEarlierAddedIndex)));
        return std::pair(r.ok() && r.value(0, 0) == "t", r.ok() && r.value(0, 1) == "t");
    };
    const std::pair current(true, false);
    ASSERT_EQ(indexes(), current);
    const struct {
        const char* layout;
        std::string change;
    } earlier[] = {
        {"without the newest index", "DROP INDEX " + sql::quoted(server::kAddedBySubjectIndex)},
        {"with the replaced index beside it",
            "CREATE INDEX " + sql::quoted(server::kEarlierAddedIndex) + " ON " + sql::quoted(history::kTable)
                + " (file, subject, student) WHERE pos = 0"},
    };
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.layout);
        ASSERT_TRUE(db.exec(e.change).ok());
        const auto before = indexes();

        ServerStorage reading(server);
        auto reader = reading.storeFor(kvseguirFile());
        reader->opening().setOpenMode(OpenMode::Read);
        ASSERT_TRUE(reader->opening().open().ok());
        EXPECT_EQ(indexes(), before);

        ServerStorage writing(server);
        ASSERT_TRUE(writing.storeFor(kvseguirFile())->opening().open().ok());
        EXPECT_EQ(indexes(), current);
    }
}

TEST_F(ServerStoreTest, AnUpdateOfARowAnotherStationChangedIsRefused)
{
    auto mine = storage.storeFor(kvseguirFile());
    ASSERT_TRUE(mine->opening().open().ok());
    ServerStorage second(server);
    auto theirs = second.storeFor(kvseguirFile());
    ASSERT_TRUE(theirs->opening().open().ok());

    Record r = row(1, "ACOSTA");
    std::int64_t pos = 0;
    ASSERT_EQ(mine->insertNumbered(KVG::CLAVE_PRIMARIA, r, pos), Status::Ok);
    Record asRead(kvseguirFile());
    ASSERT_EQ(mine->readAt(pos, asRead), Status::Ok);
    EXPECT_EQ(asRead, r);

    Record changed = asRead;
    ASSERT_TRUE(changed.setText(KVG::LOGRADO, u"X"));
    ASSERT_EQ(theirs->update(pos, changed, &asRead), Status::Ok) << theirs->errorText().toStdString();

    Record mineNow = asRead;
    ASSERT_TRUE(mineNow.setText(KVG::PENDIENTE, u"X"));
    EXPECT_EQ(mine->update(pos, mineNow, &asRead), Status::Changed);
    ASSERT_EQ(theirs->remove(pos), Status::Ok);
    EXPECT_EQ(mine->update(pos, mineNow, &changed), Status::Changed);
    EXPECT_EQ(mine->remove(pos), Status::NoRecord);
}

TEST_F(ServerStoreTest, ABatchIsAllOrNothingAndARefusedWriteLeavesItUsable)
{
    auto store = storage.storeFor(kvseguirFile());
    ASSERT_TRUE(store->opening().open().ok());
    ASSERT_TRUE(store->beginBatch());
    Record a = row(1, "ACOSTA");
    std::int64_t pos = 0;
    ASSERT_EQ(store->insertNumbered(KVG::CLAVE_PRIMARIA, a, pos), Status::Ok);
    // The same number again: refused by the unique key, the batch goes on.
    EXPECT_EQ(store->insert(a, pos), Status::Duplicate);
    EXPECT_EQ(store->duplicateKey(), KVG::CLAVE_PRIMARIA);
    Record b = row(2, "BENÍTEZ");
    ASSERT_EQ(store->insertNumbered(KVG::CLAVE_PRIMARIA, b, pos), Status::Ok);
    EXPECT_EQ(b.integer(KVG::NRO_REGISTRO), 2);
    store->rollbackBatch();
    EXPECT_EQ(store->count(), 0);

    ASSERT_TRUE(store->beginBatch());
    ASSERT_EQ(store->insertNumbered(KVG::CLAVE_PRIMARIA, a, pos), Status::Ok);
    ASSERT_TRUE(store->commitBatch());
    EXPECT_EQ(store->count(), 1);
}

// What opening finds on the server: a table that is not ours is refused and
// left alone, keys of another sort-value version are rebuilt, and a station
// that may only read opens for reading.
TEST_F(ServerStoreTest, OpeningTellsOurTablesFromOthersAndRebuildsOutdatedKeys)
{
    struct Case {
        const char* what;
        std::vector<std::string> afterMaking; // run once our table holds three rows
        bool onlyReads;
        bool opens;
        bool staleKeys;
    };
    const std::string role = "kv_reader_" + std::to_string(QCoreApplication::applicationPid());
    const Case cases[] = {
        {"a table of something else", {"DROP TABLE \"KVSEGUIR\"", "CREATE TABLE \"KVSEGUIR\" (x integer)"},
            false, false, false},
        {"our table with a column more", {"ALTER TABLE \"KVSEGUIR\" ADD COLUMN extra integer"}, false, false,
            false},
        {"keys of another sort-value version",
            {"UPDATE kvapp_layout SET sort_version = '\\x00'",
                "UPDATE \"KVSEGUIR\" SET \"k_CLAVE_PRIMARIA\" = NULL"},
            false, true, true},
        {"a station that may only read",
            {"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN",
                "DO $$BEGIN EXECUTE format('GRANT USAGE ON SCHEMA %I TO " + role
                    + "', current_schema()); EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO "
                    + role + "', current_schema()); END$$"},
            true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString place = test::isolatedServer();
        {
            ServerStorage maker(place);
            auto store = maker.storeFor(kvseguirFile());
            ASSERT_TRUE(store->opening().open().ok());
            for (int student = 1; student <= 3; ++student) {
                Record r = row(student, "ACOSTA");
                std::int64_t pos = 0;
                ASSERT_EQ(store->insertNumbered(KVG::CLAVE_PRIMARIA, r, pos), Status::Ok);
            }
        }
        pg::Connection admin(place);
        for (const std::string& sql : c.afterMaking) {
            pg::Result r = admin.exec(sql);
            ASSERT_TRUE(r.ok()) << sql << ": " << r.errorText().toStdString();
        }
        const QString station
            = c.onlyReads ? place + QStringLiteral(" user=%1").arg(QString::fromStdString(role)) : place;
        ServerStorage opener(station);
        auto store = opener.storeFor(kvseguirFile());
        const OpenReport report = store->opening().open();
        EXPECT_EQ(report.ok(), c.opens) << store->opening().errorText().toStdString();
        EXPECT_EQ(report.staleKeys, c.staleKeys);
        EXPECT_EQ(report.readOnly, c.onlyReads);
        if (!c.opens) {
            EXPECT_FALSE(store->opening().errorText().isEmpty());
            continue;
        }
        // Every row is in its key again, in order.
        Record scratch(kvseguirFile());
        std::vector<int> numbers;
        ASSERT_EQ(store->readKeyRange(KVG::CLAVE_PRIMARIA, {}, Direction::Forward, std::nullopt, 10, scratch,
                      [&](const KeyAnchor&, const Record& r) {
                          numbers.push_back(r.integer(KVG::NRO_REGISTRO));
                          return true;
                      }),
            Status::Ok);
        EXPECT_EQ(numbers, (std::vector<int> {1, 2, 3}));
    }
    pg::Connection admin(server);
    admin.exec("DROP OWNED BY " + role);
    admin.exec("DROP ROLE IF EXISTS " + role);
}

// Stations opening a file whose table is made and current only look at it:
// they do not wait while another station holds the layout lock. Making a
// table still takes that lock.
TEST_F(ServerStoreTest, OpeningAMadeTableDoesNotWaitOnTheLayoutLock)
{
    ASSERT_TRUE(storage.storeFor(kvseguirFile())->opening().open().ok());
    pg::Connection holder(server);
    ASSERT_TRUE(holder
                    .exec("SELECT pg_advisory_lock($1, $2)",
                        pg::Params().integer(kApplicationLock).integer(kLayoutLock))
                    .ok());
    struct Case {
        const FileDef& def;
        bool opens;
    };
    for (const Case& c : {Case {kvseguirFile(), true}, Case {kvaluapFile(), false}}) {
        SCOPED_TRACE(std::string(c.def.label));
        ServerStorage station(server);
        auto store = station.storeFor(c.def);
        store->opening().setLockWait(std::chrono::milliseconds(300));
        EXPECT_EQ(store->opening().open().ok(), c.opens) << store->opening().errorText().toStdString();
    }
}

// The five files of a station share its connection and so its wait for
// locks: a wait set through one file holds at once, for every file, though
// the connection was made with another; a wait the server refuses fails
// the next operation with the reason instead of going on with the old one.
TEST_F(ServerStoreTest, ALockWaitHoldsAtOnceForTheStationsConnection)
{
    auto tracking = storage.storeFor(kvseguirFile());
    ASSERT_TRUE(tracking->opening().open().ok()) << tracking->opening().errorText().toStdString();

    tracking->opening().setLockWait(std::chrono::milliseconds(300));
    pg::Connection holder(server);
    ASSERT_TRUE(holder
                    .exec("SELECT pg_advisory_lock($1, $2)",
                        pg::Params().integer(kApplicationLock).integer(kLayoutLock))
                    .ok());
    auto students = storage.storeFor(kvaluapFile()); // not made yet: opening takes the layout lock
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(students->opening().open().ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    holder.exec("SELECT pg_advisory_unlock_all()");

    Record scratch(kvseguirFile());
    tracking->opening().setLockWait(std::chrono::milliseconds(3'000'000'000));
    EXPECT_EQ(tracking->readAt(1, scratch), Status::Error);
    EXPECT_TRUE(tracking->errorText().contains(QStringLiteral("wait for locks")))
        << tracking->errorText().toStdString();
    tracking->opening().setLockWait(std::chrono::milliseconds(1000));
    EXPECT_EQ(tracking->readAt(1, scratch), Status::NoRecord) << tracking->errorText().toStdString();
}

// A snapshot sees every file as it was at its first read: a batch another
// station commits meanwhile, in two files, is seen in neither until it ends.
TEST_F(ServerStoreTest, ASnapshotSeesNoneOfWhatOthersCommitUntilItEnds)
{
    ServerStorage writerStorage(server);
    auto writerTracking = writerStorage.storeFor(kvseguirFile());
    auto writerStudents = writerStorage.storeFor(kvaluapFile());
    auto tracking = storage.storeFor(kvseguirFile());
    auto students = storage.storeFor(kvaluapFile());
    for (RecordStore* s : {writerTracking.get(), writerStudents.get(), tracking.get(), students.get()}) {
        ASSERT_TRUE(s->opening().open().ok()) << s->opening().errorText().toStdString();
    }
    int added = 0;
    auto addBoth = [&]() {
        ASSERT_TRUE(writerTracking->beginBatch());
        std::int64_t pos = 0;
        Record r = row(++added, "ACOSTA");
        ASSERT_EQ(writerTracking->insertNumbered(KVG::CLAVE_PRIMARIA, r, pos), Status::Ok);
        Record student(kvaluapFile());
        student.setInteger(KVA::LEGAJO, added);
        ASSERT_EQ(writerStudents->insert(student, pos), Status::Ok);
        ASSERT_TRUE(writerTracking->commitBatch());
    };
    addBoth();

    ASSERT_TRUE(tracking->beginSnapshot());
    ASSERT_TRUE(students->beginSnapshot());
    EXPECT_EQ(tracking->count(), 1);
    addBoth();
    EXPECT_EQ(students->count(), 1);
    EXPECT_EQ(tracking->count(), 1);
    students->rollbackBatch();
    tracking->rollbackBatch();
    EXPECT_EQ(students->count(), 2);
    EXPECT_EQ(tracking->count(), 2);
}

} // namespace
} // namespace kv::server
