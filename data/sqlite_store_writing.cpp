// Writing the rows of a SQLite record file: inserts with numbering, updates
// that refuse to overwrite another program's change, deletes, batches and
// compaction.

#include "data/file_manager_internal.h"
#include "data/key_encoding.h"
#include "data/row_codec.h"
#include "data/sqlite_store.h"

namespace kv {

using namespace detail;

namespace {

// The value of a key whose only component is a 32-bit integer.
std::int64_t decodeKeyInteger(const QByteArray& sortValue)
{
    // Shorter than four bytes gives 0.
    if (sortValue.size() < 4) {
        return 0;
    }
    std::uint32_t v = 0;
    // The first four bytes are read big-endian, then the top bit is flipped back: bytes 80 00 00
    // 05 give 0x80000005 ^ 0x80000000 = 5, and 7F FF FF FF gives -1.
    for (int i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(sortValue[i]);
    }
    return static_cast<std::int32_t>(v ^ 0x80000000u);
}

} // namespace

// One sort value per key in def_.keys order, so index k lines up with keyInsert[k] and
// keyDelete[k]; writeKeys reads a null value as no key row.
SqliteStore::SortValues SqliteStore::sortValues(const Record& record) const
{
    SortValues values;
    values.reserve(def_.keys.size());
    for (const KeyDef& key : def_.keys) {
        values.push_back(keyValue(record, key));
    }
    return values;
}

// A null before or after stands for a record with no key rows: inserts pass no before, remove
// passes no after. The first failure returns at once, leaving earlier keys' writes inside the
// caller's transaction.
Status SqliteStore::writeKeys(std::int64_t position, const SortValues* before, const SortValues* after)
{
    for (std::size_t k = 0; k < def_.keys.size(); ++k) {
        const QByteArray none;
        const QByteArray& from = before ? (*before)[k] : none;
        const QByteArray& to = after ? (*after)[k] : none;
        // isNull is compared too, because QByteArray counts a null and an empty array as equal,
        // while here null means no row and empty is a real sort value.
        if (from.isNull() == to.isNull() && from == to) {
            continue;
        }
        if (!from.isNull()) {
            sql::Statement* stmt = prepared(sqlText_.keyDelete[k]);
            if (!stmt) {
                return Status::Error;
            }
            sql::StatementUse use(*stmt);
            use->bindBlob(1, from);
            use->bindInt(2, position);
            if (const Status s = stepWrite(*use); s != Status::Ok) {
                return s;
            }
        }
        if (!to.isNull()) {
            sql::Statement* stmt = prepared(sqlText_.keyInsert[k]);
            if (!stmt) {
                return Status::Error;
            }
            sql::StatementUse use(*stmt);
            use->bindBlob(1, to);
            use->bindInt(2, position);
            if (const Status s = stepWrite(*use); s != Status::Ok) {
                // Records which key refused so the caller can report it; the writers that reset it
                // leave -1 otherwise.
                if (s == Status::Duplicate) {
                    duplicateKey_ = static_cast<int>(k);
                }
                return s;
            }
        }
    }
    return Status::Ok;
}

// The row and its key rows, inside a transaction the caller holds.
Status SqliteStore::insertRow(const Record& record, const SortValues& values, std::int64_t& position)
{
    sql::Statement* stmt = prepared(sqlText_.insert);
    if (!stmt) {
        return Status::Error;
    }
    std::int64_t added = 0;
    {
        sql::StatementUse use(*stmt);
        rowcodec::bind(*use, 1, record);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
        // Read straight after the row's own insert: this is the pos its key rows are written
        // under.
        added = sqlite3_last_insert_rowid(db_.get());
    }
    const Status s = writeKeys(added, nullptr, &values);
    // Set only on success, so a failed insert leaves the caller's value untouched.
    if (s == Status::Ok) {
        position = added;
    }
    return s;
}

Status SqliteStore::insert(const Record& record, std::int64_t& position)
{
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    // A plain insert can raise the highest number, so insertNumbered's cached value is dropped.
    batchHighest_.reset();
    // Sort values first: nothing is held while they are computed.
    const SortValues values = sortValues(record);
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return failed();
    }
    const Status s = insertRow(record, values, position);
    if (s == Status::Ok && !tx.commit()) {
        return failed();
    }
    return s;
}

