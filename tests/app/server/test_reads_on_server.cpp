// A kvadmin command that only reads creates nothing on the school server.

#include "data/server/pg_connection.h"
#include "tests/server/test_server_cluster.h"
#include "tests/support/admin_runner.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Exports of two labels on a fresh server must succeed without creating any table. The output
// starts with a header whose columns share only the first two letters with the label: KVSEGUIR's
// columns begin with KVG, so only KV is checked.
TEST(ReadsOnServer, AnExportOfAnEmptyDatabaseCreatesNoTable)
{
    const QString server = test::isolatedServer();
    for (const char* label : {"KVALUAP", "KVSEGUIR"}) {
        SCOPED_TRACE(label);
        const test::AdminOutcome o = test::runAdmin({}, {"--server", server, "export", label});
        EXPECT_EQ(o.code, 0) << qPrintable(o.err);
        EXPECT_TRUE(o.out.startsWith(QByteArray(label).left(2))) << o.out.constData();
    }
    pg::Connection db(server);
    // Counts the tables in the connection's current schema; any table the exports created would
    // show up here.
    const pg::Result tables = db.exec("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()");
    ASSERT_TRUE(tables.ok()) << tables.errorText().toStdString();
    EXPECT_EQ(tables.integer(0, 0), 0);
}

} // namespace
} // namespace kv
