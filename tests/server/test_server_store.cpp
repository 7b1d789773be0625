// The server's store of one record file, on its own: layout made once and
// checked, rows through key ranges in key order, compare on write, numbering.

#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"
#include "data/key_encoding.h"
#include "data/server/pg_connection.h"
#include "data/server/server_store.h"
#include "data/table_schema.h"
#include "test_server_cluster.h"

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
    ASSERT_TRUE(store->open().ok()) << store->errorText().toStdString();
    EXPECT_TRUE(store->createdHere());
    ServerStorage second(server);
    auto other = second.storeFor(kvseguirFile());
    ASSERT_TRUE(other->open().ok());
    EXPECT_FALSE(other->createdHere());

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
        ASSERT_TRUE(store->open().ok()) << store->errorText().toStdString();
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
    const OpenReport report = store->open();
    ASSERT_TRUE(report.ok()) << store->errorText().toStdString();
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
    EXPECT_FALSE(third.storeFor(def)->open().ok());
}

TEST_F(ServerStoreTest, AnUpdateOfARowAnotherStationChangedIsRefused)
{
    auto mine = storage.storeFor(kvseguirFile());
    ASSERT_TRUE(mine->open().ok());
    ServerStorage second(server);
    auto theirs = second.storeFor(kvseguirFile());
    ASSERT_TRUE(theirs->open().ok());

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
    ASSERT_TRUE(store->open().ok());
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

} // namespace
} // namespace kv::server
