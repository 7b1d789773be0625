/*
 * Serves one file's records from its table on the server: reads by position, by key range, in
 * record order and column by column, and inserts, updates and deletes rows through the prepared
 * statements of statements(def_). Each operation first asks usable() for the connection, which
 * refuses once the open batch has failed. Outside a batch, a write that must go together with a
 * read or with its history opens a transaction of its own (beginOwn, then committed). Inside a
 * batch, each write runs under a savepoint so that a refused row leaves the batch usable. Batches
 * nest by counting the session's depth, and only the outermost commit or rollback reaches the
 * server.
 */
#include "data/server/server_store.h"

#include "data/record/record_change.h"
#include "data/server/server_layout.h"
#include "data/server/server_locks.h"
#include "data/server/server_rows.h"
#include "data/store/history_table.h"
#include "data/store/key_encoding.h"
#include "data/store/table_names.h"

#include <algorithm>

namespace kv::server {
namespace {

// Rows per page of a column read; a page shorter than this is the last one.
constexpr int kColumnPage = 20000;

// The second half of the lock that serialises the numbering of one file.
int numberingLock(const FileDef& def)
{
    return lockOfName(def.label);
}

// Shows one result row as a ColumnRow. Column 0 holds the position (the count in group reads), so
// requested column n is result column n + 1. The caller moves `row` to walk the result with one
// object.
class ResultRow final : public ColumnRow {
public:
    ResultRow(const pg::Result& r, std::span<const ColumnRef> columns)
        : r_(r)
        , columns_(columns)
    {
    }
    std::int64_t position() const override { return r_.integer(row, 0); }
    std::int64_t integer(int column) const override { return r_.integer(row, column + 1); }
    std::string_view text(int column) const override { return r_.value(row, column + 1); }
    void copyTo(int column, Record& record) const override
    {
        const ColumnRef& c = columns_[column];
        // The column's kind picks the field reader or the memo reader; `index` is the field or
        // memo number in the record.
        c.kind == ColumnRef::Kind::Field ? readField(r_, row, column + 1, c.index, record)
                                         : readMemo(r_, row, column + 1, c.index, record);
    }
    int row = 0;

private:
    const pg::Result& r_;
    std::span<const ColumnRef> columns_;
};

// Hands the rows of a page to the sink; false when it stopped.
bool deliver(const pg::Result& page, std::span<const ColumnRef> columns, const RecordStore::ColumnSink& sink)
{
    ResultRow row(page, columns);
    for (row.row = 0; row.row < page.rows(); ++row.row) {
        if (!sink(row)) {
            return false;
        }
    }
    return true;
}

} // namespace

ServerStore::ServerStore(const FileDef& def, std::shared_ptr<Session> session)
    : SessionWork(std::move(session))
    , def_(def)
    , opening_(def, session_, table_)
    , bulkLoad_(def, session_, *this)
{
}

QString ServerStore::location() const
{
    return QString::fromUtf8(def_.label) + QStringLiteral(" in ") + session_->location();
}

// Only a unique violation becomes Duplicate, with duplicateKey_ naming the key whose index the
// server reported (-1 when none matches). Every other failure goes through failed(), which also
// sets mayRetry_.
Status ServerStore::refusedOrFailed(const pg::Result& result)
{
    if (result.sqlState() != pg::kUniqueViolation) {
        return failed(result);
    }
    duplicateKey_ = keyOfConstraint(result.constraint());
    lastError_ = result.errorText();
    return Status::Duplicate;
}

Status ServerStore::readAt(std::int64_t position, Record& record)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    // Column 0 of the result is the position, so the record's fields start at column 1.
    pg::Result r = db->execPrepared(statements(def_).selectByPos, pg::Params().integer(position));
    if (!r.ok()) {
        return failed(r);
    }
    if (r.rows() == 0) {
        return Status::NoRecord;
    }
    readRow(r, 0, 1, record);
    return Status::Ok;
}

