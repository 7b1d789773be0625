// kvadmin import into a file on the server: the rows go in many at a time,
// and yet the first refused line is the one told and nothing is kept.

#include "data/access/file_manager.h"
#include "data/csv/csv_import.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "data/sqlite/table_schema.h"
#include "reporting/error_service.h"
#include "test_server_cluster.h"

#include <gtest/gtest.h>

namespace kv::server {
namespace {

QByteArray trackingCsv(int rows)
{
    QByteArray csv = "KVG:NRO_REGISTRO,KVG:NRO_LEGAJO,KVG:ALUMNO\n";
    for (int n = 1; n <= rows; ++n) {
        csv += QByteArray::number(n) + "," + QByteArray::number(n % 40) + ",\"P\xC3\xA9rez, "
            + QByteArray::number(n) + "\"\n";
    }
    return csv;
}

TEST(ServerImport, TheFirstRefusedLineIsToldAndNothingIsKept)
{
    ServerStorage storage(test::isolatedServer());
    ErrorService errors;
    FileManager file(kvseguirFile(), errors, storage.storeFor(kvseguirFile()));

    struct Case {
        const char* what;
        QByteArray tail; // after 2,600 good rows (line 2601 is the last of them)
        const char* error;
    };
    const Case cases[] = {
        {"a number repeated far into the file", "17,1,Otra\n", "line 2602, field KVG:NRO_REGISTRO: Du"},
        {"a repeated number before a bad cell", "17,1,Otra\n9999,x,Mal\n",
            "line 2602, field KVG:NRO_REGISTRO: Du"},
        {"a bad cell before a repeated number", "9999,x,Mal\n17,1,Otra\n",
            "line 2602, field KVG:NRO_LEGAJO: \"x"},
        {"a repeated number before a broken quote", "17,1,Otra\n9999,1,\"Mal\n",
            "line 2602, field KVG:NRO_REGISTRO: Du"},
    };
    for (const Case& c : cases) {
        const auto result = csv::importCsv(file, trackingCsv(2600) + c.tail);
        EXPECT_EQ(
            result.error.value_or("imported").left(static_cast<qsizetype>(std::strlen(c.error))), c.error)
            << c.what;
        EXPECT_EQ(file.recordCount(), 0) << c.what;
    }

    // Rows without a number are numbered on their own, in their place.
    const auto result = csv::importCsv(file, trackingCsv(2500) + "0,1,Sin n\xC3\xBAmero\n");
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.imported, 2501);
    // Positions are not counted on: refused imports used some up.
    Record scratch(kvseguirFile());
    std::vector<int> numbers;
    ASSERT_EQ(file.store()->readRecordOrder(0, 3000, scratch,
                  [&](std::int64_t, const Record& r) {
                      numbers.push_back(r.integer(KVG::NRO_REGISTRO));
                      return true;
                  }),
        Status::Ok);
    ASSERT_EQ(numbers.size(), 2501u);
    numbers.erase(numbers.begin(), numbers.end() - 2);
    EXPECT_EQ(numbers, (std::vector<int> {2500, 2501}));
}

TEST(ServerImport, AConnectionCutByTheServerIsToldAsSuchAndNothingIsKept)
{
    const QString place = test::isolatedServer();
    ServerStorage storage(place);
    ErrorService errors;
    FileManager file(kvseguirFile(), errors, storage.storeFor(kvseguirFile()));
    ASSERT_TRUE(file.open()) << file.lastErrorText().toStdString();
    // The server ends the importing session when the 2,500th row arrives,
    // in the second batch of rows sent at once.
    pg::Connection admin(place);
    ASSERT_TRUE(admin
                    .exec("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF NEW::text LIKE '%CORTE%' THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                          "END IF; RETURN NEW; END $$")
                    .ok());
    ASSERT_TRUE(admin
                    .exec("CREATE TRIGGER cut BEFORE INSERT ON " + schema::table(kvseguirFile())
                        + " FOR EACH ROW EXECUTE FUNCTION cut()")
                    .ok());
    QByteArray csv = trackingCsv(3000);
    csv.replace("\"P\xC3\xA9rez, 2500\"", "CORTE");

    const auto result = csv::importCsv(file, csv);

    ASSERT_TRUE(result.error.has_value());
    EXPECT_TRUE(result.error->startsWith(QStringLiteral("the connection to the server was lost (")))
        << result.error->toStdString();
    EXPECT_FALSE(result.error->startsWith(QStringLiteral("line"))) << result.error->toStdString();
    // Nothing of the rows travels in the message.
    EXPECT_FALSE(result.error->contains(QStringLiteral("CORTE"))) << result.error->toStdString();
    ASSERT_TRUE(admin.exec("DROP TRIGGER cut ON " + schema::table(kvseguirFile())).ok());
    EXPECT_EQ(file.recordCount(), 0);
}

} // namespace
} // namespace kv::server
