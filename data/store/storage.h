#pragma once

// Where the five record files are kept: makes the store of each, and does
// what concerns the school's files as a whole (the safety copy, the locks
// of a batch). A folder of files or a server; the rest of the program sees
// only this.

#include "data/record/schema.h"
#include "data/store/record_store.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <string_view>

namespace kv {

// A copy of every file of the school, kept where the files are kept, taken
// before rows that cannot be made again are deleted: in a folder a dated
// copy in the backups folder, on a server a schema of the database. On a
// server, inside a batch, the copy is part of the batch: it is kept exactly
// when what the batch deletes is.
class SafetyCopy {
public:
    virtual ~SafetyCopy() = default;
    // `made` names the copy; on failure errorText() says why.
    virtual Status keep(const QDateTime& now, QString& made) = 0;
    virtual QString errorText() const = 0;
};

// Locks the program names, held by the open batch until it ends: another
// station taking the same lock waits for it. In a folder a batch already
// keeps every other writer of its file out, and they cost nothing.
class BatchLocks {
public:
    virtual ~BatchLocks() = default;
    virtual Status holdUntilBatchEnds(std::string_view name) = 0;
    virtual QString errorText() const = 0;
    // See RecordStore::mayRetry().
    virtual bool mayRetry() const = 0;
};

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::unique_ptr<RecordStore> storeFor(const FileDef& def) = 0;
    // A second store of `def`, for another thread, that reads the file as
    // this process's open batch on it started from it, while that batch
    // goes on writing; it opens to read and its batches only read. Null
    // where a second connection could not be sure of seeing that (on a
    // server other stations may commit meanwhile).
    virtual std::unique_ptr<RecordStore> storeBesideBatch(const FileDef&) { return nullptr; }
    // As shown to the user: a folder, a server.
    virtual QString location() const = 0;
    virtual SafetyCopy& safetyCopy() = 0;
    virtual BatchLocks& batchLocks() = 0;
};

} // namespace kv

namespace kv::backups {

// How many safety copies a school keeps, in a folder or on a server.
constexpr int kCopiesKept = 10;

} // namespace kv::backups
