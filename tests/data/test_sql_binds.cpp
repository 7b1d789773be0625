// A value that cannot be bound fails the statement with a text saying so;
// the statement never runs with the value missing.

#include "data/sqlite/sqlite_db.h"

#include <functional>
#include <gtest/gtest.h>

namespace kv::sql {
namespace {

Database memoryDatabase()
{
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    Database db(raw);
    db.exec("CREATE TABLE t(a)");
    // Values longer than 8 bytes are refused by the bind (SQLITE_TOOBIG).
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, 8);
    return db;
}

std::int64_t rows(Database& db)
{
    Statement* count = db.cached("SELECT count(*) FROM t");
    StatementUse use(*count);
    use->step();
    return use->columnInt(0);
}

struct RefusedBind {
    const char* name;
    std::function<void(Statement&)> bind;
};

TEST(SqlBinds, ARefusedValueFailsTheStatementWithATextAndWritesNothing)
{
    const QByteArray longBytes(20, 'x');
    const RefusedBind cases[] = {
        {"text too long", [](Statement& s) { s.bindText(1, std::string(20, 'x')); }},
        {"blob too long", [&](Statement& s) { s.bindBlob(1, longBytes); }},
        {"blob in place too long", [&](Statement& s) { s.bindBlobInPlace(1, longBytes); }},
        {"no such parameter", [](Statement& s) { s.bindInt(2, 7); }},
    };
    for (const RefusedBind& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = memoryDatabase();
        Statement* insert = db.cached("INSERT INTO t(a) VALUES(?)");
        ASSERT_NE(insert, nullptr);
        {
            StatementUse use(*insert);
            c.bind(*use);
            const int rc = use->step();
            EXPECT_NE(rc, SQLITE_DONE);
            EXPECT_TRUE(db.errorText().contains(QStringLiteral("could not be bound")))
                << db.errorText().toStdString();
        }
        EXPECT_EQ(rows(db), 0);

        // Reset, the statement takes good values again.
        StatementUse again(*insert);
        again->bindInt(1, 5);
        EXPECT_EQ(again->step(), SQLITE_DONE);
        EXPECT_FALSE(db.errorText().contains(QStringLiteral("could not be bound")));
    }
}

} // namespace
} // namespace kv::sql
