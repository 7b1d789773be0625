/*
 * Runs an SQL script on a record file through a fresh connection of its own, reporting failures as
 * test failures and returning the connection's total row changes.
 */
#include "tests/support/other_program.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kv::test {

int execSql(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // A failed open can still hand back a handle, needed for the message and closed after it.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return 0;
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    const int changed = sqlite3_total_changes(db);
    sqlite3_close(db);
    return changed;
}

} // namespace kv::test
