// Writing: insert with auto-numbering, update that refuses to overwrite
// another program's change, delete, batches and compaction.

#include "data/file_manager.h"
#include "data/file_manager_internal.h"
#include "data/key_encoding.h"
#include "data/key_reader.h"
#include "data/row_codec.h"
#include "data/table_schema.h"

namespace kv {

using namespace detail;

// After a failure inside a batch (a full disk, an I/O error) SQLite may
// have rolled the whole batch back by itself. Nothing may be written after
// that: without its batch a write would be kept on its own, and the caller
// that abandons the batch would believe it undone.
bool FileManager::batchLost()
{
    // Inside a batch SQLite should be out of autocommit mode, so a nonzero flag there means the
    // transaction that beginBatch opened has ended.
    if (batchDepth_ == 0 || !db_ || sqlite3_get_autocommit(db_.get()) == 0) {
        return false;
    }
    if (lastError_.isEmpty()) {
        lastError_ = QStringLiteral("the changes were undone after an earlier error");
    }
    return true;
}

Status FileManager::insertRow()
{
    sql::Statement* stmt = db_.cached(sqlText_.insert);
    if (!stmt) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    rowcodec::bind(*use, 1, buffer_);
    const int rc = use->step();
    if (rc != SQLITE_DONE) {
        lastError_ = db_.errorText();
        // Only a UNIQUE clash becomes Duplicate. duplicateKey_ names the clashing key, and
        // tryInsert compares it with the auto-number key.
        if (sqlite3_extended_errcode(db_.get()) == SQLITE_CONSTRAINT_UNIQUE) {
            duplicateKey_ = duplicateKeyIndex();
            return Status::Duplicate;
        }
        return Status::Error;
    }
    // The row id SQLite just assigned becomes the new record's position.
    adopt(sqlite3_last_insert_rowid(db_.get()), buffer_);
    return Status::Ok;
}

Status FileManager::writeRow(std::int64_t position)
{
    sql::Statement* stmt = db_.cached(sqlText_.update);
    if (!stmt) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    // bind returns the next free parameter index, and that is where the position goes.
    const int p = rowcodec::bind(*use, 1, buffer_);
    use->bindInt(p, position);
    if (use->step() != SQLITE_DONE) {
        lastError_ = db_.errorText();
        if (sqlite3_extended_errcode(db_.get()) == SQLITE_CONSTRAINT_UNIQUE) {
            duplicateKey_ = duplicateKeyIndex();
            return Status::Duplicate;
        }
        return Status::Error;
    }
    return Status::Ok;
}

namespace {

// Index of the first key flagged autoNumber, or -1 when the file has none; primeRecord and
// tryInsert skip numbering on -1.
int autoNumberKey(const FileDef& def)
{
    for (int i = 0; i < static_cast<int>(def.keys.size()); ++i) {
        if (def.keys[i].autoNumber) {
            return i;
        }
    }
    return -1;
}

// The value of a key whose only component is a 32-bit integer.
std::int64_t decodeKeyInteger(const QByteArray& sortValue)
{
    // A shorter value, such as an empty one, reads as 0.
    if (sortValue.size() < 4) {
        return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(sortValue[i]);
    }
    // The sort encoding holds the value big-endian with its sign bit flipped, and flipping it back
    // restores it. Bytes 80 00 00 05 give 0x80000005, then 5; bytes 7F FF FF FF give -1.
    return static_cast<std::int32_t>(v ^ 0x80000000u);
}

} // namespace

// tryInsert calls this only after finding an auto-number key, so autoNumberKey does not yield -1
// here. The number goes into the field of that key's first component.
Status FileManager::insertNumbered()
{
    // Highest number through the key, plus one, added at once inside a write
    // transaction so that no other program can take the same number meanwhile.
    const int field = def_.keys[autoNumberKey(def_)].components[0].field;
    // Checked before the transaction opens, so that no write lands in a new transaction of its own
    // once the batch's transaction is gone.
    if (batchLost()) {
        return Status::Error;
    }
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    sql::Statement* top = db_.cached(sqlText_.highestAutoNumber);
    if (!top) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    std::int64_t highest = 0;
    // batchHighest_ caches the last number given out in the current batch, and the other write
    // paths reset it. A batch adding three records queries once, finds 41, then hands out 42, 43
    // and 44.
    if (batchHighest_) {
        // Inside a batch nobody else can write, so the highest number is known.
        highest = *batchHighest_;
    } else {
        sql::StatementUse use(*top);
        const int rc = use->step();
        // No row, as in an empty file, leaves highest at 0, so the first number is 1.
        if (rc == SQLITE_ROW) {
            highest = decodeKeyInteger(use->columnBlob(0));
        } else if (rc != SQLITE_DONE) {
            lastError_ = db_.errorText();
            return Status::Error;
        }
    }
    if (highest >= INT32_MAX) {
        lastError_ = QStringLiteral("No more numbers are available");
        return Status::Error;
    }
    buffer_.setInteger(field, static_cast<std::int32_t>(highest + 1));
    const Status s = insertRow();
    if (s != Status::Ok) {
        // Clearing the field makes tryInsert's next attempt see 0 and number the record again. The
        // cache is dropped because the failed number may already be taken.
        buffer_.setInteger(field, 0);
        batchHighest_.reset();
        return s;
    }
    // Outside a batch other programs may write between inserts, so the number is cached only
    // inside one.
    if (batchDepth_ > 0) {
        batchHighest_ = highest + 1;
    }
    if (!tx.commit()) {
        lastError_ = db_.errorText();
        buffer_.setInteger(field, 0);
        return Status::Error;
    }
    return Status::Ok;
}

// For files with an auto-number key, adds an empty record at once so that its number is taken.
// primed_ keeps its position until tryInsert completes it or cancelPrimed deletes it.
Status FileManager::primeRecord()
{
    cancelPrimed();
    buffer_.clear();
    if (autoNumberKey(def_) < 0) {
        return Status::Ok;
    }
    const Status s = insert();
    if (s == Status::Ok) {
        primed_ = current_;
    }
    return s;
}

void FileManager::cancelPrimed()
{
    batchHighest_.reset();
    if (primed_ == 0 || !db_ || batchLost()) {
        primed_ = 0; // a lost batch took the primed record with it
        return;
    }
    if (sql::Statement* stmt = db_.cached(sqlText_.deleteByPos)) {
        sql::StatementUse use(*stmt);
        use->bindInt(1, primed_);
        use->step();
    }
    primed_ = 0;
}

Status FileManager::tryInsert()
{
    // Both flags describe only this call: reportWriteStatus reads duplicateKey_, and insert reads
    // numberingFailed_.
    duplicateKey_ = -1;
    numberingFailed_ = false;
    if (!open() || batchLost()) {
        return Status::Error;
    }
    if (readOnly_) {
        lastError_ = QStringLiteral("The file is open read-only");
        return Status::Error;
    }
    if (primed_ != 0) {
        // Complete the record that priming added.
        const std::int64_t position = primed_;
        // The primed row is updated in place, keeping the number that priming took.
        const Status s = writeRow(position);
        if (s == Status::Ok) {
            primed_ = 0;
            // On failure primed_ stays set, so a later attempt updates the same row.
            adopt(position, buffer_);
        }
        return s;
    }
    const int key = autoNumberKey(def_);
    // A record that already holds a nonzero number in the auto-number field is inserted with that
    // number as given.
    if (key >= 0 && buffer_.integer(def_.keys[key].components[0].field) == 0) {
        // Numbered again only when another program took the number meanwhile.
        Status s = Status::Error;
        for (int attempt = 0; attempt < kAutoNumberAttempts; ++attempt) {
            s = insertNumbered();
            // Any status but Duplicate, or a Duplicate on some other key, ends the loop at once.
            if (s != Status::Duplicate || duplicateKey_ != key) {
                return s;
            }
        }
        // Every attempt clashed on the auto-number key; insert sees this flag and asks whether to
        // try again.
        numberingFailed_ = true;
        return Status::Error;
    }
    // One statement: atomic on its own, inside a batch or not.
    batchHighest_.reset();
    return insertRow();
}

// Ok and NoRecord raise no message. The other statuses go to errors_ with the file's name and
// lastError_; Duplicate also carries the clashing key's label, which is left empty when
// duplicateKey_ is -1.
void FileManager::reportWriteStatus(Status s, Msg failure)
{
    switch (s) {
    case Status::Ok:
    case Status::NoRecord:
        break;
    case Status::Duplicate: {
        QString key;
        if (duplicateKey_ >= 0) {
            const auto label = def_.keys[duplicateKey_].label;
            key = QString::fromLatin1(label.data(), label.size());
        }
        errors_.throwMessage(Msg::DuplicateKey, {name(), key, lastError_});
        break;
    }
    case Status::Changed:
        errors_.throwMessage(Msg::RecordChangedOrDeleted, {name(), {}, lastError_});
        break;
    case Status::Error:
        errors_.throwMessage(failure, {name(), {}, lastError_});
        break;
    }
}

Status FileManager::insert()
{
    // Each pass repeats tryInsert from scratch while numbering keeps failing and the answer to
    // AutoIncrementFailed is Yes. That message takes the place of the usual InsertFailed report.
    for (;;) {
        const Status s = tryInsert();
        if (!numberingFailed_) {
            reportWriteStatus(s, Msg::InsertFailed);
            return s;
        }
        const int key = autoNumberKey(def_);
        const Answer again = errors_.throwMessage(Msg::AutoIncrementFailed,
            {name(), QString::fromLatin1(def_.keys[key].label.data(), def_.keys[key].label.size()),
                lastError_});
        if (again != Answer::Yes) {
            return s;
        }
    }
}

Status FileManager::tryUpdate()
{
    duplicateKey_ = -1;
    if (!open()) {
        return Status::Error;
    }
    if (current_ == 0) {
        lastError_ = QStringLiteral("No current record");
        return Status::Error;
    }
    if (readOnly_) {
        lastError_ = QStringLiteral("The file is open read-only");
        return Status::Error;
    }
    if (batchLost()) {
        return Status::Error;
    }
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    // Refuse to overwrite what another program wrote since the record was read.
    sql::Statement* stmt = db_.cached(sqlText_.selectByPos);
    if (!stmt) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    {
        sql::StatementUse use(*stmt);
        use->bindInt(1, current_);
        const int rc = use->step();
        // No row at the current position means another program deleted the record.
        if (rc == SQLITE_DONE) {
            lastError_ = QStringLiteral("Record deleted");
            return Status::Changed;
        }
        if (rc != SQLITE_ROW) {
            lastError_ = db_.errorText();
            return Status::Error;
        }
        Record stored(def_);
        rowcodec::read(*use, 1, stored);
        // The whole stored record is compared with snapshot_. A change to any field by another
        // program therefore refuses the update, even a field this caller left alone.
        if (!(stored == snapshot_)) {
            lastError_ = QStringLiteral("Record changed");
            return Status::Changed;
        }
    }
    batchHighest_.reset();
    const Status s = writeRow(current_);
    if (s != Status::Ok) {
        return s;
    }
    if (!tx.commit()) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    // A second update of the same record now compares against what this one wrote.
    snapshot_ = buffer_;
    return Status::Ok;
}

Status FileManager::update()
{
    const Status s = tryUpdate();
    reportWriteStatus(s, Msg::UpdateFailed);
    return s;
}

Status FileManager::tryDelete()
{
    if (current_ == 0) {
        lastError_ = QStringLiteral("No current record");
        return Status::Error;
    }
    const Status s = deleteAt(current_);
    if (s == Status::Ok) {
        // Clearing current_ makes a second delete or update report that there is no current
        // record.
        current_ = 0;
    }
    return s;
}

Status FileManager::deleteAt(std::int64_t position)
{
    if (!open()) {
        return Status::Error;
    }
    if (readOnly_) {
        lastError_ = QStringLiteral("The file is open read-only");
        return Status::Error;
    }
    if (batchLost()) {
        return Status::Error;
    }
    sql::Statement* stmt = db_.cached(sqlText_.deleteByPos);
    if (!stmt) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    batchHighest_.reset();
    sql::StatementUse use(*stmt);
    use->bindInt(1, position);
    if (use->step() != SQLITE_DONE) {
        lastError_ = db_.errorText();
        return Status::Error;
    }
    if (sqlite3_changes(db_.get()) == 0) {
        lastError_ = QStringLiteral("Record not found");
        return Status::NoRecord;
    }
    return Status::Ok;
}

Status FileManager::deleteRecord()
{
    const Status s = tryDelete();
    // reportWriteStatus stays silent on NoRecord, so a missing record is reported here as
    // DeleteFailed.
    if (s == Status::NoRecord) {
        errors_.throwMessage(Msg::DeleteFailed, {name(), {}, lastError_});
    } else {
        reportWriteStatus(s, Msg::DeleteFailed);
    }
    return s;
}

bool FileManager::compact()
{
    if (!open() || readOnly_ || batchLost()) {
        return false;
    }
    // VACUUM cannot run inside a transaction. During a batch the request is therefore recorded,
    // and endBatch compacts after a successful commit; the call reports success meanwhile.
    if (batchDepth_ > 0) {
        compactPending_ = true;
        return true;
    }
    compactPending_ = false;
    std::int64_t freePages = 0;
    std::int64_t pages = 0;
    if (sql::Statement* s = db_.cached("PRAGMA freelist_count")) {
        sql::StatementUse use(*s);
        freePages = use->step() == SQLITE_ROW ? use->columnInt(0) : 0;
    }
    if (sql::Statement* s = db_.cached("PRAGMA page_count")) {
        sql::StatementUse use(*s);
        pages = use->step() == SQLITE_ROW ? use->columnInt(0) : 0;
    }
    // Rewrites only when at least a quarter of the pages are free. With 1000 pages, 249 free pages
    // skip it and 250 run VACUUM. If both counts read 0, 0 < 0 fails and VACUUM runs.
    if (freePages * 4 < pages) {
        return true; // not worth rewriting the file
    }
    return db_.exec("VACUUM");
}

bool FileManager::beginBatch()
{
    if (!open()) {
        return false;
    }
    // Batches nest, and only the outermost call starts a transaction. BEGIN IMMEDIATE takes
    // SQLite's write lock at once, which keeps other programs from writing and lets insertNumbered
    // rely on batchHighest_.
    if (batchDepth_ == 0) {
        if (!db_.exec(readOnly_ ? "BEGIN" : "BEGIN IMMEDIATE")) {
            lastError_ = db_.errorText();
            return false;
        }
        // A negative cache_size is a size in KiB. The batch cache is set back to kCacheKb when the
        // batch ends or is abandoned.
        db_.exec(pragma("cache_size", -kBatchCacheKb));
    }
    ++batchDepth_;
    return true;
}

bool FileManager::endBatch()
{
    if (batchDepth_ == 0 || !db_) {
        return false;
    }
    // Inner levels only count down; the commit or rollback happens when the outermost batch ends.
    if (--batchDepth_ > 0) {
        return true;
    }
    batchHighest_.reset();
    bool ok = false;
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
    if (ok && compactPending_) {
        compact();
    }
    return ok;
}

void FileManager::abandonBatch()
{
    if (batchDepth_ == 0 || !db_) {
        return;
    }
    // Drops every nesting level at once, whatever the depth, together with any pending compaction.
    batchDepth_ = 0;
    compactPending_ = false;
    batchHighest_.reset();
    db_.exec("ROLLBACK");
    db_.exec(pragma("cache_size", -kCacheKb));
}

} // namespace kv