Status SqliteStore::insertMany(std::span<const Record> records, int& failed)
{
    failed = -1;
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    batchHighest_.reset();
    // One savepoint for the lot: a refusal undoes every row of this call.
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return this->failed();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::int64_t position = 0;
        // failed names the index of the first refused record; it stays -1 if all went in or the
        // call failed before the loop.
        const Status s = insertRow(records[i], sortValues(records[i]), position);
        if (s != Status::Ok) {
            failed = static_cast<int>(i);
            return s;
        }
    }
    return tx.commit() ? Status::Ok : this->failed();
}

Status SqliteStore::insertNumbered(int key, Record& record, std::int64_t& position)
{
    duplicateKey_ = -1;
    // Highest number through the key, plus one, added at once inside a write
    // transaction so that no other program can take the same number meanwhile.
    const int field = def_.keys[key].components[0].field;
    if (batchLost()) {
        return Status::Error;
    }
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return failed();
    }
    sql::Statement* top = prepared(sqlText_.highestAutoNumber);
    if (!top) {
        return Status::Error;
    }
    std::int64_t highest = 0;
    if (batchHighest_) {
        // Inside a batch nobody else can write, so the highest number is known.
        highest = *batchHighest_;
    } else {
        sql::StatementUse use(*top);
        // An empty key table leaves highest at 0, so the first number given is 1.
        const int rc = use->step();
        if (rc == SQLITE_ROW) {
            highest = decodeKeyInteger(use->columnBlob(0));
        } else if (rc != SQLITE_DONE) {
            return failed();
        }
    }
    // Stops before highest + 1 would overflow the 32-bit field; INT32_MAX itself can be stored.
    if (highest >= INT32_MAX) {
        return failed(QStringLiteral("No more numbers are available"));
    }
    record.setInteger(field, static_cast<std::int32_t>(highest + 1));
    const Status s = insertRow(record, sortValues(record), position);
    if (s != Status::Ok) {
        // The field goes back to 0 so the caller is not left holding a number that was never
        // stored.
        record.setInteger(field, 0);
        batchHighest_.reset();
        return s;
    }
    if (batchDepth_ > 0) {
        // Cached before commit; a failed commit clears it again below.
        batchHighest_ = highest + 1;
    }
    if (!tx.commit()) {
        record.setInteger(field, 0);
        batchHighest_.reset();
        return failed();
    }
    return Status::Ok;
}

Status SqliteStore::update(std::int64_t position, const Record& record, const Record* asRead)
{
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    // after is computed outside the transaction as in insert; before needs the stored row and
    // comes after the read.
    const SortValues after = sortValues(record);
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return failed();
    }
    // The stored row tells which key rows to move; with `asRead`, it must
    // still be the one read: another program's change is not overwritten.
    Record stored(def_);
    const Status read = readAt(position, stored);
    // With asRead, a vanished row counts as Changed, a conflict; without it, it is NoRecord with
    // its own message.
    if (read == Status::NoRecord && asRead) {
        lastError_ = QStringLiteral("Record deleted");
        return Status::Changed;
    }
    if (read == Status::NoRecord) {
        lastError_ = QStringLiteral("Record not found");
    }
    if (read != Status::Ok) {
        return read;
    }
    if (asRead && !(stored == *asRead)) {
        lastError_ = QStringLiteral("Record changed");
        return Status::Changed;
    }
    batchHighest_.reset();
    sql::Statement* stmt = prepared(sqlText_.update);
    if (!stmt) {
        return Status::Error;
    }
    {
        sql::StatementUse use(*stmt);
        // bind returns the next free parameter index after the data columns, which is where the
        // trailing pos=? goes.
        use->bindInt(rowcodec::bind(*use, 1, record), position);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
    }
    // The stored row's sort values name the key rows that exist now; writeKeys moves only those
    // that differ from after.
    const SortValues before = sortValues(stored);
    const Status s = writeKeys(position, &before, &after);
    if (s == Status::Ok && !tx.commit()) {
        return failed();
    }
    return s;
}

