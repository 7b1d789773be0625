// The client layer against a real server: values only as parameters, byte
// strings intact, failures as texts, transactions that roll back by default.

#include "data/server/pg_connection.h"
#include "test_server_cluster.h"

#include <gtest/gtest.h>

namespace kv::pg {
namespace {

class ServerConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test::testServer().isEmpty()) << "the test cluster did not start";
        ASSERT_TRUE(db.ok()) << db.errorText().toStdString();
        ASSERT_TRUE(db.exec("CREATE TEMP TABLE t (id integer, name text, sort bytea)").ok());
    }
    Connection db {test::testServer()};
};

TEST_F(ServerConnection, ValuesTravelAsParametersAndComeBackIntact)
{
    // A quote, a backslash and a statement separator stay data; a byte
    // string keeps its zero and high bytes.
    const std::string name = "O'Higgins\\; DROP TABLE t; -- Ñandú";
    const QByteArray sort("\x00\x01\xff\x80z", 5);
    ASSERT_TRUE(
        db.exec("INSERT INTO t VALUES ($1, $2, $3)", Params().integer(7).text(name).bytes(sort)).ok());
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES ($1, $2, $3)", Params().integer(8).null().null()).ok());

    Result r = db.exec("SELECT id, name, sort FROM t ORDER BY id");
    ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.integer(0, 0), 7);
    EXPECT_EQ(r.value(0, 1), name);
    EXPECT_EQ(r.bytes(0, 2), sort);
    EXPECT_TRUE(r.isNull(1, 1));
    EXPECT_TRUE(r.isNull(1, 2));
}

TEST_F(ServerConnection, ByteStringsCompareByteByByte)
{
    // The key order rests on this: bytea orders as an unsigned memcmp, a
    // shorter prefix first.
    for (const char* hex : {"\\x80", "\\x7f", "\\x7fff", "\\x00", "\\x"}) {
        ASSERT_TRUE(db.exec("INSERT INTO t (sort) VALUES ($1::text::bytea)", Params().text(hex)).ok());
    }
    Result r = db.exec("SELECT encode(sort, 'hex') FROM t ORDER BY sort");
    ASSERT_TRUE(r.ok());
    std::vector<std::string> order;
    for (int i = 0; i < r.rows(); ++i) {
        order.emplace_back(r.value(i, 0));
    }
    EXPECT_EQ(order, (std::vector<std::string> {"", "00", "7f", "7fff", "80"}));
}

TEST_F(ServerConnection, AnUncommittedTransactionLeavesNothing)
{
    {
        Transaction tx(db);
        ASSERT_TRUE(tx.started().ok());
        ASSERT_TRUE(db.exec("INSERT INTO t (id) VALUES (1)").ok());
    }
    {
        Transaction tx(db);
        ASSERT_TRUE(db.exec("INSERT INTO t (id) VALUES (2)").ok());
        ASSERT_TRUE(tx.commit().ok());
    }
    Result r = db.exec("SELECT id FROM t");
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(r.integer(0, 0), 2);
}

TEST_F(ServerConnection, FailuresComeBackAsTextsWithTheirState)
{
    Result missing = db.exec("SELECT * FROM no_such_table");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.sqlState(), kUndefinedTable);
    EXPECT_TRUE(missing.errorText().contains("no_such_table"));

    // A connection the server ends: every later statement fails with a
    // reason, nothing crashes.
    Connection admin(test::testServer());
    ASSERT_TRUE(admin.exec("SELECT pg_terminate_backend($1)", Params().integer(db.backendPid())).ok());
    Result after = db.exec("SELECT 1");
    EXPECT_FALSE(after.ok());
    EXPECT_FALSE(after.errorText().isEmpty());
    EXPECT_FALSE(db.exec("SELECT 1").ok());
}

