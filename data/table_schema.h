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
// for a record it leaves out.

#include "data/schema.h"

#include <QByteArray>
#include <string>
#include <vector>

namespace kv::schema {

// Names as stored, unquoted: the one place they are spelled.
std::string fieldName(const FieldDef& field);
std::string memoName(const MemoDef& memo);
std::string keyColumnName(const KeyDef& key);
std::string indexBareName(const FileDef& def, const KeyDef& key);
std::string keyTableName(const FileDef& def, const KeyDef& key);

// The same names quoted for statements.
std::string table(const FileDef& def);
std::string fieldColumn(const FieldDef& field);
std::string memoColumn(const MemoDef& memo);
std::string keyColumn(const KeyDef& key);
std::string indexName(const FileDef& def, const KeyDef& key);
std::string keyTable(const FileDef& def, const KeyDef& key);

// The record table, under another name when `name` is given.
std::string createTableSql(const FileDef& def, std::string_view name = {});
std::string createKeyTableSql(const FileDef& def, const KeyDef& key);

// Field and memo columns, comma-separated, in declaration order.
std::string dataColumns(const FileDef& def);
// Key columns of the server's layout, comma-separated.
std::string keyColumns(const FileDef& def);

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
