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
#include <set>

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

SqliteStore::KeyRow::KeyRow(const QByteArray& sortValue, std::int64_t at)
    : value(sortValue)
    , position(at)
    , head(0)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.constData()); // shared, not copied
    const auto n = std::min<qsizetype>(value.size(), 8);
    for (qsizetype i = 0; i < 8; ++i) {
        head = head << 8 | (i < n ? bytes[i] : 0u);
    }
}

// Zeros past the end of a value keep the order of its first bytes.
bool SqliteStore::KeyRow::before(const KeyRow& a, const KeyRow& b)
{
    if (a.head != b.head) {
        return a.head < b.head;
    }
    const auto common = static_cast<std::size_t>(std::min(a.value.size(), b.value.size()));
    const int c = std::memcmp(a.value.constData(), b.value.constData(), common);
    if (c != 0) {
        return c < 0;
    }
    return a.value.size() != b.value.size() ? a.value.size() < b.value.size() : a.position < b.position;
}

SqliteStore::SortValues SqliteStore::sortValues(const Record& record) const
{
    SortValues values;
    values.reserve(def_.keys.size());
    for (const KeyDef& key : def_.keys) {
        values.push_back(keyValue(record, key));
    }
    return values;
}

namespace {

bool differs(const QByteArray& a, const QByteArray& b)
{
    return a.isNull() != b.isNull() || a != b;
}

} // namespace

Status SqliteStore::refusedByKey(std::size_t key)
{
    duplicateKey_ = static_cast<int>(key);
    lastError_ = QStringLiteral("UNIQUE constraint failed: %1.sort")
                     .arg(QString::fromStdString(schema::keyTableName(def_, def_.keys[key])));
    return Status::Duplicate;
}

Status SqliteStore::refusedByUniqueKey(const SortValues* before, const SortValues& after)
{
    for (std::size_t k = 0; k < def_.keys.size(); ++k) {
        const KeyDef& key = def_.keys[k];
        if (!key.unique || after[k].isNull() || (before && !differs((*before)[k], after[k]))) {
            continue;
        }
        sql::Statement* stmt = prepared(sqlText_.keyTaken[k]);
        if (!stmt) {
            return Status::Error;
        }
        sql::StatementUse use(*stmt);
        use->bindBlobInPlace(1, after[k]);
        const int rc = waiting_.empty() || waiting_[k].values.count(after[k]) == 0 ? use->step() : SQLITE_ROW;
        if (rc == SQLITE_ROW) {
            return refusedByKey(k);
        }
        if (rc != SQLITE_DONE) {
            return failed();
        }
    }
    return Status::Ok;
}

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

Status SqliteStore::writeKeys(std::int64_t position, const SortValues* before, const SortValues* after)
{
    for (std::size_t k = 0; k < def_.keys.size(); ++k) {
        const QByteArray none;
        const QByteArray& from = before ? (*before)[k] : none;
        const QByteArray& to = after ? (*after)[k] : none;
        if (!differs(from, to)) {
            continue;
        }
        if (!from.isNull()) {
            if (const Status s = stepKeyRow(sqlText_.keyDelete[k], from, position); s != Status::Ok) {
                return s;
            }
        }
        if (!to.isNull()) {
            if (const Status s = stepKeyRow(sqlText_.keyInsert[k], to, position); s != Status::Ok) {
                if (s == Status::Duplicate) {
                    duplicateKey_ = static_cast<int>(k);
                }
                return s;
            }
        }
    }
    return Status::Ok;
}

Status SqliteStore::writtenInPart(Status s)
{
    // Outside a batch the operation's own transaction is rolled back.
    if (s != Status::Ok && batchDepth_ > 0 && !batchBroken_) {
        batchBroken_ = true;
        brokenBy_ = lastError_;
    }
    return s;
}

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
        added = sqlite3_last_insert_rowid(db_.get());
    }
    position = added;
    if (batchDepth_ == 0) {
        return writeKeys(added, nullptr, &values);
    }
    holdKeyRows(values, added);
    return waitingRecords_ < kWaitingAtMost ? Status::Ok : writeWaitingKeys();
}

void SqliteStore::holdKeyRows(const SortValues& values, std::int64_t position)
{
    if (waiting_.empty()) {
        waiting_.resize(def_.keys.size());
        for (WaitingKey& key : waiting_) {
            key.rows.reserve(kWaitingAtMost);
        }
    }
    for (std::size_t k = 0; k < def_.keys.size(); ++k) {
        if (values[k].isNull()) {
            continue;
        }
        waiting_[k].rows.emplace_back(values[k], position);
        if (def_.keys[k].unique) {
            waiting_[k].values.insert(values[k]);
        }
    }
    ++waitingRecords_;
}

Status SqliteStore::writeWaitingKeys()
{
    if (waitingRecords_ == 0) {
        return Status::Ok;
    }
    constexpr int kRowsTogether = 64;
    Status s = Status::Ok;
    for (std::size_t k = 0; k < waiting_.size() && s == Status::Ok; ++k) {
        auto& rows = waiting_[k].rows;
        // Often they come in order already.
        if (!std::is_sorted(rows.begin(), rows.end(), KeyRow::before)) {
            std::sort(rows.begin(), rows.end(), KeyRow::before);
        }
        const std::string many = [&] {
            std::string text
                = "INSERT INTO " + schema::keyTable(def_, def_.keys[k]) + " (sort, pos) VALUES (?,?)";
            for (int i = 1; i < kRowsTogether; ++i) {
                text += ",(?,?)";
            }
            return text;
        }();
        std::size_t next = 0;
        while (next < rows.size() && s == Status::Ok) {
            const bool together = rows.size() - next >= kRowsTogether;
            sql::Statement* stmt = prepared(together ? many : sqlText_.keyInsert[k]);
            if (!stmt) {
                s = Status::Error;
                break;
            }
            sql::StatementUse use(*stmt);
            const std::size_t end = together ? next + kRowsTogether : next + 1;
            for (int p = 1; next < end; ++next) {
                use->bindBlobInPlace(p++, rows[next].value);
                use->bindInt(p++, rows[next].position);
            }
            s = stepWrite(*use);
            if (s == Status::Duplicate) {
                duplicateKey_ = static_cast<int>(k);
            }
        }
    }
    dropWaitingKeys();
    return writtenInPart(s);
}