Status ServerStore::readKeyRange(int key, const KeyRange& range, Direction direction,
    const std::optional<KeyAnchor>& anchor, int limit, Record& scratch, const KeySink& sink)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    pg::Params params;
    // Parameters go in the order low bound, high bound, anchor value, anchor position, limit; an
    // absent bound or anchor is sent as NULL.
    range.low.isNull() ? params.null() : params.bytes(range.low);
    range.high.isNull() ? params.null() : params.bytes(range.high);
    if (anchor) {
        params.bytes(anchor->value).integer(anchor->position);
    } else {
        params.null().null();
    }
    params.integer(limit);
    const ServerStatements& sql = statements(def_);
    pg::Result r
        = db->exec(direction == Direction::Forward ? sql.keyForward[key] : sql.keyBackward[key], params);
    if (!r.ok()) {
        return failed(r);
    }
    for (int i = 0; i < r.rows(); ++i) {
        // Column 0 is the position and column 1 the key's sort value, so fields start at column 2.
        // The anchor given to the sink is what a later call can pass to continue after this row.
        readRow(r, i, 2, scratch);
        if (!sink(KeyAnchor {r.bytes(i, 1), r.integer(i, 0)}, scratch)) {
            // A sink that stops ends the read early; that is still Ok.
            break;
        }
    }
    return Status::Ok;
}

Status ServerStore::readRecordOrder(std::int64_t after, int limit, Record& scratch, const PositionSink& sink)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    pg::Result r = db->exec(statements(def_).recordOrder, pg::Params().integer(after).integer(limit));
    if (!r.ok()) {
        return failed(r);
    }
    for (int i = 0; i < r.rows(); ++i) {
        readRow(r, i, 1, scratch);
        if (!sink(r.integer(i, 0), scratch)) {
            break;
        }
    }
    return Status::Ok;
}

std::string ServerStore::columnList(std::span<const ColumnRef> columns) const
{
    const std::string selected = schema::selectedColumns(def_, columns);
    // The position always comes first, where ResultRow and the paging read it; with no columns
    // asked the list is just "pos".
    return selected.empty() ? "pos" : "pos, " + selected;
}

Status ServerStore::readColumns(std::span<const ColumnRef> columns, const ColumnSink& sink)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    const std::string sql = "SELECT " + columnList(columns) + " FROM " + schema::table(def_)
        + " WHERE pos > $1 ORDER BY pos LIMIT $2";
    // Pages continue after the last position read. With 45000 rows there are pages of 20000, 20000
    // and 5000, and the short third page ends the loop; with exactly 40000 rows a third, empty
    // page ends it.
    std::int64_t after = 0;
    for (;;) {
        pg::Result page = db->exec(sql, pg::Params().integer(after).integer(kColumnPage));
        if (!page.ok()) {
            return failed(page);
        }
        if (!deliver(page, columns, sink) || page.rows() < kColumnPage) {
            return Status::Ok;
        }
        after = page.integer(page.rows() - 1, 0);
    }
}

Status ServerStore::readColumnsInKeyOrder(int key, std::span<const ColumnRef> columns, const ColumnSink& sink)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    // Pages continue after the sort value and position of the last row,
    // selected after the columns.
    const std::string k = schema::keyColumn(def_.keys[key]);
    const std::string select = "SELECT " + columnList(columns) + ", " + k + " FROM " + schema::table(def_);
    // Rows without a sort value are left out. The position breaks ties, so rows that share a sort
    // value are neither skipped nor repeated at a page boundary.
    const std::string first = select + " WHERE " + k + " IS NOT NULL ORDER BY " + k + ", pos LIMIT $1";
    const std::string next
        = select + " WHERE (" + k + ", pos) > ($1, $2::bigint) ORDER BY " + k + ", pos LIMIT $3";
    // The sort value comes after the position and the asked columns: with 2 columns it is result
    // column 3.
    const int anchorColumn = static_cast<int>(columns.size()) + 1;
    std::optional<KeyAnchor> anchor;
    for (;;) {
        pg::Result page = anchor
            ? db->exec(next, pg::Params().bytes(anchor->value).integer(anchor->position).integer(kColumnPage))
            : db->exec(first, pg::Params().integer(kColumnPage));
        if (!page.ok()) {
            return failed(page);
        }
        if (!deliver(page, columns, sink) || page.rows() < kColumnPage) {
            return Status::Ok;
        }
        const int last = page.rows() - 1;
        anchor = KeyAnchor {page.bytes(last, anchorColumn), page.integer(last, 0)};
    }
}

Status ServerStore::readDistinctKeyValues(int key, const KeyRange& range, const ValueSink& sink)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    pg::Params params;
    // A missing low bound becomes the empty byte string, the smallest value, so the read starts at
    // the first value; a missing high bound is sent as NULL.
    params.bytes(range.low.isNull() ? QByteArray("") : range.low);
    range.high.isNull() ? params.null() : params.bytes(range.high);
    pg::Result r = db->exec(statements(def_).distinctValues[key], params);
    if (!r.ok()) {
        return failed(r);
    }
    for (int i = 0; i < r.rows(); ++i) {
        if (!sink(r.bytes(i, 0))) {
            break;
        }
    }
    return Status::Ok;
}

