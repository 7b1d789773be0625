#pragma once

// The history's table as every storage keeps it: its columns, the insert of
// many entries in one statement, and the selection of entries by a filter.
// Statements take numbered parameters written with the storage's own mark
// ('?' in a SQLite file, '$' on a server).

#include "data/store/history.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::history {

using Value = std::variant<std::int64_t, QString>;

// The columns an insert gives, in order (the id is given by the table).
inline constexpr int kWrittenColumns = 18;
std::array<Value, kWrittenColumns> writtenValues(const HistoryEntry& entry);

// Column definitions after the id, for a CREATE TABLE: `integer` and `text`
// are the storage's types.
std::string columnDefinitions(std::string_view integer, std::string_view text);

// The written columns' names, in the order of writtenValues.
std::string columnNames();

// INSERT of `rows` entries at once; `returningIds`: it gives back the ids.
// Its parameters are numbered from `firstParameter`, so that it can follow
// another statement's in one request; `verb` is what it starts with.
std::string insertSql(int rows, char mark, bool returningIds = false, std::size_t firstParameter = 1,
    std::string_view verb = "INSERT");
// The entries with the ids an insert gave back. The table numbers the rows
// of one insert in their order, whatever order the ids come back in.
std::vector<HistoryEntry> withIds(std::span<const HistoryEntry> entries, std::vector<std::int64_t> ids);

// The selection of a filter (of one file's entries when `file` is given),
// and its values in the order of the parameters. Every column, the id
// first, in the order entryFromColumns reads them.
struct Query {
    std::string sql;
    std::vector<Value> values;
};
Query select(const HistoryFilter& filter, const QString& file, char mark);

// DELETE of the entries before a local date (?1 / $1); the same with a file.
std::string pruneSql(char mark, bool ofOneFile);

// An entry from the columns of a selected row, as texts.
HistoryEntry entryFromColumns(const std::function<std::string_view(int column)>& column);

} // namespace kv::history