void SqliteStore::dropWaitingKeys()
{
    waiting_.clear();
    waitingRecords_ = 0;
}

Status SqliteStore::removeRow(std::int64_t position, const Record& stored)
{
    sql::Statement* stmt = prepared(sqlText_.deleteByPos);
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
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    batchHighest_.reset();
    // Sort values first: nothing is held while they are computed.
    const SortValues values = sortValues(record);
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return failed();
    }
    Status s = refusedByUniqueKey(nullptr, values);
    if (s == Status::Ok) {
        s = insertRow(record, values, position);
    }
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
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return this->failed();
    }
    std::vector<SortValues> values;
    values.reserve(records.size());
    for (const Record& record : records) {
        values.push_back(sortValues(record));
    }
    // Every refusal is found before anything is written: a value a unique
    // key holds already, or one an earlier record of this call adds.
    std::vector<std::set<QByteArray>> added(def_.keys.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        Status s = refusedByUniqueKey(nullptr, values[i]);
        for (std::size_t k = 0; s == Status::Ok && k < def_.keys.size(); ++k) {
            if (def_.keys[k].unique && !values[i][k].isNull() && !added[k].insert(values[i][k]).second) {
                s = refusedByKey(k);
            }
        }
        if (s != Status::Ok) {
            failed = static_cast<int>(i);
            return s;
        }
    }
    // The rows, then each key's rows in the key's order: one after the
    // other they fall on the pages just written. Inside a batch they wait
    // with those of the batch's other records.
    sql::Statement* insert = prepared(sqlText_.insert);
    if (!insert) {
        return Status::Error;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        sql::StatementUse use(*insert);
        rowcodec::bind(*use, 1, records[i]);
        if (const Status s = writtenInPart(stepWrite(*use)); s != Status::Ok) {
            failed = static_cast<int>(i);
            if (batchDepth_ == 0) {
                dropWaitingKeys();
            }
            return s;
        }
        holdKeyRows(values[i], sqlite3_last_insert_rowid(db_.get()));
    }
    if (batchDepth_ == 0 || waitingRecords_ >= kWaitingAtMost) {
        if (const Status s = writeWaitingKeys(); s != Status::Ok) {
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
    } else if (const Status written = writeWaitingKeys(); written != Status::Ok) {
        return written;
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
    const SortValues values = sortValues(record);
    Status s = refusedByUniqueKey(nullptr, values);
    if (s == Status::Ok) {
        s = insertRow(record, values, position);
    }
    if (s != Status::Ok) {
        record.setInteger(field, 0);
        batchHighest_.reset();
        return s;
    }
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

Status SqliteStore::update(std::int64_t position, const Record& record, const Record* asRead)
{
    duplicateKey_ = -1;
    if (batchLost()) {
        return Status::Error;
    }
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    const SortValues after = sortValues(record);
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return failed();
    }
    // The stored row tells which key rows to move; with `asRead`, it must
    // still be the one read: another program's change is not overwritten.
    Record stored(def_);
    const Status read = readAt(position, stored);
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
        lastError_ = QStringLiteral("Record changed: ") + storedMeanwhile(*asRead, stored);
        return Status::Changed;
    }
    const SortValues before = sortValues(stored);
    if (const Status s = refusedByUniqueKey(&before, after); s != Status::Ok) {
        return s;
    }
    batchHighest_.reset();
    sql::Statement* stmt = prepared(sqlText_.update);
    if (!stmt) {
        return Status::Error;
    }
    {
        sql::StatementUse use(*stmt);
        use->bindInt(rowcodec::bind(*use, 1, record), position);
        if (const Status s = stepWrite(*use); s != Status::Ok) {
            return s;
        }
    }
    const Status s = writtenInPart(writeKeys(position, &before, &after));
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
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    sql::Transaction tx(db_);
    if (!tx.ok()) {
        return failed();
    }
    Record stored(def_);
    const Status read = readAt(position, stored);
    if (read == Status::NoRecord) {
        lastError_ = QStringLiteral("Record not found");
    }
    if (read != Status::Ok) {
        return read;
    }
    batchHighest_.reset();
    const Status s = removeRow(position, stored);
    if (s == Status::Ok && !tx.commit()) {
        return failed();
    }
    return s;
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
        batchBroken_ = false;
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
    if (writeWaitingKeys() != Status::Ok && !batchBroken_) {
        batchBroken_ = true;
        brokenBy_ = lastError_;
    }
    if (batchBroken_) {
        // What made a change fail halfway is what undoes the batch.
        batchBroken_ = false;
        lastError_ = brokenBy_;
    } else if (!batchLost()) {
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
    dropWaitingKeys();
    compactPending_ = false;
    batchHighest_.reset();
    db_.exec("ROLLBACK");
    db_.exec(pragma("cache_size", -kCacheKb));
}

} // namespace kv
