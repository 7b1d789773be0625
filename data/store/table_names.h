#pragma once

// How a record file's tables and columns are named, in any storage: the
// names as stored, and the same names quoted for statements. The one place
// they are spelled, for the folder's SQLite files and the school server.

#include "data/record/schema.h"
#include "data/store/record_store.h"

#include <span>
#include <string>
#include <string_view>

namespace kv::sql {

// An identifier between double quotes, a double quote within it doubled.
std::string quoted(std::string_view identifier);
// A text as an SQL string literal.
std::string literal(std::string_view text);

} // namespace kv::sql

namespace kv::schema {

// Names as stored, unquoted.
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

// Field and memo columns, comma-separated, in declaration order.
std::string dataColumns(const FileDef& def);
// Key columns of the server's layout, comma-separated.
std::string keyColumns(const FileDef& def);
// The selected columns, comma-separated, each after `prefix` (a table's
// alias and a dot, or nothing).
std::string selectedColumns(
    const FileDef& def, std::span<const ColumnRef> columns, std::string_view prefix = {});

} // namespace kv::schema
