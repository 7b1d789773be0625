#pragma once

// Opening a SQLite record file: creation when missing, recovery, the check
// that the file is one of ours, the rebuild of stale keys, and a new file
// staged under a private name. It opens the connection the file's store
// then works on (SqliteFile).

#include "data/sqlite/sqlite_file.h"
#include "data/store/file_opening.h"
#include "data/store/record_store.h"

namespace kv {

namespace schema {
struct StoredSchema;
}

class SqliteOpening final : public FileOpening {
public:
    // `store` is closed before a staged file is put in place or discarded.
    SqliteOpening(SqliteFile& file, RecordStore& store)
        : file_(file)
        , store_(store)
    {
    }
    SqliteOpening(const SqliteOpening&) = delete;
    SqliteOpening& operator=(const SqliteOpening&) = delete;

    Presence presence() override;
    OpenReport open() override;
    void setOpenMode(OpenMode mode) override { mode_ = mode; }
    bool createdHere() const override { return createdHere_; }
    void setLockWait(std::chrono::milliseconds wait) override { file_.lockWait = wait; }

    OpenReport openStaged() override;
    bool isStaged() const override { return !stagedPath_.isEmpty(); }
    placement::Outcome publishStaged() override;
    void discardStaged() override;

    QString errorText() const override { return file_.lastError; }

private:
    OpenReport openAt(const QString& file, OpenReport report);
    QString buildEmptyFile();
    bool writeLayout(sql::Database& db);
    OpenReport verifyAndRepair(sql::Database& db, OpenReport report);
    bool rebuildKeys(sql::Database& db, const schema::StoredSchema& stored);
    bool dropFormerKeyColumns(sql::Database& db);
    bool fillKeyTables(sql::Database& db);
    QString sameUniqueValue(sql::Database& db, const KeyDef& key, const QByteArray& value,
        std::int64_t position, const QString& why);

    SqliteFile& file_;
    RecordStore& store_;
    OpenMode mode_ = OpenMode::Write;
    bool createdHere_ = false;
    QString stagedPath_;
};

} // namespace kv
