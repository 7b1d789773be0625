#pragma once

// The record files in a folder: one SQLite file each, the school's safety
// copy a dated copy in the backups folder beside them.

#include "data/store/storage.h"

#include <QString>
#include <memory>

namespace kv {

// A dated copy of the folder's files in its backups folder.
class FolderSafetyCopy final : public SafetyCopy {
public:
    explicit FolderSafetyCopy(QString directory)
        : directory_(std::move(directory))
    {
    }
    Status keep(const QDateTime& now, QString& made) override;
    QString errorText() const override { return error_; }

private:
    QString directory_;
    QString error_;
};

// A folder's batch holds its file's write lock from its start: a named
// lock has nothing to add.
class FolderBatchLocks final : public BatchLocks {
public:
    Status holdUntilBatchEnds(std::string_view) override { return Status::Ok; }
    QString errorText() const override { return {}; }
    bool mayRetry() const override { return false; }
};

// The record files in a folder.
class FolderStorage final : public Storage {
public:
    explicit FolderStorage(QString directory)
        : directory_(std::move(directory))
        , safetyCopy_(directory_)
    {
    }
    std::unique_ptr<RecordStore> storeFor(const FileDef& def) override;
    // The batch holds the file's write lock from its start: no other
    // program commits to it until it ends.
    std::unique_ptr<RecordStore> storeBesideBatch(const FileDef& def) override;
    QString location() const override { return directory_; }
    SafetyCopy& safetyCopy() override { return safetyCopy_; }
    BatchLocks& batchLocks() override { return locks_; }

private:
    QString directory_;
    FolderSafetyCopy safetyCopy_;
    FolderBatchLocks locks_;
};

// The record files in a folder, one file each.
std::unique_ptr<Storage> folderStorage(const QString& directory);

} // namespace kv
