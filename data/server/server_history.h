#pragma once

// The history's table on the server, in the school's schema.

#include "data/server/pg_connection.h"
#include "data/store/history.h"

#include <span>
#include <string>
#include <vector>

namespace kv::server {

// The index of the entries of records added many at once (which keep no
// position), by subject and student and then file. The newest of the
// table's indexes: a table without it has the layout of an earlier version.
inline constexpr const char* kAddedBySubjectIndex = "KVHISTORIA_ADDED_BY_SUBJECT";
// Its place in that earlier layout, with the file first.
inline constexpr const char* kEarlierAddedIndex = "KVHISTORIA_ADDED";

// Creates the table and its indexes when they are not there yet, and takes
// away the index of the earlier layout.
std::vector<std::string> createHistorySql();

// Adds the written columns of `entries`, one after another, to `params` (an
// insert of history::insertSql's).
void addHistoryEntries(pg::Params& params, std::span<const HistoryEntry> entries);

} // namespace kv::server
