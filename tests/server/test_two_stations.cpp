// Two stations at the same moment, as two programs with their own
// connections: nothing numbered twice, nothing lost.

#include "data/server/pg_connection.h"
#include "test_server_cluster.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace kv::server {
namespace {

TEST(TwoStations, NumberingUnderConcurrentInsertsGivesEveryRowItsOwnNumber)
{
    const QString server = test::isolatedServer();
    pg::Connection db(server);
    ASSERT_TRUE(db.ok()) << db.errorText().toStdString();

    constexpr int kEach = 10000;
    QProcess stations[2];
    for (QProcess& p : stations) {
        p.start(QStringLiteral(KV_TEST_STATION), {server, QString::number(kEach)});
    }
    for (QProcess& p : stations) {
        ASSERT_TRUE(p.waitForFinished(240'000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.readAllStandardOutput().trimmed().toInt(), kEach);
    }
    pg::Result r = db.exec("SELECT count(*), count(DISTINCT \"NRO_REGISTRO\"), min(\"NRO_REGISTRO\"), "
                           "max(\"NRO_REGISTRO\") FROM \"KVSEGUIR\"");
    ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
    EXPECT_EQ(r.integer(0, 0), 2 * kEach);
    EXPECT_EQ(r.integer(0, 1), 2 * kEach);
    EXPECT_EQ(r.integer(0, 2), 1);
    EXPECT_EQ(r.integer(0, 3), 2 * kEach);
}

} // namespace
} // namespace kv::server
