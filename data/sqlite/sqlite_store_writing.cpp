// Writing the rows of a SQLite record file: inserts with numbering, updates
// that refuse to overwrite another program's change, deletes, batches and
// compaction.

#include "data/record/record_change.h"
#include "data/sqlite/row_codec.h"
#include "data/sqlite/sqlite_settings.h"
#include "data/sqlite/sqlite_store.h"
#include "data/store/key_encoding.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace kv {

using namespace detail;

namespace {

// The value of a key whose only component is a 32-bit integer.
std::int64_t decodeKeyInteger(const QByteArray& sortValue)
{
    // Reads the first four bytes big-endian and flips the top bit back. For example, bytes 80 00
    // 00 2A give 0x8000002A, then 42, and 7F FF FF FF give -1. A value shorter than four bytes
    // counts as 0, so numbering then starts at 1.
    if (sortValue.size() < 4) {
        return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(sortValue[i]);
    }
    return static_cast<std::int32_t>(v ^ 0x80000000u);
}

} // namespace

// Gives one value per key. With `other`, a key whose fields are equal in both records gets null,
// so writeKeys and refusedByUniqueKey skip it. While fromRows_ is set, keys that accept equal
// values also get null, because their rows will be made from the stored records.
SqliteStore::SortValues SqliteStore::sortValues(const Record& record, const Record* other) const
{
    // Key rows that will be made from the records need no values now.
    const bool uniqueOnly = fromRows_ > 0;
    SortValues values;
    values.reserve(file_.def.keys.size());
    for (const KeyDef& key : file_.def.keys) {
        const bool unmoved = (uniqueOnly && !key.unique) || (other && sameKeyFields(record, *other, key));
        values.push_back(unmoved ? QByteArray() : keyValue(record, key));
    }
    return values;
}

namespace {

// Null and empty have to count as different, since QByteArray's == treats them as equal. A key
// that leaves the record out (null) is not the same as a key whose value is an empty blob.
bool differs(const QByteArray& a, const QByteArray& b)
{
    return a.isNull() != b.isNull() || a != b;
}

} // namespace

// The text has the shape of SQLite's own unique-constraint message. This check's refusal therefore
// reads the same as the key table's constraint failing.
Status SqliteStore::refusedByKey(std::size_t key)
{
    duplicateKey_ = static_cast<int>(key);
    file_.lastError = QStringLiteral("UNIQUE constraint failed: %1.sort")
                          .arg(QString::fromStdString(schema::keyTableName(file_.def, file_.def.keys[key])));
    return Status::Duplicate;
}

// Only unique keys whose new value is present and differs from `before` are looked up. A row
// returned by keyTaken means another record holds the value. Because this runs before any write, a
// refusal leaves nothing written.
Status SqliteStore::refusedByUniqueKey(const SortValues* before, const SortValues& after)
{
    for (std::size_t k = 0; k < file_.def.keys.size(); ++k) {
        const KeyDef& key = file_.def.keys[k];
        if (!key.unique || after[k].isNull() || (before && !differs((*before)[k], after[k]))) {
            continue;
        }
        sql::Statement* stmt = prepared(file_.sqlText.keyTaken[k]);
        if (!stmt) {
            return Status::Error;
        }
        sql::StatementUse use(*stmt);
        use->bindBlobInPlace(1, after[k]);
        const int rc = use->step();
        if (rc == SQLITE_ROW) {
            return refusedByKey(k);
        }
        if (rc != SQLITE_DONE) {
            return failed();
        }
    }
    return Status::Ok;
}

// Binds the sort value as the first parameter and the position as the second, for either a key's
// insert or its delete.
Status SqliteStore::stepKeyRow(const std::string& sql, const QByteArray& value, std::int64_t position)
{
    sql::Statement* stmt = prepared(sql);
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    use->bindBlobInPlace(1, value);
    use->bindInt(2, position);
    return stepWrite(*use);
}