Status ServerStore::readGroupCounts(
    int key, const KeyRange& range, std::span<const ColumnRef> columns, const GroupSink& sink)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    // The key's index bounds the rows; the server groups them and sends the
    // groups only. The count stands where a column read has the position.
    const std::string k = schema::keyColumn(def_.keys[key]);
    const std::string list = schema::selectedColumns(def_, columns);
    pg::Params params;
    params.bytes(range.low.isNull() ? QByteArray("") : range.low);
    // The low bound is inclusive and the high bound exclusive; $2 is only added when there is a
    // high bound, so the parameters match the placeholders.
    std::string where = " WHERE " + k + " >= $1";
    if (!range.high.isNull()) {
        where += " AND " + k + " < $2";
        params.bytes(range.high);
    }
    // count(*) takes column 0, the place a column read gives to the position, so ResultRow reads
    // the grouped columns at their usual offset. With no ORDER BY, groups come in whatever order
    // the server produces them.
    pg::Result groups = db->exec(
        "SELECT count(*), " + list + " FROM " + schema::table(def_) + where + " GROUP BY " + list, params);
    if (!groups.ok()) {
        return failed(groups);
    }
    ResultRow group(groups, columns);
    for (group.row = 0; group.row < groups.rows(); ++group.row) {
        if (!sink(group, groups.integer(group.row, 0))) {
            break;
        }
    }
    return Status::Ok;
}

std::int64_t ServerStore::count()
{
    pg::Connection* db = usable();
    if (!db) {
        // -1 marks a failure, since a count is otherwise never negative.
        return -1;
    }
    pg::Result r = db->exec(statements(def_).count);
    if (!r.ok()) {
        failed(r);
        return -1;
    }
    return r.integer(0, 0);
}

int ServerStore::keyOfConstraint(const std::string& name) const
{
    for (int k = 0; k < static_cast<int>(def_.keys.size()); ++k) {
        // indexName gives the name quoted, so the server's bare constraint name is wrapped in
        // double quotes before comparing.
        if (schema::indexName(def_, def_.keys[k]) == "\"" + name + "\"") {
            return k;
        }
    }
    return -1;
}

pg::Result ServerStore::write(pg::Connection& db, const std::string& sql, const pg::Params& params)
{
    // Outside a batch the statement runs on its own.
    if (session_->batchDepth == 0) {
        return db.execPrepared(sql, params);
    }
    // Inside a batch, the savepoint lets a refused statement be undone alone and the batch's
    // transaction go on; the caller still gets the statement's own error. The batch is marked
    // failed only when the savepoint itself cannot be made or ended.
    if (pg::Result s = db.exec("SAVEPOINT kv_write"); !s.ok()) {
        session_->batchFailed = true;
        return s;
    }
    pg::Result r = db.execPrepared(sql, params);
    if (pg::Result end = db.exec(r.ok() ? "RELEASE SAVEPOINT kv_write" : "ROLLBACK TO SAVEPOINT kv_write");
        !end.ok()) {
        session_->batchFailed = true;
        return end;
    }
    return r;
}

// A write that keeps history needs its own transaction outside a batch:
// the change and its entries are stored together or not at all.
Status ServerStore::beginOwn(pg::Connection& db, bool needed, std::optional<pg::Transaction>& own)
{
    // Inside a batch its transaction already covers the write: `own` stays empty and committed()
    // passes the status through.
    if (needed && session_->batchDepth == 0) {
        own.emplace(db);
        if (!own->started().ok()) {
            return failed(own->started());
        }
    }
    return Status::Ok;
}

Status ServerStore::committed(std::optional<pg::Transaction>& own, Status s)
{
    // Commits only when the work succeeded and a transaction of its own was opened.
    if (s != Status::Ok || !own) {
        return s;
    }
    if (pg::Result c = own->commit(); !c.ok()) {
        return failed(c);
    }
    return Status::Ok;
}

Status ServerStore::insert(const Record& record, std::int64_t& position)
{
    return addRecord(record, position, false);
}

Status ServerStore::insertAt(const Record& record, std::int64_t& position)
{
    return addRecord(record, position, true);
}

