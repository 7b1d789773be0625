// Many records added at once on the server: the same rows as one insert at
// a time, in record order, and a refusal that names the record and keeps
// nothing of the call.

#include "data/files/kvlibreta.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "test_server_cluster.h"

#include <gtest/gtest.h>

namespace kv::server {
namespace {

// Builds a tracking row whose fields vary with the number: student file 100 + number % 7 (9 gives
// 102, 2 gives 102, 5 gives 105), LOGRADO "X" only for odd numbers and empty for even ones. The
// EXPECT_TRUE calls fail the test if a text is refused by its field.
Record tracking(int number, const QString& student, const QString& observation)
{
    Record r(kvseguirFile());
    r.setInteger(KVG::NRO_REGISTRO, number);
    r.setInteger(KVG::NRO_LEGAJO, 100 + number % 7);
    r.setInteger(KVG::COD_MATERIA, 3);
    EXPECT_TRUE(r.setText(KVG::ALUMNO, student));
    EXPECT_TRUE(r.setText(KVG::LOGRADO, number % 2 ? QStringLiteral("X") : QString()));
    EXPECT_TRUE(r.setMemo(KVG::APRENDIZAJE_TRABAJO, observation));
    return r;
}

// Builds a report row. ETAPA1 is number * 125 - 300, so 1 gives -175, 2 gives -50 and 3 gives 75.
// FECHA1 is set only for odd numbers, with the day equal to the number, so report(2) keeps an
// empty date.
Record report(int number)
{
    Record r(kvlibretaFile());
    r.setInteger(KVL::NRO_REGISTRO, number);
    r.setInteger(KVL::NRO_LEGAJO, 40 + number);
    EXPECT_TRUE(r.setDecimal(KVL::ETAPA1, number * 125 - 300)); // negatives and cents
    if (number % 2) {
        r.setDate(KVL::FECHA1, Date {number, 3, 2026});
    }
    EXPECT_TRUE(r.setText(KVL::ALUMNO, QStringLiteral("ÑANDÚ %1").arg(number)));
    return r;
}

// Two storages, each on a fresh schema of its own, so the bulk path and the one-at-a-time path
// write into stores that never see each other's rows and can be compared afterwards.
class ServerBulkInsertTest : public ::testing::Test {
protected:
    // Opens the store for def. The check is non-fatal, so the caller still gets the store back and
    // later checks show what went wrong.
    std::unique_ptr<RecordStore> openStore(ServerStorage& storage, const FileDef& def)
    {
        auto store = storage.storeFor(def);
        EXPECT_TRUE(store->opening().open().ok()) << store->opening().errorText().toStdString();
        return store;
    }

    // Reads at most 1000 records in record order, from position 0 on. This is far more than any
    // test here stores. The callback returns true to keep reading.
    static std::vector<Record> stored(RecordStore& store, const FileDef& def)
    {
        std::vector<Record> rows;
        Record scratch(def);
        EXPECT_EQ(store.readRecordOrder(0, 1000, scratch,
                      [&](std::int64_t, const Record& r) {
                          rows.push_back(r);
                          return true;
                      }),
            Status::Ok);
        return rows;
    }

