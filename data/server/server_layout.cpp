/*
 * Builds the SQL of a record file's server table from its FileDef: the table, one index per key,
 * the statements that drop those indexes, the column names the catalogue should list, and a hash
 * of all this as the layout version. The statements stations run come from build, which statements
 * passes to schema::madeOnce. Parameters in every statement are numbered fields first, then memos,
 * then keys, with pos placed first or last as each statement needs.
 */
#include "data/server/server_layout.h"

#include "data/store/layout_shape.h"
#include "data/store/table_names.h"

namespace kv::server {
namespace {

// The server's column text for each field type, handed to schema::columnType when the table is
// created.
constexpr schema::ColumnTypes kServerTypes {
    "integer NOT NULL DEFAULT 0", "numeric(20,2) NOT NULL DEFAULT 0", "text NOT NULL DEFAULT ''", "date"};

// Numbers the placeholders from `from` on: placeholders(1, 3) gives "$1, $2, $3", and a count of 0
// gives an empty text.
std::string placeholders(int from, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += (i == 0 ? "$" : ", $") + std::to_string(from + i);
    }
    return out;
}

ServerStatements build(const FileDef& def)
{
    ServerStatements s;
    const std::string t = schema::table(def);
    const std::string data = schema::dataColumns(def);
    const int dataCount = static_cast<int>(def.fields.size() + def.memos.size());
    const int keyCount = static_cast<int>(def.keys.size());
    s.insert = "INSERT INTO " + t + " (" + data + ", " + schema::keyColumns(def) + ") VALUES ("
        + placeholders(1, dataCount + keyCount) + ") RETURNING pos";
    // pos is bound as $1, so the data columns start at $2; OVERRIDING SYSTEM VALUE is required
    // because pos is GENERATED ALWAYS.
    s.insertAt = "INSERT INTO " + t + " (pos, " + data + ", " + schema::keyColumns(def)
        + ") OVERRIDING SYSTEM VALUE VALUES (" + placeholders(1, 1 + dataCount + keyCount)
        + ") RETURNING pos";
    std::string set;
    // p counts across fields, memos and keys so that update binds in insert's order, while kp
    // numbers the keys alone for updateKeys. With 2 fields, 1 memo and 2 keys, update uses $1 to
    // $5 and pos is $6; updateKeys uses $1 and $2 and pos is $3.
    int p = 1;
    for (const FieldDef& f : def.fields) {
        set += (set.empty() ? "" : ", ") + schema::fieldColumn(f) + " = $" + std::to_string(p++);
    }
    for (const MemoDef& m : def.memos) {
        set += ", " + schema::memoColumn(m) + " = $" + std::to_string(p++);
    }
    std::string keySet;
    int kp = 1;
    for (const KeyDef& k : def.keys) {
        set += ", " + schema::keyColumn(k) + " = $" + std::to_string(p++);
        keySet += (keySet.empty() ? "" : ", ") + schema::keyColumn(k) + " = $" + std::to_string(kp++);
    }
    s.update = "UPDATE " + t + " SET " + set + " WHERE pos = $" + std::to_string(p);
    s.updateKeys = "UPDATE " + t + " SET " + keySet + " WHERE pos = $" + std::to_string(kp);
    s.selectByPos = "SELECT pos, " + data + " FROM " + t + " WHERE pos = $1";
    s.selectByPosForUpdate = s.selectByPos + " FOR UPDATE";
    // Pages through the records by pos: the caller passes the last pos it read, and 0 to start.
    s.recordOrder = "SELECT pos, " + data + " FROM " + t + " WHERE pos > $1 ORDER BY pos LIMIT $2";
    s.deleteByPos = "DELETE FROM " + t + " WHERE pos = $1";
    s.deleteByPosReturning = s.deleteByPos + " RETURNING pos, " + data;
    s.count = "SELECT count(*) FROM " + t;
    // This mode conflicts with itself and with the row locks of inserts, updates and deletes, so
    // other writers wait while plain reads go on.
    s.lockWriters = "LOCK TABLE " + t + " IN SHARE ROW EXCLUSIVE MODE";
    for (const KeyDef& k : def.keys) {
        const std::string kc = schema::keyColumn(k);
        // A null bound or anchor is open: ($1 IS NULL OR …) keeps one text per direction.
        const std::string where = " WHERE " + kc + " IS NOT NULL AND ($1::bytea IS NULL OR " + kc
            + " >= $1) AND ($2::bytea IS NULL OR " + kc + " < $2)";
        // The (value, pos) comparison resumes just past the anchor record, so equal sort values
        // are read in record order across pages.
        s.keyForward.push_back("SELECT pos, " + kc + ", " + data + " FROM " + t + where
            + " AND ($3::bytea IS NULL OR (" + kc + ", pos) > ($3, $4::bigint)) ORDER BY " + kc
            + ", pos LIMIT $5");
        s.keyBackward.push_back("SELECT pos, " + kc + ", " + data + " FROM " + t + where
            + " AND ($3::bytea IS NULL OR (" + kc + ", pos) < ($3, $4::bigint)) ORDER BY " + kc
            + " DESC, pos DESC LIMIT $5");
        // One statement stepping the index from each value straight to the
        // next: one round trip, one seek per distinct value.
        s.distinctValues.push_back("WITH RECURSIVE g(v) AS (SELECT (SELECT " + kc + " FROM " + t + " WHERE "
            + kc + " >= $1::bytea ORDER BY " + kc + " LIMIT 1) UNION ALL SELECT (SELECT " + kc + " FROM " + t
            + " WHERE " + kc + " > g.v ORDER BY " + kc
            + " LIMIT 1) FROM g WHERE g.v IS NOT NULL AND ($2::bytea IS NULL OR g.v < $2)) "
              "SELECT v FROM g WHERE v IS NOT NULL AND ($2::bytea IS NULL OR v < $2)");
        // Reads the first component's field of the highest key value; when several keys are
        // auto-numbered, the last one's statement is kept.
        if (k.autoNumber) {
            s.highestNumber = "SELECT " + schema::fieldColumn(def.fields[k.components[0].field]) + " FROM "
                + t + " WHERE " + kc + " IS NOT NULL ORDER BY " + kc + " DESC, pos DESC LIMIT 1";
        }
    }
    return s;
}

} // namespace