Status ServerStore::addRecord(const Record& record, std::int64_t& position, bool atPosition)
{
    // Cleared so that a duplicate from an earlier call is not reported for this one.
    duplicateKey_ = -1;
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    // Whether the position is free and its filling are one transaction.
    std::optional<pg::Transaction> own;
    // Writing at a position needs the check and the insert in one transaction; kept history needs
    // the row and its entries together.
    if (const Status s = beginOwn(*db, atPosition || history::keptFor(def_), own); s != Status::Ok) {
        return s;
    }
    // A position a record holds (one another program added there) leaves
    // the row to go where the file puts a new one.
    bool free = false;
    // Only a position above 0 is looked up; 0 or less is never taken as free.
    if (atPosition && position > 0) {
        pg::Result held = db->execPrepared(statements(def_).selectByPos, pg::Params().integer(position));
        if (!held.ok()) {
            return failed(held);
        }
        free = held.rows() == 0;
    }
    // `free` decides whether the row goes to that position. With insertAt at position 12 held by
    // another row, `free` is false, the row is inserted where the file puts new ones, and
    // `position` is overwritten with where it went.
    return committed(own, insertRow(*db, record, position, free));
}

Status ServerStore::insertRow(
    pg::Connection& db, const Record& record, std::int64_t& position, bool atPosition)
{
    pg::Params params;
    if (atPosition) {
        params.integer(position);
    }
    addRowParams(params, record, true);
    // Both insert statements return the new row's position in column 0.
    pg::Result r = write(db, atPosition ? statements(def_).insertAt : statements(def_).insert, params);
    if (!r.ok()) {
        return refusedOrFailed(r);
    }
    position = r.integer(0, 0);
    // History gets no values before and the new record as the values after, at the position just
    // given.
    return writeHistory(nullptr, &record, position);
}

Status ServerStore::insertNumbered(int key, Record& record, std::int64_t& position)
{
    duplicateKey_ = -1;
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    // The number goes into the field of the key's first component.
    const int field = def_.keys[key].components[0].field;
    // The number is taken under a lock of the file's numbering held to the
    // end of the transaction: a station adding at the same moment waits and
    // then sees this row.
    std::optional<pg::Transaction> own;
    if (const Status s = beginOwn(*db, true, own); s != Status::Ok) {
        return s;
    }
    // The lock lasts to the end of the transaction; inside a batch that is the end of the batch.
    pg::Result r = db->exec("SELECT pg_advisory_xact_lock($1, $2)",
        pg::Params().integer(kApplicationLock).integer(numberingLock(def_)));
    if (r.ok()) {
        r = db->exec(statements(def_).highestNumber);
    }
    if (!r.ok()) {
        // A failed statement leaves the batch's transaction usable only for a rollback, so the
        // batch is marked failed; outside a batch there is nothing to mark.
        session_->batchFailed = session_->batchDepth > 0;
        return failed(r);
    }
    // No row counts as 0, so the first number of an empty file is 1.
    const std::int64_t highest = r.rows() == 0 ? 0 : r.integer(0, 0);
    // The number must fit the 32-bit field: once the highest is INT32_MAX, none is left.
    if (highest >= INT32_MAX) {
        return failed(QStringLiteral("No more numbers are available"));
    }
    record.setInteger(field, static_cast<std::int32_t>(highest + 1));
    const Status s = committed(own, insertRow(*db, record, position));
    if (s != Status::Ok) {
        // On failure the field is set back to 0, so the caller is not left holding a number that
        // was never stored.
        record.setInteger(field, 0);
    }
    return s;
}

Status ServerStore::update(std::int64_t position, const Record& record, const Record* asRead)
{
    duplicateKey_ = -1;
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    const bool kept = history::keptFor(def_);
    std::optional<pg::Transaction> own;
    // Comparing with what was read, or keeping history, needs the locked read and the write in one
    // transaction.
    if (const Status s = beginOwn(*db, asRead || kept, own); s != Status::Ok) {
        return s;
    }
    std::optional<Record> stored;
    if (asRead || kept) {
        // Compare on write: the stored row, locked until the end of the
        // transaction, must still be the one this station read. It is also
        // what the history keeps as the values before.
        pg::Result r
            = db->execPrepared(statements(def_).selectByPosForUpdate, pg::Params().integer(position));
        if (!r.ok()) {
            session_->batchFailed = session_->batchDepth > 0;
            return failed(r);
        }
        if (r.rows() == 0) {
            // A missing row is reported as Changed when the caller compares with what it read, and
            // as NoRecord otherwise.
            lastError_ = asRead ? QStringLiteral("Record deleted") : QStringLiteral("Record not found");
            return asRead ? Status::Changed : Status::NoRecord;
        }
        stored.emplace(def_);
        readRow(r, 0, 1, *stored);
        if (asRead && !(*stored == *asRead)) {
            lastError_ = QStringLiteral("Record changed: ") + storedMeanwhile(*asRead, *stored);
            return Status::Changed;
        }
    }
    pg::Params params;
    addRowParams(params, record, true);
    // The position is the update statement's last parameter, after the row values and key values.
    params.integer(position);
    if (kept) {
        // A write that changes no stored byte records nothing and is a plain
        // update.
        std::vector<HistoryEntry> entries = history::entriesFor(&*stored, &record, position);
        // No entries means no stored byte changes; the write falls through to the plain update.
        if (!entries.empty()) {
            return committed(own, updateWithHistory(*db, std::move(params), entries));
        }
    }
    pg::Result r = write(*db, statements(def_).update, params);
    if (!r.ok()) {
        return refusedOrFailed(r);
    }
    // No row updated means the row is gone: Changed for a write that compares, NoRecord otherwise.
    if (r.affected() == 0) {
        return asRead ? Status::Changed : Status::NoRecord;
    }
    return committed(own, Status::Ok);
}

