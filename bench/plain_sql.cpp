/*
 * Runs the benchmarks' plain SQLite peer. PlainDb opens a connection and runs SQL text, and
 * PlainStatement holds one prepared statement for its lifetime. copyToPlain builds a table from a
 * FileManager's definition and fills it through one reused insert inside a single transaction.
 * Only then does it add one index per key. Each failing open, exec, prepare, step or read ends the
 * run through qFatal.
 */
#include "bench/plain_sql.h"

#include "data/sqlite/sqlite_db.h"

#include <QFile>
#include <QtGlobal>
#include <vector>

namespace kv::bench {

PlainDb::PlainDb(const QString& path)
{
    // Opened as ours are: one thread at a time, no lock around each call.
    if (sql::openConnection(QFile::encodeName(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db_)
        != SQLITE_OK) {
        qFatal("%s: %s", qPrintable(path), sqlite3_errmsg(db_));
    }
    // A negative cache_size counts KiB, so -65536 asks for 64 MiB of page cache.
    exec("PRAGMA cache_size=-65536");
}

PlainDb::~PlainDb()
{
    sqlite3_close(db_);
}

void PlainDb::exec(const std::string& sql)
{
    char* error = nullptr;
    // sqlite3_exec runs each statement in the text in turn; the first failure ends the run,
    // showing the SQL and SQLite's message.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        qFatal("%s: %s", sql.c_str(), error);
    }
}

PlainStatement::PlainStatement(PlainDb& db, const std::string& sql)
{
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) {
        qFatal("%s: %s", sql.c_str(), sqlite3_errmsg(db.handle()));
    }
}

PlainStatement::~PlainStatement()
{
    sqlite3_finalize(stmt_);
}

int PlainStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        qFatal("%s: %s", sqlite3_sql(stmt_), sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }
    return rc;
}

void PlainStatement::reset()
{
    // Resetting and clearing the bindings lets the statement be stepped again, with every
    // parameter back to NULL for the next row.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string plainName(std::string_view label)
{
    // Only the text after the first colon is kept; a label with no colon is kept whole.
    const auto colon = label.find(':');
    return std::string(colon == std::string_view::npos ? label : label.substr(colon + 1));
}

namespace {

bool isNumber(FieldType type)
{
    // Only Long and Short become INTEGER columns bound as int64; every other field type is stored
    // as TEXT.
    return type == FieldType::Long || type == FieldType::Short;
}

} // namespace

void copyToPlain(FileManager& file, PlainDb& db)
{
    const FileDef& def = file.def();
    const std::string table = plainName(def.label);
    // Lists every field, then every memo, in definition order; entry c is bound to parameter c+2,
    // because parameter 1 is pos.
    std::vector<ColumnRef> columns;
    std::string names = "pos";
    std::string create = "CREATE TABLE " + table + " (pos INTEGER PRIMARY KEY";
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f) {
        columns.push_back({ColumnRef::Kind::Field, f});
        const std::string name = plainName(def.fields[f].label);
        names += ", " + name;
        create += ", " + name + (isNumber(def.fields[f].type) ? " INTEGER" : " TEXT");
    }
    for (int m = 0; m < static_cast<int>(def.memos.size()); ++m) {
        columns.push_back({ColumnRef::Kind::Memo, m});
        const std::string name = plainName(def.memos[m].label);
        names += ", " + name;
        create += ", " + name + " TEXT";
    }
    db.exec(create + ")");

    // One placeholder for pos and one per column: two fields and one memo give "?,?,?,?".
    std::string placeholders = "?";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        placeholders += ",?";
    }
    // All inserts share one transaction, committed only after the whole read succeeded.
    db.exec("BEGIN");
    PlainStatement insert(db, "INSERT INTO " + table + " (" + names + ") VALUES (" + placeholders + ")");
    const Status read = file.readColumns(columns, [&](const ColumnRow& row) {
        sqlite3_bind_int64(insert.get(), 1, row.position());
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const ColumnRef& ref = columns[static_cast<std::size_t>(c)];
            if (ref.kind == ColumnRef::Kind::Field && isNumber(def.fields[ref.index].type)) {
                sqlite3_bind_int64(insert.get(), c + 2, row.integer(c));
            } else {
                const std::string_view text = row.text(c);
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text before the bind
                // returns.
                sqlite3_bind_text(
                    insert.get(), c + 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        insert.step();
        insert.reset();
        return true;
    });
    // A failed read ends the run before COMMIT.
    if (read != Status::Ok) {
        qFatal("%s: %s", qPrintable(file.name()), qPrintable(file.lastErrorText()));
    }
    db.exec("COMMIT");

    for (const KeyDef& key : def.keys) {
        std::string list;
        for (const KeyComponent& c : key.components) {
            // Memo components always count as text, field components only when of type Text. So
            // NOCASE is added only to those, and only in case-insensitive keys. For memo
            // components, c.field indexes the memos.
            const bool text = c.memo || def.fields[c.field].type == FieldType::Text;
            list += (list.empty() ? "" : ", ")
                + plainName(c.memo ? def.memos[c.field].label : def.fields[c.field].label)
                + (text && key.caseInsensitive ? " COLLATE NOCASE" : "") + (c.descending ? " DESC" : "");
        }
        // Not UNIQUE: our optional keys leave blank values out, a plain index
        // would refuse them; checking uniqueness would only slow the peer.
        db.exec("CREATE INDEX " + plainName(key.label) + "_" + table + " ON " + table + " (" + list + ")");
    }
}

} // namespace kv::bench