// The old row is deleted before the new one is inserted. For example, moving position 7 from "A"
// to "B" deletes (A,7) and then inserts (B,7). Null on one side skips that half, and equal values
// skip the key.
Status SqliteStore::writeKeys(std::int64_t position, const SortValues* before, const SortValues* after)
{
    for (std::size_t k = 0; k < file_.def.keys.size(); ++k) {
        const QByteArray none;
        const QByteArray& from = before ? (*before)[k] : none;
        const QByteArray& to = after ? (*after)[k] : none;
        if (!differs(from, to)) {
            continue;
        }
        if (!from.isNull()) {
            if (const Status s = stepKeyRow(file_.sqlText.keyDelete[k], from, position); s != Status::Ok) {
                return s;
            }
        }
        if (!to.isNull()) {
            if (const Status s = stepKeyRow(file_.sqlText.keyInsert[k], to, position); s != Status::Ok) {
                if (s == Status::Duplicate) {
                    duplicateKey_ = static_cast<int>(k);
                }
                return s;
            }
        }
    }
    return Status::Ok;
}

// Only the first failure marks the batch as broken, so brokenBy_ keeps the reason it failed first.
// Later failures pass through without replacing it.
Status SqliteStore::writtenInPart(Status s)
{
    // Outside a batch the operation's own transaction is rolled back.
    if (s != Status::Ok && batchDepth_ > 0 && !batchBroken_) {
        batchBroken_ = true;
        brokenBy_ = file_.lastError;
    }
    return s;
}

// The new position is read from SQLite's last inserted rowid while the statement is still in use.
// Outside a batch the key rows are written at once; inside one they go through holdKeyRows.
Status SqliteStore::insertRow(const Record& record, const SortValues& values, std::int64_t& position)
{
    sql::Statement* stmt = prepared(file_.sqlText.insert);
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
        added = sqlite3_last_insert_rowid(file_.db.get());
    }
    position = added;
    if (batchDepth_ == 0) {
        return writeKeys(added, nullptr, &values);
    }
    return holdKeyRows(values, added);
}

// Key rows are always written at once here, never held. Rows made from the records cover only
// positions from fromRows_ upward, and a position put back can be lower than that.
Status SqliteStore::insertRowAt(const Record& record, const SortValues& values, std::int64_t position)
{
    sql::Statement* stmt = prepared(file_.sqlText.insertAt);
    if (!stmt) {
        return Status::Error;
    }
    {
        sql::StatementUse use(*stmt);
        use->bindInt(1, position);
        rowcodec::bind(*use, 2, record);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
    }
    return writeKeys(position, nullptr, &values);
}

// waiting_ is sized on first use, one KeyRows per key. A unique key's row is written now, so that
// the next equal value is refused. A key that accepts equal values is held only until fromRows_ is
// set; after that sortValues already gave it null.
Status SqliteStore::holdKeyRows(const SortValues& values, std::int64_t position)
{
    if (waiting_.empty()) {
        waiting_.resize(file_.def.keys.size());
    }
    for (std::size_t k = 0; k < file_.def.keys.size(); ++k) {
        if (values[k].isNull()) {
            continue;
        }
        if (file_.def.keys[k].unique) {
            if (const Status s = stepKeyRow(file_.sqlText.keyInsert[k], values[k], position);
                s != Status::Ok) {
                if (s == Status::Duplicate) {
                    duplicateKey_ = static_cast<int>(k);
                }
                return writtenInPart(s);
            }
        } else if (fromRows_ == 0) {
            waiting_[k].add(values[k], position);
        }
    }
    // The held memory is summed again across all keys after each record, and only while rows are
    // still being held.
    if (fromRows_ == 0) {
        waitingBytes_ = 0;
        for (const KeyRows& rows : waiting_) {
            waitingBytes_ += rows.memory();
        }
    }
    // For example, if the record at position 5000 brings the total past the limit, its rows stay
    // held and fromRows_ becomes 5001.
    if (fromRows_ == 0 && waitingBytes_ >= waitingBytesAtMost_) {
        // Enough held: the rows of the records added after this one are made
        // from the records (new records take higher positions).
        fromRows_ = position + 1;
    }
    return Status::Ok;
}

// 32 << 20 is 33,554,432 bytes, so 32 MiB of held key rows.
std::size_t SqliteStore::waitingBytesAtMost_ = std::size_t(32) << 20;

std::size_t SqliteStore::setWaitingBytesAtMost(std::size_t bytes)
{
    return std::exchange(waitingBytesAtMost_, bytes);
}

