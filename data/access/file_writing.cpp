// Writing a record: insert with numbering attempts, update against the
// record as read, delete, batches and compaction, through the file's store.

#include "data/access/file_manager.h"

namespace kv {

// A number another program took meanwhile is drawn again, this many times.
constexpr int kAutoNumberAttempts = 3;

int FileManager::autoNumberKey() const
{
    for (int i = 0; i < static_cast<int>(def_.keys.size()); ++i) {
        if (def_.keys[i].autoNumber) {
            return i;
        }
    }
    return -1;
}

// Takes the store's error text and refusing key after a failed write.
Status FileManager::written(Status s)
{
    // The entries of the change are this action's only when it took.
    history::settleWritten(s == Status::Ok);
    if (s != Status::Ok) {
        lastError_ = store_->errorText();
        duplicateKey_ = s == Status::Duplicate ? store_->duplicateKey() : -1;
    }
    return s;
}

bool FileManager::openToWrite()
{
    if (!open()) {
        return false;
    }
    if (isReadOnly()) {
        lastError_ = QStringLiteral("The file is open read-only");
        return false;
    }
    return true;
}

Status FileManager::primeRecord(Record& record)
{
    cancelPrimed();
    record.clear();
    if (autoNumberKey() < 0) {
        return Status::Ok;
    }
    const Status s = insert(record);
    if (s == Status::Ok) {
        primed_ = current_;
    }
    return s;
}

void FileManager::cancelPrimed()
{
    if (primed_ != 0 && store_->isOpen()) {
        // Nothing to undo when a lost batch took the primed record with it.
        store_->remove(primed_);
        history::settleWritten(false); // withdrawn: no change of anyone's
    }
    primed_ = 0;
}

Status FileManager::tryInsert(Record& record)
{
    duplicateKey_ = -1;
    numberingFailed_ = false;
    if (!openToWrite()) {
        return Status::Error;
    }
    if (primed_ != 0) {
        // Complete the record that priming added.
        const std::int64_t position = primed_;
        const Status s = written(store_->update(position, record, nullptr));
        if (s == Status::Ok) {
            primed_ = 0;
            adopt(position, record);
        }
        return s;
    }
    std::int64_t position = 0;
    const int key = autoNumberKey();
    if (key >= 0 && record.integer(def_.keys[key].components[0].field) == 0) {
        // Numbered again only when another program took the number meanwhile.
        for (int attempt = 0; attempt < kAutoNumberAttempts; ++attempt) {
            const Status s = written(store_->insertNumbered(key, record, position));
            if (s == Status::Ok) {
                adopt(position, record);
            }
            if (s != Status::Duplicate || duplicateKey_ != key) {
                return s;
            }
        }
        numberingFailed_ = true;
        return Status::Error;
    }
    const Status s = written(store_->insert(record, position));
    if (s == Status::Ok) {
        adopt(position, record);
    }
    return s;
}

void FileManager::reportWriteStatus(FileOperation operation, Status s)
{
    if (s != Status::Ok) {
        outcomes_.onOutcome(outcome(operation, s));
    }
}

Status FileManager::tryInsertAt(const Record& record, std::int64_t position)
{
    duplicateKey_ = -1;
    numberingFailed_ = false;
    if (!openToWrite()) {
        return Status::Error;
    }
    const Status s = written(store_->insertAt(record, position));
    if (s == Status::Ok) {
        adopt(position, record);
    }
    return s;
}

Status FileManager::insert(Record& record)
{
    const Status s = tryInsert(record);
    if (!numberingFailed_) {
        reportWriteStatus(FileOperation::Insert, s);
    }
    return s;
}

Status FileManager::tryUpdate(const Record& record)
{
    duplicateKey_ = -1;
    if (!openToWrite()) {
        return Status::Error;
    }
    if (current_ == 0) {
        lastError_ = QStringLiteral("No current record");
        return Status::Error;
    }
    const Status s = written(store_->update(current_, record, &snapshot_));
    if (s == Status::Ok) {
        snapshot_ = record;
    }
    return s;
}

Status FileManager::update(const Record& record)
{
    const Status s = tryUpdate(record);
    reportWriteStatus(FileOperation::Update, s);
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
        current_ = 0;
    }
    return s;
}

Status FileManager::deleteAt(std::int64_t position)
{
    if (!openToWrite()) {
        return Status::Error;
    }
    return written(store_->remove(position));
}

Status FileManager::deleteRecord()
{
    const Status s = tryDelete();
    reportWriteStatus(FileOperation::Delete, s);
    return s;
}

bool FileManager::compact()
{
    return open() && store_->compact();
}

namespace {

// A batch step's answer; on failure the store's reason becomes the file's.
bool batchStep(bool ok, const RecordStore& store, QString& lastError)
{
    if (!ok) {
        lastError = store.errorText();
    }
    return ok;
}

} // namespace

bool FileManager::beginBatch()
{
    return open() && batchStep(store_->beginBatch(), *store_, lastError_);
}

bool FileManager::beginSnapshot()
{
    return open() && batchStep(store_->beginSnapshot(), *store_, lastError_);
}

bool FileManager::endBatch()
{
    return batchStep(store_->commitBatch(), *store_, lastError_);
}

void FileManager::abandonBatch()
{
    store_->rollbackBatch();
}

} // namespace kv