// A statement prepared once runs again with other values; one refused
// inside a failed transaction is prepared when it is next asked for; after
// the connection is made again (a new server session holds none) it is
// prepared anew.
TEST_F(ServerConnection, PreparedStatementsFollowTheirSession)
{
    const std::string insert = "INSERT INTO t (id, name) VALUES ($1, $2)";
    const std::string count = "SELECT count(*) FROM t WHERE id = $1";
    ASSERT_TRUE(db.execPrepared(insert, Params().integer(1).text("uno")).ok());
    ASSERT_TRUE(db.execPrepared(insert, Params().integer(2).text("dos")).ok());
    {
        Transaction tx(db);
        ASSERT_FALSE(db.exec("SELECT * FROM no_such_table").ok());
        EXPECT_FALSE(db.execPrepared(count, Params().integer(1)).ok());
    }
    Result one = db.execPrepared(count, Params().integer(1));
    ASSERT_TRUE(one.ok()) << one.errorText().toStdString();
    EXPECT_EQ(one.integer(0, 0), 1);

    Connection admin(test::testServer());
    ASSERT_TRUE(admin.exec("SELECT pg_terminate_backend($1)", Params().integer(db.backendPid())).ok());
    EXPECT_FALSE(db.execPrepared(count, Params().integer(1)).ok());
    ASSERT_TRUE(db.reset());
    ASSERT_TRUE(db.exec("CREATE TEMP TABLE t (id integer, name text, sort bytea)").ok());
    ASSERT_TRUE(db.execPrepared(insert, Params().integer(3).text("tres")).ok());
    Result three = db.execPrepared(count, Params().integer(3));
    ASSERT_TRUE(three.ok()) << three.errorText().toStdString();
    EXPECT_EQ(three.integer(0, 0), 1);
}

TEST(ServerUnreachable, ConnectingGivesTheLibrarysReason)
{
    struct Case {
        const char* conninfo;
        const char* reasonContains;
    };
    const QString cluster = test::testServer();
    const QString wrongDatabase = QString(cluster).replace("dbname=kvapp", "dbname=no_such_school");
    const Case cases[] = {
        {"host=/nonexistent/socket port=5432 dbname=kvapp", "No such file"},
        {"postgresql://", nullptr}, // whatever the defaults find, it must not crash
        {"this is not a connection string", "missing \"=\""},
    };
    for (const Case& c : cases) {
        Connection db {QString::fromUtf8(c.conninfo)};
        if (c.reasonContains) {
            EXPECT_FALSE(db.ok()) << c.conninfo;
            EXPECT_TRUE(db.errorText().contains(QString::fromUtf8(c.reasonContains)))
                << c.conninfo << ": " << db.errorText().toStdString();
            EXPECT_FALSE(db.exec("SELECT 1").ok());
        }
    }
    Connection db {wrongDatabase};
    EXPECT_FALSE(db.ok());
    EXPECT_TRUE(db.errorText().contains("no_such_school")) << db.errorText().toStdString();
}

// A copy of a statement's values stands on its own: the original gone (a
// temporary, as in `const Params p = Params().text(…)`), its values stay.
TEST(ServerParams, ACopyKeepsItsValuesWhenTheOriginalIsGone)
{
    const auto made = [] { return pg::Params().text("KVSEGUIR").null().bytes(QByteArray("\0x", 2)); };
    const pg::Params copy = made();
    pg::Params assigned;
    assigned = made();
    for (const pg::Params* p : {&copy, static_cast<const pg::Params*>(&assigned)}) {
        ASSERT_EQ(p->count(), 3);
        EXPECT_EQ(std::string(p->values()[0], static_cast<std::size_t>(p->lengths()[0])), "KVSEGUIR");
        EXPECT_EQ(p->values()[1], nullptr);
        EXPECT_EQ(
            std::string(p->values()[2], static_cast<std::size_t>(p->lengths()[2])), std::string("\0x", 2));
        EXPECT_EQ(p->formats()[2], 1);
    }
}

} // namespace
} // namespace kv::pg
