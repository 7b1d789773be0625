/*
 * Collects what an open SQLite file holds for a record table. That covers whether the table
 * exists, the application id, the user version, the column names, the CREATE statements of the
 * table's indexes and those of the other tables. read must run first, since the const checks only
 * compare these collected values with a FileDef and the statement texts made from it. Every query
 * is a cached statement that StatementUse resets when its scope ends.
 */
#include "data/sqlite/schema_inspector.h"

#include "data/sqlite/table_schema.h"

namespace kv::schema {
namespace {

// The (name, CREATE statement) pairs a query of the catalogue returns for
// the record table's name.
void readStatements(
    sql::Database& db, const char* query, const std::string& table, std::map<std::string, std::string>& out)
{
    // A statement that cannot be prepared leaves out unchanged, and no error is reported.
    if (sql::Statement* list = db.cached(query)) {
        sql::StatementUse use(*list);
        use->bindText(1, table);
        while (use->step() == SQLITE_ROW) {
            out.emplace(std::string(use->columnText(0)), std::string(use->columnText(1)));
        }
    }
}

} // namespace

bool StoredSchema::read(sql::Database& db, const FileDef& def)
{
    const std::string name(def.label);
    sql::Statement* probe
        = db.cached("SELECT (SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1), "
                    "(SELECT application_id FROM pragma_application_id), "
                    "(SELECT user_version FROM pragma_user_version)");
    // On failure, every member keeps its earlier value.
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
    // Cleared so a repeated read never mixes with an earlier file. When the table is missing, all
    // three stay empty.
    columns.clear();
    indexes.clear();
    otherTables.clear();
    if (!hasTable) {
        return true;
    }
    // If this fails to prepare, columns stay empty and hasRecordColumns is false.
    if (sql::Statement* info = db.cached("SELECT name FROM pragma_table_info(?1)")) {
        sql::StatementUse use(*info);
        use->bindText(1, name);
        while (use->step() == SQLITE_ROW) {
            columns.emplace(use->columnText(0));
        }
    }
    // Indexes SQLite makes by itself for UNIQUE or PRIMARY KEY have no sql, so they are left out.
    readStatements(db,
        "SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=?1 AND sql IS NOT NULL", name,
        indexes);
    // The underscore is escaped because LIKE treats it as any character. This drops SQLite's own
    // tables, such as sqlite_sequence.
    readStatements(db,
        "SELECT name, sql FROM sqlite_master WHERE type='table' AND name<>?1 "
        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
        name, otherTables);
    return true;
}

bool StoredSchema::hasRecordColumns(const FileDef& def) const
{
    // Any missing column, pos included, turns ok false for good.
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
    if (layoutNumber != layoutVersion(def) || hasFormerKeyColumns(def)) {
        return false;
    }
    for (const KeyDef& key : def.keys) {
        const auto it = otherTables.find(keyTableName(def, key));
        // The stored statement must match the text made now character for character. A key table
        // whose CREATE differs in any way counts as stale.
        if (it == otherTables.end() || it->second != createKeyTableSql(def, key)) {
            return false;
        }
    }
    return true;
}

bool StoredSchema::hasFormerKeyColumns(const FileDef& def) const
{
    std::set<std::string> record {"pos"};
    for (const FieldDef& f : def.fields) {
        record.insert(fieldName(f));
    }
    for (const MemoDef& m : def.memos) {
        record.insert(memoName(m));
    }
    for (const std::string& column : columns) {
        // A field or memo whose own name starts with k_ is in record, so it never counts here.
        if (column.starts_with("k_") && record.count(column) == 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> StoredSchema::keyTables(const FileDef& def) const
{
    // Named after the file and a key: the file's label, an underscore.
    const std::string prefix = std::string(def.label) + "_";
    std::vector<std::string> out;
    for (const auto& [name, statement] : otherTables) {
        // Both the label prefix and WITHOUT ROWID are required.
        if (name.starts_with(prefix) && statement.find("WITHOUT ROWID") != std::string::npos) {
            out.push_back(name);
        }
    }
    return out;
}

} // namespace kv::schema
