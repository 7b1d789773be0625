#pragma once

// The history's table in a SQLite record file that keeps one.

#include "data/sqlite/sqlite_db.h"
#include "data/store/history.h"

#include <span>
#include <string>

namespace kv::schema {

// Creates the table and its index when they are not there yet.
std::string createHistorySql();

} // namespace kv::schema

namespace kv::sql {

// Binds the written columns of `entries`, one after another, from parameter
// `first` on (an insert of history::insertSql's).
void bindHistoryEntries(Statement& stmt, std::span<const HistoryEntry> entries, int first = 1);

} // namespace kv::sql
