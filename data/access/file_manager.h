#pragma once

// Access:<label> — the file manager of one record file. It reads records
// into the caller's record and writes the record it is given, through the
// file's store, and hands what failed to its outcome listener, which tells
// the user. It keeps only the current record (the last read or written: its
// position, and the record as read, against which an update is checked).
// The file is opened lazily on the first read or write and created, empty,
// when missing.

#include "data/access/file_outcome.h"
#include "data/record/record.h"
#include "data/store/record_store.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace kv {

class FileManager {
public:
    FileManager(const FileDef& def, FileOutcomeListener& outcomes, std::unique_ptr<RecordStore> store);
    // The file in a folder.
    FileManager(const FileDef& def, FileOutcomeListener& outcomes, const QString& directory);
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    const FileDef& def() const { return def_; }
    FileOutcomeListener& outcomes() const { return outcomes_; }
    QString name() const; // as shown in messages, e.g. "KVSEGUIR.TPS"
    QString path() const { return store_->location(); }
    QString lastErrorText() const { return lastError_; }
    // The key that refused the last write with Status::Duplicate, -1 when unknown.
    int duplicateKey() const { return duplicateKey_; }
    // The last failure came from crossing another program's transaction:
    // the same work done again in a new batch may succeed.
    bool mayRetry() const { return store_->mayRetry(); }
    // The last insert ran out of numbering attempts: another program kept
    // taking the numbers. Whether to try again is the caller's question.
    bool numberingFailed() const { return numberingFailed_; }
    // The auto-numbered key, -1 when the file numbers nothing.
    int autoNumberKey() const;

    // Opening follows the file layer's recovery rules (create when missing,
    // read-only when write access is refused, rebuild of damaged keys); a
    // file that is not one of ours is never touched. A missing file is built
    // under a private name and put in place only if nothing is there by then;
    // a file another program created meanwhile is used as it is. False when
    // unusable.
    bool open();
    // What the openings that follow are for (Write until set): a reader
    // that only reads sets Read, and its opening changes nothing.
    void setOpenMode(OpenMode mode) { store_->opening().setOpenMode(mode); }
    void close();
    // Known to be missing before anything opens (and so creates) it: no file
    // in the folder, no table on the server. When that cannot be told the
    // file counts as there, so that opening it tells why.
    bool isMissing() const { return store_->opening().presence() == Presence::Missing; }
    bool isOpen() const { return store_->isOpen(); }
    bool isReadOnly() const { return store_->isReadOnly(); }
    // True once this manager has put a new, empty file in place.
    bool createdHere() const { return store_->opening().createdHere(); }
    // How long a lock held by another program is waited for, in all, before
    // an operation gives up (the lock-recovery setting).
    void setLockWait(std::chrono::milliseconds wait) { store_->opening().setLockWait(wait); }

    // A missing file filled before anyone can see it: openStaged() builds it
    // under a private name and works on that; publishStaged() then puts it in
    // place, unless another program created the file meanwhile (Taken: the
    // staged file is discarded and the other program's file left as it is).
    // When the file exists, openStaged() is open() and nothing is staged.
    bool openStaged();
    bool isStaged() const { return store_->opening().isStaged(); }
    placement::Outcome publishStaged();
    void discardStaged();

    // Reads into `found` the first record whose key components equal those
    // of `values` (`found` may be `values`). When none matches `found` is
    // cleared.
    Status fetch(int key, const Record& values, Record& found);
    // Reads the record at a position (as kept by lists and record-order scans).
    Status reget(std::int64_t position, Record& into);
    // Position of the current record (last read or written), 0 when none.
    std::int64_t position() const { return current_; }

    // Key-order reading: positions before the first record of the range in
    // which the first `fixedComponents` components equal those of `values`
    // (the whole file when none is fixed).
    void setOrder(int key, const Record& values, int fixedComponents);
    void setOrder(int key);
    // The following or preceding record of the range, read into `into`.
    Status next(Record& into);
    Status previous(Record& into);

    // Clears `record` for a new one. On a file with an auto-numbered key the
    // number is taken at once (into `record`): the record is added with it,
    // and insert() completes it (cancelPrimed() withdraws it). When the
    // numbering fails (numberingFailed()) nothing is reported.
    Status primeRecord(Record& record);
    void cancelPrimed();

    // The plain forms hand a failure to the outcome listener, except a failed
    // numbering (numberingFailed(): the caller asks whether to try again);
    // the try forms only return the status (the caller tells the user).
    // insert() adds `record` and writes into it the number the file gave it;
    // it becomes the current record.
    Status insert(Record& record);
    Status tryInsert(Record& record);
    // Puts `record` back at `position`, a deleted record's, when no record
    // holds it (else where insert() puts it); it becomes the current record.
    Status tryInsertAt(const Record& record, std::int64_t position);
    // Writes `record` over the current record, unless another program
    // changed that since it was read (Status::Changed).
    Status update(const Record& record);
    Status tryUpdate(const Record& record);
    // Deletes the current record.
    Status deleteRecord();
    Status tryDelete();

    // Direct storage operations.
    void setRecordOrder();
    Status nextInRecordOrder(Record& into);
    // Deletes the record at a position without reading it; no message.
    Status deleteAt(std::int64_t position);
    std::int64_t recordCount();
    // Gives back the space of deleted records; inside a batch it is done when
    // the batch ends. Only worth it when a good part of the file is free.
    bool compact();
    // A batch is one transaction: what it wrote is all there or not at all.
    bool beginBatch();
    // A batch that only reads, seeing the files as they were at its first
    // read (see RecordStore::beginSnapshot); ended with abandonBatch().
    bool beginSnapshot();
    bool endBatch();
    void abandonBatch();
    bool inBatch() const { return store_->inBatch(); }

    // For readers that page through the file (lists, reports): the opened
    // store, or null when the file cannot be opened.
    RecordStore* store();
    // The selected columns of every record in record order, without record
    // buffers; a read failure goes to the outcome listener.
    Status readColumns(std::span<const ColumnRef> columns, const RecordStore::ColumnSink& sink);
    // Makes the record a reader read at `position` the current one.
    void adopt(std::int64_t position, const Record& asRead);
    // Hands a reading failure to the outcome listener.
    void reportReadError();
    // The outcome of an operation that ended with `s`, as the listener gets it.
    FileOutcome outcome(FileOperation operation, Status s) const;

private:
    // Opens the file when needed; false, with the error text, when it cannot
    // be opened or is open read-only.
    bool openToWrite();
    // Hands a write's failure to the outcome listener (nothing when `s` is Ok).
    void reportWriteStatus(FileOperation operation, Status s);
    bool reportOpening(const OpenReport& report);
    Status readFailed();
    Status step(Direction direction, Record& into);
    Status written(Status s);

    const FileDef& def_;
    FileOutcomeListener& outcomes_;
    std::unique_ptr<RecordStore> store_;
    QString lastError_;
    int duplicateKey_ = -1;
    bool numberingFailed_ = false; // the last insert ran out of numbering attempts

    std::int64_t current_ = 0;
    Record snapshot_; // the current record as read, to detect changes by others
    std::int64_t primed_ = 0;

    // key-order cursor
    int orderKey_ = -1;
    KeyRange range_;
    std::optional<KeyAnchor> anchor_;
    // record-order cursor
    std::int64_t scanPos_ = 0;
};

} // namespace kv
