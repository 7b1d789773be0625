// Writing the rows of a SQLite record file: inserts with numbering, updates
// that refuse to overwrite another program's change, deletes, batches and
// compaction.

#include "data/file_manager_internal.h"
#include "data/row_codec.h"
#include "data/sqlite_store.h"

namespace kv {

using namespace detail;

namespace {

// The value of a key whose only component is a 32-bit integer.
std::int64_t decodeKeyInteger(const QByteArray& sortValue)
{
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

Status SqliteStore::insert(const Record& record, std::int64_t& position)
{
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    // One statement: atomic on its own, inside a batch or not.
    batchHighest_.reset();
    sql::Statement* stmt = prepared(sqlText_.insert);
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    rowcodec::bind(*use, 1, record);
    const Status s = stepWrite(*use);
    if (s == Status::Ok) {
        position = sqlite3_last_insert_rowid(db_.get());
    }
    return s;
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
        const int rc = use->step();
        if (rc == SQLITE_ROW) {
            highest = decodeKeyInteger(use->columnBlob(0));
        } else if (rc != SQLITE_DONE) {
            return failed();
        }
    }
    if (highest >= INT32_MAX) {
        return failed(QStringLiteral("No more numbers are available"));
    }
    record.setInteger(field, static_cast<std::int32_t>(highest + 1));
    Status s = Status::Error;
    if (sql::Statement* stmt = prepared(sqlText_.insert)) {
        sql::StatementUse use(*stmt);
        rowcodec::bind(*use, 1, record);
        s = stepWrite(*use);
    }
    if (s != Status::Ok) {
        record.setInteger(field, 0);
        batchHighest_.reset();
        return s;
    }
    position = sqlite3_last_insert_rowid(db_.get());
    if (batchDepth_ > 0) {
        batchHighest_ = highest + 1;
    }
    if (!tx.commit()) {
        record.setInteger(field, 0);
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
    std::optional<sql::Transaction> tx;
    if (asRead) {
        tx.emplace(db_);
        if (!tx->ok()) {
            return failed();
        }
        // Refuse to overwrite what another program wrote since the record was read.
        Record stored(def_);
        const Status read = readAt(position, stored);
        if (read == Status::NoRecord) {
            lastError_ = QStringLiteral("Record deleted");
            return Status::Changed;
        }
        if (read != Status::Ok) {
            return read;
        }
        if (!(stored == *asRead)) {
            lastError_ = QStringLiteral("Record changed");
            return Status::Changed;
        }
    }
    batchHighest_.reset();
    sql::Statement* stmt = prepared(sqlText_.update);
    if (!stmt) {
        return Status::Error;
    }
    Status s = Status::Ok;
    {
        sql::StatementUse use(*stmt);
        use->bindInt(rowcodec::bind(*use, 1, record), position);
        s = stepWrite(*use);
    }
    if (s == Status::Ok && tx && !tx->commit()) {
        return failed();
    }
    return s;
}

Status SqliteStore::remove(std::int64_t position)
{
    if (batchLost()) {
        return Status::Error;
    }
    sql::Statement* stmt = prepared(sqlText_.deleteByPos);
    if (!stmt) {
        return Status::Error;
    }
    batchHighest_.reset();
    sql::StatementUse use(*stmt);
    use->bindInt(1, position);
    const Status s = stepWrite(*use);
    if (s != Status::Ok) {
        return s;
    }
    if (sqlite3_changes(db_.get()) == 0) {
        lastError_ = QStringLiteral("Record not found");
        return Status::NoRecord;
    }
    return Status::Ok;
}

bool SqliteStore::compact()
{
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
    if (freePages * 4 < pages) {
        return true; // not worth rewriting the file
    }
    return db_.exec("VACUUM");
}

bool SqliteStore::beginBatch()
{
    if (batchDepth_ == 0) {
        if (!db_.exec(readOnly_ ? "BEGIN" : "BEGIN IMMEDIATE")) {
            lastError_ = db_.errorText();
            return false;
        }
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

void SqliteStore::rollbackBatch()
{
    if (batchDepth_ == 0 || !db_) {
        return;
    }
    batchDepth_ = 0;
    compactPending_ = false;
    batchHighest_.reset();
    db_.exec("ROLLBACK");
    db_.exec(pragma("cache_size", -kCacheKb));
}

} // namespace kv