// Writes the rows in the order they are given, 64 to a statement with 128 parameters, and any
// remainder one row at a time. For example, 150 rows take two statements of 64 and then 22 single
// inserts.
Status SqliteStore::addKeyRows(std::size_t key, const KeyRows& rows)
{
    constexpr std::size_t kRowsTogether = 64;
    const std::string& one = file_.sqlText.keyInsert[key];
    const std::string many = [&] {
        std::string text
            = "INSERT INTO " + schema::keyTable(file_.def, file_.def.keys[key]) + " (sort, pos) VALUES (?,?)";
        for (std::size_t i = 1; i < kRowsTogether; ++i) {
            text += ",(?,?)";
        }
        return text;
    }();
    std::size_t next = 0;
    while (next < rows.size()) {
        const bool together = rows.size() - next >= kRowsTogether;
        sql::Statement* stmt = prepared(together ? many : one);
        if (!stmt) {
            return Status::Error;
        }
        sql::StatementUse use(*stmt);
        const std::size_t end = together ? next + kRowsTogether : next + 1;
        // Parameters alternate, value then position, so row i of a group takes parameters 2i+1 and
        // 2i+2. `next` moves forward as each row is bound.
        for (int p = 1; next < end; ++next) {
            use->bindBlobInPlace(p++, rows.value(next));
            use->bindInt(p++, rows.position(next));
        }
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            if (s == Status::Duplicate) {
                duplicateKey_ = static_cast<int>(key);
            }
            return s;
        }
    }
    return Status::Ok;
}

// When fromRows_ is set, writeKeysFromRecords writes both the held rows and those made from the
// records. Otherwise each key's held rows are sorted and added. The held state is dropped whether
// this works or not, and a failure marks the batch as broken.
Status SqliteStore::writeWaitingKeys()
{
    if (waitingBytes_ == 0 && fromRows_ == 0) {
        return Status::Ok;
    }
    Status s = Status::Ok;
    if (fromRows_ > 0) {
        s = writeKeysFromRecords();
    } else {
        for (std::size_t k = 0; k < waiting_.size() && s == Status::Ok; ++k) {
            waiting_[k].sort();
            s = addKeyRows(k, waiting_[k]);
        }
    }
    dropWaitingKeys();
    return writtenInPart(s);
}

void SqliteStore::dropWaitingKeys()
{
    waiting_.clear();
    waitingBytes_ = 0;
    fromRows_ = 0;
}

// The record's row is deleted first, then the key rows of the stored values. Its callers write the
// waiting key rows beforehand, so fromRows_ is 0 here and every key's value is made.
Status SqliteStore::removeRow(std::int64_t position, const Record& stored)
{
    sql::Statement* stmt = prepared(file_.sqlText.deleteByPos);
    if (!stmt) {
        return Status::Error;
    }
    {
        sql::StatementUse use(*stmt);
        use->bindInt(1, position);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
    }
    const SortValues before = sortValues(stored);
    return writtenInPart(writeKeys(position, &before, nullptr));
}

Status SqliteStore::insert(const Record& record, std::int64_t& position)
{
    return addRecord(record, position, false);
}

Status SqliteStore::insertAt(const Record& record, std::int64_t& position)
{
    return addRecord(record, position, true);
}

// duplicateKey_ is cleared so that a value from an earlier call is not reported for this one.
Status SqliteStore::addRecord(const Record& record, std::int64_t& position, bool atPosition)
{
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    // A row put back at its position has its key rows written at once, and
    // those waiting for the batch's end go first: once too many wait, the
    // rest are made from the records after the first waiting one, which an
    // older position is not.
    if (atPosition) {
        if (const Status s = writeWaitingKeys(); s != Status::Ok) {
            return s;
        }
    }
    // An added record can carry any value in a numbered key, so the highest number cached for the
    // batch is dropped and read again next time.
    batchHighest_.reset();
    // Sort values first: nothing is held while they are computed.
    const SortValues values = sortValues(record);
    sql::Transaction tx(file_.db);
    if (!tx.ok()) {
        return failed();
    }
    Status s = refusedByUniqueKey(nullptr, values);
    // A position a record holds (one another program added there) leaves
    // the row to go where a new one goes.
    bool free = false;
    // A position of 0 or less always takes the next new position. A read error is returned; a
    // record found at the position sends the row to a new position.
    if (s == Status::Ok && atPosition && position > 0) {
        Record holder(file_.def);
        const Status read = readAt(position, holder);
        free = read == Status::NoRecord;
        s = read == Status::Error ? read : Status::Ok;
    }
    if (s == Status::Ok) {
        // insertRow sets `position` to the position it was given, which can differ from the one
        // asked for.
        s = free ? insertRowAt(record, values, position) : insertRow(record, values, position);
    }
    if (s == Status::Ok) {
        s = writeHistory(nullptr, &record, position);
    }
    if (s == Status::Ok && !tx.commit()) {
        return failed();
    }
    return s;
}

