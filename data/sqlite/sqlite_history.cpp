// The history of a SQLite record file: a table of its own in the same file,
// so that an entry is written in the transaction of its change, is copied
// and restored with the file, and any SQLite tool reads it.

#include "data/sqlite/sqlite_history.h"

#include "data/sqlite/sqlite_store.h"
#include "data/store/history_table.h"

#include <algorithm>

namespace kv {

namespace schema {

std::string createHistorySql()
{
    return "CREATE TABLE IF NOT EXISTS " + sql::quoted(history::kTable)
        + " (id INTEGER PRIMARY KEY AUTOINCREMENT"
        + history::columnDefinitions("INTEGER NOT NULL DEFAULT 0", "TEXT NOT NULL DEFAULT ''")
        + "); CREATE INDEX IF NOT EXISTS " + sql::quoted(std::string(history::kTable) + "_POS") + " ON "
        + sql::quoted(history::kTable) + " (pos, id)";
}

} // namespace schema

namespace {

void bindValue(sql::Statement& stmt, int parameter, const history::Value& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        stmt.bindInt(parameter, *number);
    } else {
        stmt.bindText(parameter, std::get<QString>(value));
    }
}

} // namespace

Status SqliteStore::recordHistory(std::span<const HistoryEntry> entries)
{
    if (!history::keptFor(file_.def) || entries.empty()) {
        return Status::Ok;
    }
    // Many rows a statement, within SQLite's limit of parameters.
    constexpr std::size_t kRowsTogether = 32;
    // A collector of this action's entries wants their ids too.
    const bool returningIds = history::collecting();
    std::vector<std::int64_t> ids;
    std::size_t next = 0;
    while (next < entries.size()) {
        const std::size_t rows = std::min(kRowsTogether, entries.size() - next);
        sql::Statement* stmt = prepared(history::insertSql(static_cast<int>(rows), '?', returningIds));
        if (!stmt) {
            return writtenInPart(Status::Error);
        }
        sql::StatementUse use(*stmt);
        int parameter = 1;
        for (std::size_t r = 0; r < rows; ++r, ++next) {
            for (const history::Value& value : history::writtenValues(entries[next])) {
                bindValue(*use, parameter++, value);
            }
        }
        if (const Status s = stepWrite(*use, returningIds ? &ids : nullptr); s != Status::Ok) {
            return writtenInPart(s);
        }
    }
    if (returningIds) {
        history::holdWritten(history::withIds(entries, std::move(ids)));
    }
    return Status::Ok;
}

Status SqliteStore::writeHistory(const Record* before, const Record* after, std::int64_t position)
{
    if (!history::keptFor(file_.def)) {
        return Status::Ok;
    }
    const std::vector<HistoryEntry> entries = history::entriesFor(before, after, position);
    return recordHistory(entries);
}

bool SqliteStore::hasHistoryTable()
{
    sql::Statement* stmt = prepared("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
    if (!stmt) {
        return false;
    }
    sql::StatementUse use(*stmt);
    use->bindText(1, std::string(history::kTable));
    return use->step() == SQLITE_ROW;
}

Status SqliteStore::readHistory(const HistoryFilter& filter, const HistorySink& sink)
{
    if (!history::keptFor(file_.def) || !file_.db) {
        return file_.db ? Status::Ok : failed(QStringLiteral("File not open"));
    }
    if (!hasHistoryTable()) {
        return Status::Ok; // a file no change was recorded in yet
    }
    const history::Query query = history::select(filter, {}, '?');
    sql::Statement* stmt = prepared(query.sql);
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    for (std::size_t i = 0; i < query.values.size(); ++i) {
        bindValue(*use, static_cast<int>(i + 1), query.values[i]);
    }
    int rc;
    while ((rc = use->step()) == SQLITE_ROW) {
        const HistoryEntry entry = history::entryFromColumns([&](int c) { return use->columnText(c); });
        if (!sink(entry)) {
            return Status::Ok;
        }
    }
    return rc == SQLITE_DONE ? Status::Ok : failed();
}

Status SqliteStore::pruneHistory(const QString& date, std::int64_t& removed)
{
    removed = 0;
    if (!history::keptFor(file_.def) || !hasHistoryTable()) {
        return Status::Ok;
    }
    sql::Transaction tx(file_.db);
    if (!tx.ok()) {
        return failed();
    }
    sql::Statement* stmt = prepared(history::pruneSql('?', false));
    if (!stmt) {
        return Status::Error;
    }
    {
        sql::StatementUse use(*stmt);
        use->bindText(1, date);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
    }
    removed = sqlite3_changes64(file_.db.get());
    return tx.commit() ? Status::Ok : failed();
}

} // namespace kv
