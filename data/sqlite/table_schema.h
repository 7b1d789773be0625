#pragma once

// The SQLite layout of a record file, generated from its table: one table
// named after the file label; an INTEGER PRIMARY KEY "pos" giving record
// order (never reused, kept by VACUUM); one column per field (texts as UTF-8
// without padding, integers, decimals as numbers, dates as YYYY-MM-DD or
// NULL) and per memo. Each key has a table of its own beside it, named after
// the file and the key: one row (sort, pos) per record the key holds, the
// sort value (key_encoding.h) and the record's position, clustered on
// (sort, pos) so that the key's order is the table's order and each sort
// value is kept once. A unique key clusters on the sort value alone, which
// refuses a second record with the same value; an optional key has no row
// for a record it leaves out. The names are those of table_names.h.

#include "data/record/schema.h"
#include "data/store/table_names.h"

#include <QByteArray>
#include <string>
#include <vector>

namespace kv::schema {

// The record table, under another name when `name` is given.
std::string createTableSql(const FileDef& def, std::string_view name = {});
std::string createKeyTableSql(const FileDef& def, const KeyDef& key);

// The sort values of `key` from ?1 on (an empty BLOB: from the first), in
// key order, read from the key's index alone. The one place that knows where
// the sort values are kept for that read.
std::string keyValuesFromSql(const FileDef& def, const KeyDef& key);

// A number that changes whenever the generated layout or the sort-value
// version changes; kept in the file's user_version to detect stale keys.
int layoutVersion(const FileDef& def);
// The same for keys built under another sort-value version.
int layoutVersion(const FileDef& def, const QByteArray& sortVersion);

// Marks our files (PRAGMA application_id).
constexpr int kApplicationId = 0x4B564150;

} // namespace kv::schema

namespace kv::schema {

// The statements the file manager runs, built once per file.
struct StatementTexts {
    std::string insert; // data columns
    std::string insertAt; // pos, then data columns
    std::string update; // data columns, then pos
    std::string selectByPos; // pos, data columns
    std::string deleteByPos;
    std::string count;
    std::string highestAutoNumber; // empty when the file numbers nothing
    // Per key: a row of its table (sort, pos) added, and removed.
    std::vector<std::string> keyInsert;
    std::vector<std::string> keyDelete;
    std::vector<std::string> keyTaken; // a row with the sort value, for unique keys
};

const StatementTexts& statements(const FileDef& def);

} // namespace kv::schema