// Numbers come from the key's first component. For example, if the highest stored number is 41,
// the record gets 42. The number is read, checked and written in one transaction.
Status SqliteStore::insertNumbered(int key, Record& record, std::int64_t& position)
{
    duplicateKey_ = -1;
    // Highest number through the key, plus one, added at once inside a write
    // transaction so that no other program can take the same number meanwhile.
    const int field = file_.def.keys[key].components[0].field;
    if (batchLost()) {
        return Status::Error;
    }
    sql::Transaction tx(file_.db);
    if (!tx.ok()) {
        return failed();
    }
    sql::Statement* top = prepared(file_.sqlText.highestAutoNumber);
    if (!top) {
        return Status::Error;
    }
    std::int64_t highest = 0;
    if (batchHighest_) {
        // Inside a batch nobody else can write, so the highest number is known.
        highest = *batchHighest_;
    } else {
        // The numbered key is unique: its rows are never held back.
        sql::StatementUse use(*top);
        const int rc = use->step();
        if (rc == SQLITE_ROW) {
            // The highest key row's sort value is decoded. No row leaves `highest` at 0.
            highest = decodeKeyInteger(use->columnBlob(0));
        } else if (rc != SQLITE_DONE) {
            return failed();
        }
    }
    if (highest >= INT32_MAX) {
        return failed(QStringLiteral("No more numbers are available"));
    }
    record.setInteger(field, static_cast<std::int32_t>(highest + 1));
    const SortValues values = sortValues(record);
    Status s = refusedByUniqueKey(nullptr, values);
    if (s == Status::Ok) {
        s = insertRow(record, values, position);
    }
    if (s == Status::Ok) {
        s = writeHistory(nullptr, &record, position);
    }
    // On failure the record's field is set back to 0 and the cached number is dropped, so a retry
    // reads the number again.
    if (s != Status::Ok) {
        record.setInteger(field, 0);
        batchHighest_.reset();
        return s;
    }
    // The number is cached before the commit. A failed commit clears it, along with the record's
    // field.
    if (batchDepth_ > 0) {
        batchHighest_ = highest + 1;
    }
    if (!tx.commit()) {
        record.setInteger(field, 0);
        batchHighest_.reset();
        return failed();
    }
    return Status::Ok;
}

// Waiting key rows are written first because this moves key rows. The stored record gives the old
// sort values.
Status SqliteStore::update(std::int64_t position, const Record& record, const Record* asRead)
{
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    sql::Transaction tx(file_.db);
    if (!tx.ok()) {
        return failed();
    }
    // The stored row tells which key rows to move; with `asRead`, it must
    // still be the one read: another program's change is not overwritten.
    Record stored(file_.def);
    const Status read = readAt(position, stored);
    if (read == Status::NoRecord && asRead) {
        file_.lastError = QStringLiteral("Record deleted");
        return Status::Changed;
    }
    if (read == Status::NoRecord) {
        file_.lastError = QStringLiteral("Record not found");
    }
    if (read != Status::Ok) {
        return read;
    }
    if (asRead && !(stored == *asRead)) {
        file_.lastError = QStringLiteral("Record changed: ") + storedMeanwhile(*asRead, stored);
        return Status::Changed;
    }
    // Only the keys whose fields the change touches are made: a mark moves
    // the record in none.
    const SortValues before = sortValues(stored, &record);
    const SortValues after = sortValues(record, &stored);
    if (const Status s = refusedByUniqueKey(&before, after); s != Status::Ok) {
        return s;
    }
    batchHighest_.reset();
    sql::Statement* stmt = prepared(file_.sqlText.update);
    if (!stmt) {
        return Status::Error;
    }
    {
        sql::StatementUse use(*stmt);
        // bind returns the next free parameter index, so the position is bound after the record's
        // columns.
        use->bindInt(rowcodec::bind(*use, 1, record), position);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
    }
    Status s = writtenInPart(writeKeys(position, &before, &after));
    if (s == Status::Ok) {
        s = writeHistory(&stored, &record, position);
    }
    if (s == Status::Ok && !tx.commit()) {
        return failed();
    }
    return s;
}