Status SqliteStore::remove(std::int64_t position)
{
    if (batchLost()) {
        return Status::Error;
    }
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return failed();
    }
    Record stored(def_);
    const Status read = readAt(position, stored);
    if (read == Status::NoRecord) {
        lastError_ = QStringLiteral("Record not found");
        return read;
    }
    if (read != Status::Ok) {
        return read;
    }
    sql::Statement* stmt = prepared(sqlText_.deleteByPos);
    if (!stmt) {
        return Status::Error;
    }
    batchHighest_.reset();
    {
        sql::StatementUse use(*stmt);
        use->bindInt(1, position);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
    }
    const SortValues before = sortValues(stored);
    // A null after removes every key row of the record and adds none.
    const Status s = writeKeys(position, &before, nullptr);
    if (s == Status::Ok && !tx.commit()) {
        return failed();
    }
    return s;
}

bool SqliteStore::compact()
{
    // Read-only files and a lost batch are refused; inside a batch the vacuum waits for the
    // outermost commitBatch, since SQLite cannot VACUUM within a transaction.
    if (readOnly_ || batchLost()) {
        return false;
    }
    if (batchDepth_ > 0) {
        compactPending_ = true;
        return true;
    }
    compactPending_ = false;
    const auto pragmaValue = [this](const char* text) -> std::int64_t {
        sql::Statement* s = db_.cached(text);
        if (!s) {
            return 0;
        }
        sql::StatementUse use(*s);
        return use->step() == SQLITE_ROW ? use->columnInt(0) : 0;
    };
    const std::int64_t freePages = pragmaValue("PRAGMA freelist_count");
    const std::int64_t pages = pragmaValue("PRAGMA page_count");
    // Rewrites only when at least a quarter of the pages are free: 100 pages with 20 free gives 80
    // < 100 and skips; with 25 free, 100 is not less, so it vacuums.
    if (freePages * 4 < pages) {
        return true; // not worth rewriting the file
    }
    return db_.exec("VACUUM");
}

bool SqliteStore::beginBatch()
{
    if (batchDepth_ == 0) {
        // Only the outermost call opens the transaction; IMMEDIATE takes the write lock at once,
        // while a read-only file begins a deferred one.
        if (!db_.exec(readOnly_ ? "BEGIN" : "BEGIN IMMEDIATE")) {
            lastError_ = db_.errorText();
            return false;
        }
        // A negative cache_size is in KiB, so the batch runs with kBatchCacheKb KiB until commit
        // or rollback restores kCacheKb.
        db_.exec(pragma("cache_size", -kBatchCacheKb));
    }
    ++batchDepth_;
    return true;
}

bool SqliteStore::commitBatch()
{
    if (batchDepth_ == 0 || !db_) {
        return false;
    }
    // Nested calls only count down; the outermost one commits.
    if (--batchDepth_ > 0) {
        return true;
    }
    batchHighest_.reset();
    bool ok = false;
    // A lost batch is never committed: it falls through to the rollback and returns false.
    if (!batchLost()) {
        ok = db_.exec("COMMIT");
        if (!ok) {
            lastError_ = db_.errorText(); // before the rollback replaces it
        }
    }
    if (!ok) {
        db_.exec("ROLLBACK");
    }
    db_.exec(pragma("cache_size", -kCacheKb));
    // A compact deferred during the batch runs only after a successful commit.
    if (ok && compactPending_) {
        compact();
    }
    return ok;
}

void SqliteStore::rollbackBatch()
{
    if (batchDepth_ == 0 || !db_) {
        return;
    }
    // Drops every nesting level at once, so later commitBatch calls from outer levels return
    // false.
    batchDepth_ = 0;
    compactPending_ = false;
    batchHighest_.reset();
    db_.exec("ROLLBACK");
    db_.exec(pragma("cache_size", -kCacheKb));
}

} // namespace kv
