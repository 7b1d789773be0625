/*
 * Spells the stored and quoted names of a record file's tables, columns and indexes, and joins
 * column lists for statements. Each quoted form wraps its stored name through sql::quoted, so the
 * two sets cannot disagree, and the list builders go over the FileDef's fields, memos and keys in
 * their declared order.
 */
#include "data/store/table_names.h"

namespace kv::sql {

namespace {

// `text` between two `mark`s, a `mark` within it doubled.
std::string enclosed(std::string_view text, char mark)
{
    // Example: the text a"b with mark " gives "a""b", and an empty text gives just the two marks.
    std::string out(1, mark);
    for (char c : text) {
        if (c == mark) {
            out += mark;
        }
        out += c;
    }
    out += mark;
    return out;
}

} // namespace

std::string quoted(std::string_view identifier)
{
    return enclosed(identifier, '"');
}

std::string literal(std::string_view text)
{
    return enclosed(text, '\'');
}

} // namespace kv::sql

namespace kv::schema {

std::string fieldName(const FieldDef& field)
{
    return std::string(bareName(field.label));
}
std::string memoName(const MemoDef& memo)
{
    return std::string(bareName(memo.label));
}
std::string keyColumnName(const KeyDef& key)
{
    // Key columns carry the k_ prefix, so a key and a field with the same bare name get different
    // column names.
    return "k_" + std::string(bareName(key.label));
}
std::string indexBareName(const FileDef& def, const KeyDef& key)
{
    return std::string(def.label) + "_" + std::string(bareName(key.label));
}
// A key's table has the same name as its index: the file label, an underscore, then the key's bare
// name.
std::string keyTableName(const FileDef& def, const KeyDef& key)
{
    return indexBareName(def, key);
}

std::string table(const FileDef& def)
{
    return sql::quoted(def.label);
}
std::string fieldColumn(const FieldDef& field)
{
    return sql::quoted(fieldName(field));
}
std::string memoColumn(const MemoDef& memo)
{
    return sql::quoted(memoName(memo));
}
std::string keyColumn(const KeyDef& key)
{
    return sql::quoted(keyColumnName(key));
}

std::string indexName(const FileDef& def, const KeyDef& key)
{
    return sql::quoted(indexBareName(def, key));
}
std::string keyTable(const FileDef& def, const KeyDef& key)
{
    return sql::quoted(keyTableName(def, key));
}

std::string dataColumns(const FileDef& def)
{
    std::string out;
    for (const FieldDef& f : def.fields) {
        // A comma goes before every field except the first, and memo columns come after all field
        // columns.
        out += (out.empty() ? "" : ", ") + fieldColumn(f);
    }
    for (const MemoDef& m : def.memos) {
        out += ", " + memoColumn(m);
    }
    return out;
}

std::string selectedColumns(const FileDef& def, std::span<const ColumnRef> columns, std::string_view prefix)
{
    std::string out;
    for (const ColumnRef& c : columns) {
        // Kind picks the list the index points into, fields or memos; with the prefix r. a field
        // comes out as r. followed by its quoted name.
        out += (out.empty() ? "" : ", ") + std::string(prefix)
            + (c.kind == ColumnRef::Kind::Field ? fieldColumn(def.fields[c.index])
                                                : memoColumn(def.memos[c.index]));
    }
    return out;
}

std::string keyColumns(const FileDef& def)
{
    std::string out;
    for (const KeyDef& k : def.keys) {
        out += (out.empty() ? "" : ", ") + keyColumn(k);
    }
    return out;
}

} // namespace kv::schema