// As with update, waiting key rows go first, and a missing record is reported as not found before
// anything changes.
Status SqliteStore::remove(std::int64_t position)
{
    if (batchLost()) {
        return Status::Error;
    }
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    sql::Transaction tx(file_.db);
    if (!tx.ok()) {
        return failed();
    }
    Record stored(file_.def);
    const Status read = readAt(position, stored);
    if (read == Status::NoRecord) {
        file_.lastError = QStringLiteral("Record not found");
    }
    if (read != Status::Ok) {
        return read;
    }
    batchHighest_.reset();
    Status s = removeRow(position, stored);
    if (s == Status::Ok) {
        s = writeHistory(&stored, nullptr, position);
    }
    if (s == Status::Ok && !tx.commit()) {
        return failed();
    }
    return s;
}

// Inside a batch the request is only noted, and commitBatch runs it after a successful commit.
bool SqliteStore::compact()
{
    if (file_.readOnly || batchLost()) {
        return false;
    }
    if (batchDepth_ > 0) {
        compactPending_ = true;
        return true;
    }
    compactPending_ = false;
    const auto pragmaValue = [this](const char* text) -> std::int64_t {
        sql::Statement* s = file_.db.cached(text);
        if (!s) {
            return 0;
        }
        sql::StatementUse use(*s);
        return use->step() == SQLITE_ROW ? use->columnInt(0) : 0;
    };
    const std::int64_t freePages = pragmaValue("PRAGMA freelist_count");
    const std::int64_t pages = pragmaValue("PRAGMA page_count");
    // The file is rewritten only when at least a quarter of its pages are free. For example, 1000
    // pages with 249 free is skipped, and with 250 free it is vacuumed.
    if (freePages * 4 < pages) {
        return true; // not worth rewriting the file
    }
    return file_.db.exec("VACUUM");
}

// Batches nest, and only the outermost begins a transaction. BEGIN IMMEDIATE takes the write lock
// at once. A read-only store, or one reading beside another store's batch, uses a plain BEGIN.
bool SqliteStore::beginBatch()
{
    if (batchDepth_ == 0) {
        batchBroken_ = false;
        if (!file_.db.exec(file_.readOnly || file_.readsBesideBatch ? "BEGIN" : "BEGIN IMMEDIATE")) {
            file_.lastError = file_.db.errorText();
            return false;
        }
        file_.db.exec(pragma("cache_size", -kBatchCacheKb));
        // SQLite's running count of changed rows is kept from the moment the batch began.
        changesBeforeBatch_ = sqlite3_total_changes64(file_.db.get());
    }
    ++batchDepth_;
    return true;
}

// Inner levels only count down. At the outermost level, waiting history and then waiting key rows
// are written before COMMIT. If history fails, the key rows are not tried.
bool SqliteStore::commitBatch()
{
    if (batchDepth_ == 0 || !file_.db) {
        return false;
    }
    if (--batchDepth_ > 0) {
        return true;
    }
    batchHighest_.reset();
    bool ok = false;
    if ((writeWaitingHistory() != Status::Ok || writeWaitingKeys() != Status::Ok) && !batchBroken_) {
        batchBroken_ = true;
        brokenBy_ = file_.lastError;
    }
    // A broken batch is rolled back, and its error is the reason recorded when it first broke. The
    // flag is cleared for the next batch.
    if (batchBroken_) {
        // What made a change fail halfway is what undoes the batch.
        batchBroken_ = false;
        file_.lastError = brokenBy_;
    } else if (!batchLost()) {
        ok = file_.db.exec("COMMIT");
        if (!ok) {
            file_.lastError = file_.db.errorText(); // before the rollback replaces it
        }
    }
    if (!ok) {
        file_.db.exec("ROLLBACK");
    }
    // The cache is set back to its size outside a batch, whether the batch committed or not.
    file_.db.exec(pragma("cache_size", -kCacheKb));
    if (ok && compactPending_) {
        compact();
    }
    return ok;
}

// Undoes the whole batch at any nesting depth. Held key rows, held history, a pending compaction
// and the cached number are all dropped before the rollback.
void SqliteStore::rollbackBatch()
{
    if (batchDepth_ == 0 || !file_.db) {
        return;
    }
    batchDepth_ = 0;
    dropWaitingKeys();
    waitingHistory_.clear();
    compactPending_ = false;
    batchHighest_.reset();
    file_.db.exec("ROLLBACK");
    file_.db.exec(pragma("cache_size", -kCacheKb));
}

} // namespace kv
