/*
 * Generates the SQL text of a record file's SQLite layout from its FileDef: the record table with
 * pos plus one column per field and memo, one WITHOUT ROWID table per key, and the statements the
 * store prepares. layoutVersion hashes the same create texts together with key traits and the
 * sort-value version. statements builds its set through madeOnce from buildStatements.
 */
#include "data/sqlite/table_schema.h"

#include "data/sqlite/sqlite_db.h"
#include "data/store/key_encoding.h"
#include "data/store/layout_shape.h"
#include "data/store/table_names.h"

namespace kv::schema {
namespace {

// The four SQLite type texts handed to columnType, which picks one per field type; the NOT NULL
// defaults keep those columns from ever holding NULL, while plain TEXT allows it.
constexpr ColumnTypes kSqliteTypes {
    "INTEGER NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0", "TEXT NOT NULL DEFAULT ''", "TEXT"};

} // namespace

std::string createTableSql(const FileDef& def, std::string_view name)
{
    // An empty name gives the file's own table name; a given name is quoted instead.
    std::string sql = "CREATE TABLE " + (name.empty() ? table(def) : sql::quoted(name))
        + " (pos INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const FieldDef& f : def.fields) {
        sql += ", " + fieldColumn(f) + " " + columnType(f.type, kSqliteTypes);
    }
    for (const MemoDef& m : def.memos) {
        sql += ", " + memoColumn(m) + " TEXT NOT NULL DEFAULT ''";
    }
    sql += ")";
    return sql;
}

std::string createKeyTableSql(const FileDef& def, const KeyDef& key)
{
    // A unique key's primary key is sort alone, so inserting a second row with an equal sort value
    // fails; otherwise (sort, pos) lets equal values coexist, one row per record.
    return "CREATE TABLE " + keyTable(def, key) + " (sort BLOB NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY ("
        + (key.unique ? "sort" : "sort, pos") + ")) WITHOUT ROWID";
}

std::string keyValuesFromSql(const FileDef& def, const KeyDef& key)
{
    return "SELECT sort FROM " + keyTable(def, key) + " WHERE sort >= ?1 ORDER BY sort";
}

int layoutVersion(const FileDef& def)
{
    return layoutVersion(def, sortValueVersion());
}

int layoutVersion(const FileDef& def, const QByteArray& sortVersion)
{
    // Create texts, key traits and sort version are concatenated before hashing, so changing a
    // field type, a key's uniqueness or the sort version changes the result.
    std::string text = createTableSql(def);
    for (const KeyDef& k : def.keys) {
        text += createKeyTableSql(def, k);
        text += keyTraitsText(k, KeyTraits::All);
    }
    text += sortVersion.toStdString();
    return layoutHash(text);
}

namespace {

StatementTexts buildStatements(const FileDef& def)
{
    StatementTexts s;
    const std::string t = table(def);
    const std::string data = dataColumns(def);
    // One placeholder per field and memo: 3 fields and 1 memo give "?,?,?,?".
    const int bound = static_cast<int>(def.fields.size() + def.memos.size());
    std::string placeholders;
    for (int i = 0; i < bound; ++i) {
        placeholders += i == 0 ? "?" : ",?";
    }
    s.insert = "INSERT INTO " + t + " (" + data + ") VALUES (" + placeholders + ")";
    // pos is bound first here, so insertAt takes one more parameter than insert.
    s.insertAt = "INSERT INTO " + t + " (pos, " + data + ") VALUES (?," + placeholders + ")";
    std::string set;
    for (const FieldDef& f : def.fields) {
        set += (set.empty() ? "" : ", ") + fieldColumn(f) + "=?";
    }
    for (const MemoDef& m : def.memos) {
        set += ", " + memoColumn(m) + "=?";
    }
    // pos is the last parameter, after every field and memo value.
    s.update = "UPDATE " + t + " SET " + set + " WHERE pos=?";
    s.selectByPos = "SELECT pos, " + data + " FROM " + t + " WHERE pos = ?1";
    s.deleteByPos = "DELETE FROM " + t + " WHERE pos=?1";
    s.count = "SELECT count(*) FROM " + t;
    for (const KeyDef& k : def.keys) {
        const std::string kt = keyTable(def, k);
        s.keyInsert.push_back("INSERT INTO " + kt + " (sort, pos) VALUES (?1, ?2)");
        s.keyDelete.push_back("DELETE FROM " + kt + " WHERE sort = ?1 AND pos = ?2");
        s.keyTaken.push_back("SELECT 1 FROM " + kt + " WHERE sort = ?1 LIMIT 1");
        if (k.autoNumber) {
            // Only one text is kept: if several keys number, the last one listed wins.
            s.highestAutoNumber = "SELECT sort FROM " + kt + " ORDER BY sort DESC LIMIT 1";
        }
    }
    return s;
}

} // namespace

const StatementTexts& statements(const FileDef& def)
{
    return madeOnce(def, &buildStatements);
}

} // namespace kv::schema
