// The history of the school's records on the server: one table in the
// school's schema for the three files that keep one, written in the
// transaction of the change it records. Stations may add and read entries;
// the README gives the grants that keep them from changing or deleting any.

#include "data/server/server_history.h"

#include "data/server/copy_binary.h"
#include "data/server/server_layout.h"
#include "data/server/server_store.h"
#include "data/store/history_table.h"
#include "data/store/table_names.h"

#include <algorithm>

namespace kv::server {
namespace {

void addValue(pg::Params& params, const history::Value& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        params.integer(*number);
    } else {
        params.text(std::get<QString>(value).toStdString());
    }
}

// The entries as the rows of a binary COPY, their columns in the order of
// the insert, a piece at a time. An import's entries share most of their
// short texts (author, host, file, kind): a text equal to the one before in
// its column is turned into UTF-8 once.
class CopyRows {
public:
    explicit CopyRows(std::span<const HistoryEntry> entries)
        : entries_(entries)
    {
    }

    bool operator()(QByteArray& piece)
    {
        if (ended_) {
            return false;
        }
        if (next_ == 0) {
            copybinary::appendHeader(piece);
        }
        for (; next_ < entries_.size() && piece.size() < pg::kCopyPiece; ++next_) {
            const std::array<history::Value, history::kWrittenColumns> values
                = history::writtenValues(entries_[next_]);
            copybinary::appendRowStart(piece, history::kWrittenColumns);
            for (std::size_t c = 0; c < values.size(); ++c) {
                if (const auto* number = std::get_if<std::int64_t>(&values[c])) {
                    copybinary::appendInteger(piece, *number);
                } else {
                    const QByteArray& text = utf8(c, std::get<QString>(values[c]));
                    copybinary::appendText(
                        piece, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
                }
            }
        }
        if (next_ == entries_.size()) {
            copybinary::appendTrailer(piece);
            ended_ = true;
        }
        return true;
    }

private:
    const QByteArray& utf8(std::size_t column, const QString& text)
    {
        constexpr qsizetype kShort = 64;
        if (text.size() > kShort) {
            long_ = text.toUtf8();
            return long_;
        }
        if (text != lastText_[column] || lastText_[column].isNull()) {
            lastText_[column] = text;
            lastUtf8_[column] = text.toUtf8();
        }
        return lastUtf8_[column];
    }

    std::span<const HistoryEntry> entries_;
    std::size_t next_ = 0;
    bool ended_ = false;
    std::array<QString, history::kWrittenColumns> lastText_;
    std::array<QByteArray, history::kWrittenColumns> lastUtf8_;
    QByteArray long_;
};

QString fileLabel(const FileDef& def)
{
    return QString::fromLatin1(def.label.data(), static_cast<qsizetype>(def.label.size()));
}

} // namespace

void addHistoryEntries(pg::Params& params, std::span<const HistoryEntry> entries)
{
    for (const HistoryEntry& entry : entries) {
        for (const history::Value& value : history::writtenValues(entry)) {
            addValue(params, value);
        }
    }
}

std::vector<std::string> createHistorySql()
{
    const std::string table = sql::quoted(history::kTable);
    return {"CREATE TABLE IF NOT EXISTS " + table + " (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
            + history::columnDefinitions("bigint NOT NULL DEFAULT 0", "text NOT NULL DEFAULT ''") + ")",
        "CREATE INDEX IF NOT EXISTS " + sql::quoted(history::kPositionIndex) + " ON " + table
            + " (file, pos, id) WHERE pos <> 0",
        "CREATE INDEX IF NOT EXISTS " + sql::quoted(history::kSubjectIndex) + " ON " + table
            + " (file, subject, id) WHERE pos <> 0",
        // The entries of imports, which keep no position: a row's history
        // finds its own by its student. The file comes last: an import adds
        // one entry a record, and its entries, all of one file, are sorted
        // in by two numbers instead of a text first.
        "CREATE INDEX IF NOT EXISTS " + sql::quoted(kAddedBySubjectIndex) + " ON " + table
            + " (subject, student, file) WHERE pos = 0",
        "DROP INDEX IF EXISTS " + sql::quoted(kEarlierAddedIndex)};
}

Status ServerStore::recordHistory(std::span<const HistoryEntry> entries)
{
    if (!history::keptFor(def_) || entries.empty()) {
        return Status::Ok;
    }
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    // An import's many entries go in one COPY, as its records do (a COPY
    // gives no ids back: not for an action that collects them).
    constexpr std::size_t kCopiedFrom = 500;
    if (entries.size() >= kCopiedFrom && !history::collecting()) {
        QString error;
        if (!db->copyIn("COPY " + sql::quoted(history::kTable) + " (" + history::columnNames()
                    + ") FROM STDIN (FORMAT binary)",
                CopyRows(entries), &error)) {
            session_->batchFailed = session_->batchDepth > 0;
            return failed(error);
        }
        return Status::Ok;
    }
    // Many rows a statement, within the server's limit of parameters.
    constexpr std::size_t kRowsTogether = 500;
    // A collector of this action's entries wants their ids too.
    const bool returningIds = history::collecting();
    std::vector<std::int64_t> ids;
    std::size_t next = 0;
    while (next < entries.size()) {
        const std::size_t rows = std::min(kRowsTogether, entries.size() - next);
        pg::Params params;
        addHistoryEntries(params, entries.subspan(next, rows));
        next += rows;
        pg::Result r = db->exec(history::insertSql(static_cast<int>(rows), '$', returningIds), params);
        if (!r.ok()) {
            // The change is written and its entries are not: the batch may
            // only be undone.
            session_->batchFailed = session_->batchDepth > 0;
            return failed(r);
        }
        for (int row = 0; returningIds && row < r.rows(); ++row) {
            ids.push_back(r.integer(row, 0));
        }
    }
    if (returningIds) {
        history::holdWritten(history::withIds(entries, std::move(ids)));
    }
    return Status::Ok;
}

Status ServerStore::updateWithHistory(
    pg::Connection& db, pg::Params params, const std::vector<HistoryEntry>& entries)
{
    // One request for the change and its entries: the UPDATE runs whole as
    // a part of the entries' INSERT. Its row is locked by this transaction
    // since it was read, so it finds it.
    const bool returningIds = history::collecting();
    std::string& sql = updateWithEntriesSql_[{entries.size(), returningIds}];
    if (sql.empty()) {
        sql = "WITH changed AS (" + statements(def_).update + ") "
            + history::insertSql(static_cast<int>(entries.size()), '$', returningIds,
                static_cast<std::size_t>(params.count()) + 1);
    }
    addHistoryEntries(params, entries);
    pg::Result r = write(db, sql, params);
    if (!r.ok()) {
        return refusedOrFailed(r);
    }
    if (returningIds) {
        std::vector<std::int64_t> ids;
        for (int row = 0; row < r.rows(); ++row) {
            ids.push_back(r.integer(row, 0));
        }
        history::holdWritten(history::withIds(entries, std::move(ids)));
    }
    return Status::Ok;
}

Status ServerStore::writeHistory(const Record* before, const Record* after, std::int64_t position)
{
    if (!history::keptFor(def_)) {
        return Status::Ok;
    }
    const std::vector<HistoryEntry> entries = history::entriesFor(before, after, position);
    return recordHistory(entries);
}

Status ServerStore::readHistory(const HistoryFilter& filter, const HistorySink& sink)
{
    if (!history::keptFor(def_)) {
        return Status::Ok;
    }
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    pg::Result there
        = db->exec("SELECT to_regclass($1) IS NOT NULL", pg::Params().text(sql::quoted(history::kTable)));
    if (!there.ok()) {
        session_->batchFailed = session_->batchDepth > 0;
        return failed(there);
    }
    if (there.value(0, 0) != "t") {
        return Status::Ok; // no change was recorded yet
    }
    const history::Query query = history::select(filter, fileLabel(def_), '$');
    pg::Params params;
    for (const history::Value& value : query.values) {
        addValue(params, value);
    }
    pg::Result r = db->exec(query.sql, params);
    if (!r.ok()) {
        session_->batchFailed = session_->batchDepth > 0;
        return failed(r);
    }
    for (int row = 0; row < r.rows(); ++row) {
        if (!sink(history::entryFromColumns([&](int c) { return r.value(row, c); }))) {
            break;
        }
    }
    return Status::Ok;
}

Status ServerStore::pruneHistory(const QString& date, std::int64_t& removed)
{
    removed = 0;
    if (!history::keptFor(def_)) {
        return Status::Ok;
    }
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    pg::Result r
        = db->exec(history::pruneSql('$', true), pg::Params().text(date.toStdString()).text(def_.label));
    if (!r.ok()) {
        session_->batchFailed = session_->batchDepth > 0;
        return failed(r);
    }
    removed = r.affected();
    return Status::Ok;
}

} // namespace kv::server