    ServerStorage bulk {test::isolatedServer()};
    ServerStorage oneByOne {test::isolatedServer()};
};

TEST_F(ServerBulkInsertTest, StoresTheSameRowsAsOneInsertAtATimeInRecordOrder)
{
    // Texts that COPY would misread unless escaped, decimals, empty dates.
    const std::vector<Record> trackingRows {
        tracking(9, QStringLiteral("ZAPATA"), QStringLiteral("\ttab first, back\\slash \\N, last\\")),
        tracking(2, QStringLiteral("MÉNDEZ"), QStringLiteral("line one\nline two\r\n")),
        tracking(5, QStringLiteral("ACOSTA"), QString()),
    };
    const std::vector<Record> reportRows {report(1), report(2), report(3)};
    // Each pair is a file definition and its rows. Both files go through the same
    // bulk-against-one-by-one comparison.
    for (const auto& [def, rows] :
        {std::pair {&kvseguirFile(), &trackingRows}, {&kvlibretaFile(), &reportRows}}) {
        auto fast = openStore(bulk, *def);
        auto loop = openStore(oneByOne, *def);
        int failed = 0;
        // The same rows go through the store's own bulk load on one storage and through
        // RowByRowLoad on the other.
        ASSERT_EQ(fast->bulkLoad().insertMany(*rows, failed), Status::Ok)
            << fast->bulkLoad().errorText().toStdString();
        ASSERT_EQ(RowByRowLoad(*loop).insertMany(*rows, failed), Status::Ok);
        // Record order keeps the order of the call (9, 2, 5), not the order of the numbers.
        EXPECT_EQ(stored(*fast, *def), *rows) << def->label;
        EXPECT_EQ(stored(*fast, *def), stored(*loop, *def));
    }

    // Key order comes from the sort values sent along with the rows.
    auto fast = openStore(bulk, kvseguirFile());
    Record scratch(kvseguirFile());
    std::vector<int> numbers;
    // Reads the primary key forward from the empty start, at most 10 rows. Rows sent as 9, 2, 5
    // come back as 2, 5, 9.
    ASSERT_EQ(fast->readKeyRange(KVG::CLAVE_PRIMARIA, {}, Direction::Forward, std::nullopt, 10, scratch,
                  [&](const KeyAnchor&, const Record& r) {
                      numbers.push_back(r.integer(KVG::NRO_REGISTRO));
                      return true;
                  }),
        Status::Ok);
    EXPECT_EQ(numbers, (std::vector<int> {2, 5, 9}));
}

TEST_F(ServerBulkInsertTest, ARefusalNamesTheRecordAndKeepsNothingOfTheCall)
{
    // refused is the zero-based place of the record the call refuses. In {10, 11, 5, 12, 5}, the
    // first 5 (place 2) is already stored. In {30, 31, 30, 5}, place 2 repeats 30 and place 3
    // repeats a stored 5, and the earlier place 2 is expected.
    struct Case {
        const char* what;
        std::vector<int> numbers;
        int refused;
    };
    const Case cases[] = {
        {"a number already stored", {10, 11, 5, 12, 5}, 2},
        {"a number twice in the call", {20, 21, 22, 21}, 3},
        {"both: the earlier record is named", {30, 31, 30, 5}, 2},
    };
    // The same cases run against both loads, so the bulk load must refuse exactly as the
    // one-at-a-time load does.
    for (ServerStorage* storage : {&bulk, &oneByOne}) {
        auto store = openStore(*storage, kvseguirFile());
        RowByRowLoad oneAtATime(*store);
        BulkLoad& load = storage == &bulk ? store->bulkLoad() : oneAtATime;
        // Starting at -1 shows whether the refusal wrote the failed place at all.
        int failed = -1;
        // Number 5 is stored first, so every case that contains 5 hits an already stored number.
        const std::vector<Record> first {tracking(5, QStringLiteral("ACOSTA"), {})};
        ASSERT_EQ(load.insertMany(first, failed), Status::Ok);

        for (const Case& c : cases) {
            std::vector<Record> rows;
            for (int n : c.numbers) {
                rows.push_back(tracking(n, QStringLiteral("PÉREZ"), {}));
            }
            // Inside a batch: the refusal leaves it usable and the rows before
            // the refused one are gone too.
            ASSERT_TRUE(store->beginBatch());
            const Status s = load.insertMany(rows, failed);
            EXPECT_EQ(s, Status::Duplicate) << c.what;
            EXPECT_EQ(failed, c.refused) << c.what;
            EXPECT_EQ(load.duplicateKey(), KVG::CLAVE_PRIMARIA) << c.what;
            std::int64_t pos = 0;
            // Row 40 is inserted in the same batch after the refusal. A count of 2 after commit
            // means only 5 and 40 are there, and no row of the refused call survived.
            EXPECT_EQ(store->insert(tracking(40, QStringLiteral("RUIZ"), {}), pos), Status::Ok) << c.what;
            ASSERT_TRUE(store->commitBatch()) << store->errorText().toStdString();
            EXPECT_EQ(store->count(), 2) << c.what;
            // Removing 40 puts the store back to its single row, so the next case starts the same
            // way and can insert 40 again.
            ASSERT_EQ(store->remove(pos), Status::Ok);
        }
        // Outside a batch the call is all or nothing by itself.
        const std::vector<Record> again {tracking(50, QStringLiteral("SOSA"), {}), first[0]};
        // 50 comes first and 5 is refused at place 1. The count staying at 1 shows that 50 was not
        // kept either.
        EXPECT_EQ(load.insertMany(again, failed), Status::Duplicate);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(store->count(), 1);
    }
}

} // namespace
} // namespace kv::server
