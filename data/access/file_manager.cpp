/*
 * Wraps one RecordStore with a current record and a key order. Every read goes through open(),
 * which opens the store on first use, and each successful read adopts the record's position and a
 * snapshot of it. A read failure becomes Status::Error, with the store's error text kept in
 * lastError_ and a Read outcome sent to the listener. Browsing by key keeps orderKey_, range_ and
 * an anchor, so setOrder must precede next or previous, and close clears them.
 */
#include "data/access/file_manager.h"

#include "data/backup/folder_storage.h"
#include "data/store/key_encoding.h"
#include "data/store/storage.h"

namespace kv {

FileManager::FileManager(
    const FileDef& def, FileOutcomeListener& outcomes, std::unique_ptr<RecordStore> store)
    : def_(def)
    , outcomes_(outcomes)
    , store_(std::move(store))
    , snapshot_(def)
{
}

FileManager::FileManager(const FileDef& def, FileOutcomeListener& outcomes, const QString& directory)
    : FileManager(def, outcomes, folderStorage(directory)->storeFor(def))
{
}

FileManager::~FileManager() = default;

QString FileManager::name() const
{
    return QString::fromLatin1(def_.fileName.data(), def_.fileName.size());
}

FileOutcome FileManager::outcome(FileOperation operation, Status s) const
{
    FileOutcome out {operation, s, name(), lastError_, {}, {}};
    // The duplicate key's label is added only for a Duplicate with a known key index.
    if (s == Status::Duplicate && duplicateKey_ >= 0) {
        const auto label = def_.keys[duplicateKey_].label;
        out.duplicateKey = QString::fromLatin1(label.data(), label.size());
    }
    return out;
}

bool FileManager::reportOpening(const OpenReport& report)
{
    if (!report.ok()) {
        lastError_ = store_->opening().errorText();
    }
    // A plain successful open stays silent; only read-only, stale keys or failure are reported.
    if (report.readOnly || report.staleKeys || !report.ok()) {
        FileOutcome opened = outcome(FileOperation::Open, report.ok() ? Status::Ok : Status::Error);
        opened.opening = report;
        outcomes_.onOutcome(opened);
    }
    return report.ok();
}

bool FileManager::open()
{
    // An open store is neither reopened nor reported again.
    return store_->isOpen() || reportOpening(store_->opening().open());
}

bool FileManager::openStaged()
{
    return store_->isOpen() || reportOpening(store_->opening().openStaged());
}

placement::Outcome FileManager::publishStaged()
{
    const placement::Outcome placed = store_->opening().publishStaged();
    // Only a failed placement records error text.
    if (placed == placement::Outcome::Failed) {
        lastError_ = store_->opening().errorText();
    }
    return placed;
}

void FileManager::discardStaged()
{
    store_->opening().discardStaged();
}

void FileManager::close()
{
    if (!store_->isOpen()) {
        return;
    }
    store_->close();
    // After close, next and previous return NoRecord until setOrder is called again.
    orderKey_ = -1;
    anchor_.reset();
}

RecordStore* FileManager::store()
{
    return open() ? store_.get() : nullptr;
}

void FileManager::reportReadError()
{
    // A closed store keeps the error text recorded earlier.
    if (store_->isOpen()) {
        lastError_ = store_->errorText();
    }
    outcomes_.onOutcome(outcome(FileOperation::Read, Status::Error));
}

Status FileManager::readFailed()
{
    reportReadError();
    return Status::Error;
}

void FileManager::adopt(std::int64_t position, const Record& asRead)
{
    // Nothing is read; the snapshot becomes what a later update compares the stored record
    // against.
    current_ = position;
    snapshot_ = asRead;
}

Status FileManager::fetch(int key, const Record& values, Record& found)
{
    if (!open()) {
        return Status::Error;
    }
    // Sort values of a key all have the same length: the range of one value
    // holds exactly the records equal to it.
    const QByteArray value = keyValue(values, def_.keys[key]);
    Status s = Status::NoRecord;
    if (!value.isNull()) {
        bool read = false;
        // The callback returns false, so at most the first matching record is read.
        s = store_->readKeyRange(key, {value, prefixUpperBound(value)}, Direction::Forward, std::nullopt, 1,
            found, [&](const KeyAnchor& row, const Record& record) {
                adopt(row.position, record);
                read = true;
                return false;
            });
        if (s == Status::Error) {
            return readFailed();
        }
        s = read ? Status::Ok : Status::NoRecord;
    }
    // Also reached when the key value is null: `found` is cleared and NoRecord comes back
    // unreported.
    if (s == Status::NoRecord) {
        found.clear();
    }
    return s;
}

Status FileManager::reget(std::int64_t position, Record& into)
{
    if (!open()) {
        return Status::Error;
    }
    const Status s = store_->readAt(position, into);
    if (s == Status::Ok) {
        adopt(position, into);
    }
    // NoRecord passes through without a report; only Error is reported.
    return s == Status::Error ? readFailed() : s;
}

void FileManager::setOrder(int key, const Record& values, int fixedComponents)
{
    setOrder(key);
    // With zero fixed components the range stays open over the whole key.
    if (fixedComponents > 0) {
        range_.low = keyPrefix(values, def_.keys[key], fixedComponents);
        range_.high = prefixUpperBound(range_.low);
    }
}

void FileManager::setOrder(int key)
{
    orderKey_ = key;
    anchor_.reset();
    range_ = {};
}

Status FileManager::next(Record& into)
{
    return step(Direction::Forward, into);
}

Status FileManager::previous(Record& into)
{
    return step(Direction::Backward, into);
}

Status FileManager::step(Direction direction, Record& into)
{
    // With no order set, the result is NoRecord and the store is not opened.
    if (orderKey_ < 0) {
        return Status::NoRecord;
    }
    if (!open()) {
        return Status::Error;
    }
    Status found = Status::NoRecord;
    const Status s = store_->readKeyRange(
        orderKey_, range_, direction, anchor_, 1, into, [&](const KeyAnchor& row, const Record& record) {
            adopt(row.position, record);
            // The anchor moves to the record read, so the next call continues past it in that
            // direction.
            anchor_ = row;
            found = Status::Ok;
            return true;
        });
    return s == Status::Ok ? found : readFailed();
}

void FileManager::setRecordOrder()
{
    scanPos_ = 0;
}

Status FileManager::nextInRecordOrder(Record& into)
{
    if (!open()) {
        return Status::Error;
    }
    Status found = Status::NoRecord;
    const Status s
        = store_->readRecordOrder(scanPos_, 1, into, [&](std::int64_t position, const Record& record) {
              adopt(position, record);
              scanPos_ = position;
              found = Status::Ok;
              return true;
          });
    // With nothing left, Ok comes back from the store and `found` stays NoRecord.
    return s == Status::Ok ? found : readFailed();
}

Status FileManager::readColumns(std::span<const ColumnRef> columns, const RecordStore::ColumnSink& sink)
{
    if (!open()) {
        return Status::Error;
    }
    const Status s = store_->readColumns(columns, sink);
    return s == Status::Error ? readFailed() : s;
}

std::int64_t FileManager::recordCount()
{
    // A store that cannot open counts as 0, just like an empty file.
    return open() ? store_->count() : 0;
}

} // namespace kv
