// The history of a SQLite record file: a table of its own in the same file,
// so that an entry is written in the transaction of its change, is copied
// and restored with the file, and any SQLite tool reads it.

#include "data/sqlite/sqlite_history.h"

#include "data/sqlite/sqlite_store.h"
#include "data/store/history_table.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>

namespace kv {

namespace schema {

std::string createHistorySql()
{
    return "CREATE TABLE IF NOT EXISTS " + sql::quoted(history::kTable)
        + " (id INTEGER PRIMARY KEY AUTOINCREMENT"
        + history::columnDefinitions("INTEGER NOT NULL DEFAULT 0", "TEXT NOT NULL DEFAULT ''")
        + "); CREATE INDEX IF NOT EXISTS " + sql::quoted(history::kPositionIndex) + " ON "
        + sql::quoted(history::kTable) + " (pos, id) WHERE pos <> 0; CREATE INDEX IF NOT EXISTS "
        + sql::quoted(history::kSubjectIndex) + " ON " + sql::quoted(history::kTable)
        + " (subject, id) WHERE pos <> 0; CREATE INDEX IF NOT EXISTS " + sql::quoted(history::kAddedIndex)
        + " ON " + sql::quoted(history::kTable) + " (subject, student) WHERE pos = 0";
}

} // namespace schema

// Many rows a statement, within SQLite's limit of parameters.
constexpr std::size_t kRowsTogether = 32;

namespace {

void bindValue(sql::Statement& stmt, int parameter, const history::Value& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        stmt.bindInt(parameter, *number);
    } else {
        stmt.bindText(parameter, std::get<QString>(value));
    }
}

// The statement text for 1 to kRowsTogether rows, with or without giving
// back the ids, made when first needed (most processes use one or two of
// them). OR FAIL: SQLite keeps no journal of the statement, which would
// first copy every page its rows touch (an import's entries go into the
// index of added records in no order, so nearly a page a row, written to a
// temporary file). Nothing refuses an entry, and a write that fails fails
// its change or its batch whole.
const std::string& insertText(std::size_t rows, bool returningIds)
{
    static std::array<std::array<std::string, kRowsTogether + 1>, 2> texts;
    static std::array<std::array<std::once_flag, kRowsTogether + 1>, 2> made;
    std::call_once(made[returningIds][rows], [&] {
        texts[returningIds][rows]
            = history::insertSql(static_cast<int>(rows), '?', returningIds, 1, "INSERT OR FAIL");
    });
    return texts[returningIds][rows];
}

} // namespace

void sql::bindHistoryEntries(Statement& stmt, std::span<const HistoryEntry> entries, int first)
{
    int parameter = first;
    for (const HistoryEntry& entry : entries) {
        for (const history::Value& value : history::writtenValues(entry)) {
            bindValue(stmt, parameter++, value);
        }
    }
}

Status SqliteStore::recordHistory(std::span<const HistoryEntry> entries)
{
    if (!history::keptFor(file_.def) || entries.empty()) {
        return Status::Ok;
    }
    if (const Status s = writeWaitingHistory(); s != Status::Ok) {
        return s;
    }
    return insertHistoryRows(entries);
}

Status SqliteStore::insertHistoryRows(std::span<const HistoryEntry> entries)
{
    // A collector of this action's entries wants their ids too.
    const bool returningIds = history::collecting();
    std::vector<std::int64_t> ids;
    std::size_t next = 0;
    while (next < entries.size()) {
        const std::size_t rows = std::min(kRowsTogether, entries.size() - next);
        sql::Statement* stmt = prepared(insertText(rows, returningIds));
        if (!stmt) {
            return writtenInPart(Status::Error);
        }
        sql::StatementUse use(*stmt);
        sql::bindHistoryEntries(*use, entries.subspan(next, rows));
        next += rows;
        if (const Status s = stepWrite(*use, returningIds ? &ids : nullptr); s != Status::Ok) {
            return writtenInPart(s);
        }
    }
    if (returningIds) {
        history::holdWritten(history::withIds(entries, std::move(ids)));
    }
    return Status::Ok;
}

Status SqliteStore::writeWaitingHistory()
{
    if (waitingHistory_.empty()) {
        return Status::Ok;
    }
    const Status s = insertHistoryRows(waitingHistory_);
    waitingHistory_.clear();
    return s;
}

Status SqliteStore::writeHistory(const Record* before, const Record* after, std::int64_t position)
{
    if (!history::keptFor(file_.def)) {
        return Status::Ok;
    }
    std::vector<HistoryEntry> entries = history::entriesFor(before, after, position);
    // A collector needs the ids of each write's entries as the write ends.
    if (batchDepth_ == 0 || history::collecting()) {
        return recordHistory(entries);
    }
    std::move(entries.begin(), entries.end(), std::back_inserter(waitingHistory_));
    return waitingHistory_.size() >= kRowsTogether ? writeWaitingHistory() : Status::Ok;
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
    if (const Status s = writeWaitingHistory(); s != Status::Ok) {
        return s;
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
    if (const Status s = writeWaitingHistory(); s != Status::Ok) {
        return s;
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