Status ServerStore::remove(std::int64_t position)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    const bool kept = history::keptFor(def_);
    std::optional<pg::Transaction> own;
    if (const Status s = beginOwn(*db, kept, own); s != Status::Ok) {
        return s;
    }
    // With history, the delete returns the removed row, whose values the history keeps as the
    // values before.
    pg::Result r = write(*db, kept ? statements(def_).deleteByPosReturning : statements(def_).deleteByPos,
        pg::Params().integer(position));
    if (!r.ok()) {
        return failed(r);
    }
    if (r.affected() == 0) {
        return Status::NoRecord;
    }
    // Without history no transaction of its own was opened, so there is nothing to commit.
    if (!kept) {
        return Status::Ok;
    }
    Record stored(def_);
    // As in the position reads, the row's fields start at result column 1.
    readRow(r, 0, 1, stored);
    return committed(own, writeHistory(&stored, nullptr, position));
}

Status ServerStore::lockFileUntilBatchEnds()
{
    // The lock lasts to the end of the transaction, so it only means something inside a batch.
    if (session_->batchDepth == 0) {
        return failed(QStringLiteral("A lock held until the batch ends needs an open batch"));
    }
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    if (pg::Result r = db->exec(statements(def_).lockWriters); !r.ok()) {
        // A failed lock statement leaves the transaction usable only for a rollback, so the batch
        // is marked failed.
        session_->batchFailed = true;
        return failed(r);
    }
    return Status::Ok;
}

bool ServerStore::beginBatch()
{
    return beginWith("BEGIN");
}

bool ServerStore::beginSnapshot()
{
    return beginWith("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

// Nested batches join the outermost one, whatever it began with.
bool ServerStore::beginWith(const char* statement)
{
    // A nested begin only counts: beginSnapshot inside an open beginBatch runs in the read-write
    // transaction already open.
    if (session_->batchDepth > 0) {
        ++session_->batchDepth;
        return true;
    }
    pg::Connection* db = usable();
    if (!db) {
        return false;
    }
    if (pg::Result r = db->exec(statement); !r.ok()) {
        failed(r);
        return false;
    }
    session_->batchDepth = 1;
    // A new transaction starts with no failure carried over.
    session_->batchFailed = false;
    return true;
}

bool ServerStore::commitBatch()
{
    if (session_->batchDepth == 0) {
        return true;
    }
    // An inner commit only lowers the depth (2 becomes 1) and sends nothing; it reports whether
    // the batch is still sound.
    if (--session_->batchDepth > 0) {
        return !session_->batchFailed;
    }
    // live() rather than connection(): a broken connection is not replaced, since the transaction
    // went with it, and no settings are sent before the ROLLBACK or COMMIT.
    pg::Connection* db = session_->live();
    if (session_->batchFailed || !db) {
        lastError_
            = db ? QStringLiteral("The batch was abandoned after an earlier failure") : session_->errorText();
        if (db) {
            db->exec("ROLLBACK");
        }
        session_->batchFailed = false;
        // Settings made inside the undone transaction are gone; this has them made again before
        // the next statement.
        session_->transactionUndone();
        return false;
    }
    pg::Result r = db->exec("COMMIT");
    if (!r.ok()) {
        failed(r);
        // A failed commit undoes the transaction too, so its settings must be made again.
        session_->transactionUndone();
        return false;
    }
    return true;
}

void ServerStore::rollbackBatch()
{
    if (session_->batchDepth == 0) {
        return;
    }
    // A rollback at any depth ends the whole batch at once, however deeply it was nested.
    session_->batchDepth = 0;
    session_->batchFailed = false;
    if (pg::Connection* db = session_->live()) {
        db->exec("ROLLBACK");
    }
    session_->transactionUndone();
}

} // namespace kv::server