// Key columns may be null and have no default, unlike the data columns.
std::string createTableSql(const FileDef& def)
{
    std::string sql
        = "CREATE TABLE " + schema::table(def) + " (pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    for (const FieldDef& f : def.fields) {
        sql += ", " + schema::fieldColumn(f) + " " + schema::columnType(f.type, kServerTypes);
    }
    for (const MemoDef& m : def.memos) {
        sql += ", " + schema::memoColumn(m) + " text NOT NULL DEFAULT ''";
    }
    for (const KeyDef& k : def.keys) {
        sql += ", " + schema::keyColumn(k) + " bytea";
    }
    return sql + ")";
}

std::vector<std::string> createIndexSql(const FileDef& def)
{
    std::vector<std::string> out;
    for (const KeyDef& k : def.keys) {
        const std::string kc = schema::keyColumn(k);
        // A unique key is unique on its value alone; every index carries pos
        // so that a range is read in (value, pos) order from the index.
        std::string sql = std::string("CREATE ") + (k.unique ? "UNIQUE " : "") + "INDEX "
            + schema::indexName(def, k) + " ON " + schema::table(def) + " (" + kc + (k.unique ? "" : ", pos")
            + ")";
        // A partial index leaves rows whose optional key is null out of the index.
        if (k.optional) {
            sql += " WHERE " + kc + " IS NOT NULL";
        }
        out.push_back(std::move(sql));
    }
    return out;
}

std::vector<std::string> dropIndexSql(const FileDef& def)
{
    std::vector<std::string> out;
    for (const KeyDef& k : def.keys) {
        out.push_back("DROP INDEX IF EXISTS " + schema::indexName(def, k));
    }
    return out;
}

// Same order as createTableSql, with each key column under its "k_" name, so that checkOurTable
// can compare it with the catalogue's list.
std::vector<std::string> expectedColumns(const FileDef& def)
{
    std::vector<std::string> out {"pos"};
    for (const FieldDef& f : def.fields) {
        out.emplace_back(bareName(f.label));
    }
    for (const MemoDef& m : def.memos) {
        out.emplace_back(bareName(m.label));
    }
    for (const KeyDef& k : def.keys) {
        out.push_back("k_" + std::string(bareName(k.label)));
    }
    return out;
}

// The table text, the index texts and each key's order traits are hashed together, so any change
// to any of them changes the text that is hashed.
int layoutVersion(const FileDef& def)
{
    std::string text = createTableSql(def);
    for (const std::string& index : createIndexSql(def)) {
        text += index;
    }
    for (const KeyDef& k : def.keys) {
        text += schema::keyTraitsText(k, schema::KeyTraits::Order);
    }
    return schema::layoutHash(text);
}

const ServerStatements& statements(const FileDef& def)
{
    return schema::madeOnce(def, &build);
}

} // namespace kv::server
