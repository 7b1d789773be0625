/*
 * Reads what an SQLite database holds for a file's table and checks it against the definition.
 * `read` fills `hasTable`, `applicationId`, `layoutNumber`, the column names and the index texts
 * from one probe and two catalog queries. The two checks then compare those fields with the
 * definition without touching the database, so `read` must run first.
 */
#include "data/schema_inspector.h"

#include "data/table_schema.h"

namespace kv::schema {

bool StoredSchema::read(sql::Database& db, const FileDef& def)
{
    const std::string name(def.label);
    // One statement answers three questions: whether the table exists, the application id, and the
    // user version, kept as the layout number.
    sql::Statement* probe
        = db.cached("SELECT (SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1), "
                    "(SELECT application_id FROM pragma_application_id), "
                    "(SELECT user_version FROM pragma_user_version)");
    if (!probe) {
        return false;
    }
    {
        sql::StatementUse use(*probe);
        use->bindText(1, name);
        if (use->step() != SQLITE_ROW) {
            return false;
        }
        hasTable = use->columnInt(0) > 0;
        applicationId = use->columnInt(1);
        layoutNumber = use->columnInt(2);
    }
    columns.clear();
    indexes.clear();
    // With no table, the column and index sets stay empty and the read still succeeds.
    if (!hasTable) {
        return true;
    }
    // If this statement cannot be prepared, the set is left empty and the read does not fail.
    if (sql::Statement* info = db.cached("SELECT name FROM pragma_table_info(?1)")) {
        sql::StatementUse use(*info);
        use->bindText(1, name);
        while (use->step() == SQLITE_ROW) {
            columns.emplace(use->columnText(0));
        }
    }
    // Indexes with no SQL text, the ones SQLite makes itself for UNIQUE or PRIMARY KEY
    // constraints, are left out; each other index is kept by name with its CREATE text.
    if (sql::Statement* list
        = db.cached("SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=?1 "
                    "AND sql IS NOT NULL")) {
        sql::StatementUse use(*list);
        use->bindText(1, name);
        while (use->step() == SQLITE_ROW) {
            indexes.emplace(std::string(use->columnText(0)), std::string(use->columnText(1)));
        }
    }
    return true;
}

bool StoredSchema::hasRecordColumns(const FileDef& def) const
{
    // Needs the table, a `pos` column, and one column for each field and each memo; extra columns
    // do not matter.
    bool ok = hasTable && columns.count("pos") > 0;
    for (const FieldDef& f : def.fields) {
        ok = ok && columns.count(fieldName(f)) > 0;
    }
    for (const MemoDef& m : def.memos) {
        ok = ok && columns.count(memoName(m)) > 0;
    }
    return ok;
}

bool StoredSchema::keysAreCurrent(const FileDef& def) const
{
    // A stored user version that differs from the definition's layout version rejects all indexes
    // at once. Otherwise each key's index must exist, and its stored CREATE text must equal the
    // one generated now, character for character.
    if (layoutNumber != layoutVersion(def)) {
        return false;
    }
    for (const KeyDef& key : def.keys) {
        const auto it = indexes.find(indexBareName(def, key));
        if (it == indexes.end() || it->second != createIndexSql(def, key)) {
            return false;
        }
    }
    return true;
}

} // namespace kv::schema
