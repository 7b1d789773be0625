#pragma once

// The peer of the benchmarks: plain SQL on a SQLite database holding the
// same rows as our files, one table per file with the same columns (named
// without their prefix, texts as UTF-8) and an index per key over those
// columns. It has no sort values: texts compare as SQLite compares them.

#include "data/access/file_manager.h"

#include <QString>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace kv::bench {

// An open database; any failure ends the run (a peer that failed measures nothing).
class PlainDb {
public:
    explicit PlainDb(const QString& path);
    ~PlainDb();
    PlainDb(const PlainDb&) = delete;
    PlainDb& operator=(const PlainDb&) = delete;

    void exec(const std::string& sql);
    sqlite3* handle() const { return db_; }
    // Rows changed by the last statement.
    int changes() const { return sqlite3_changes(db_); }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalised when it goes.
class PlainStatement {
public:
    PlainStatement(PlainDb& db, const std::string& sql);
    ~PlainStatement();
    PlainStatement(const PlainStatement&) = delete;
    PlainStatement& operator=(const PlainStatement&) = delete;

    sqlite3_stmt* operator->() const { return stmt_; }
    sqlite3_stmt* get() const { return stmt_; }
    // Steps once; SQLITE_ROW or SQLITE_DONE, anything else ends the run.
    int step();
    void reset();

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// "KVG:NRO_LEGAJO" -> NRO_LEGAJO.
std::string plainName(std::string_view label);

// Copies every row of `file` (with its position as the INTEGER PRIMARY KEY
// "pos") into a new table named after the file, then indexes each key's
// columns (NOCASE on texts of case-insensitive keys, none of them UNIQUE).
void copyToPlain(FileManager& file, PlainDb& db);

} // namespace kv::bench
