#pragma once

// A record file kept in one SQLite file (layout in table_schema.h). Locks
// held by other programs are waited for through a busy handler; the keys
// are checked against the stored layout when the file is opened.

#include "data/sqlite/sqlite_db.h"
#include "data/sqlite/table_schema.h"
#include "data/store/record_store.h"

#include <set>
#include <vector>

namespace kv {

namespace schema {
struct StoredSchema;
}

class SqliteStore final : public RecordStore {
public:
    SqliteStore(const FileDef& def, QString path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    QString location() const override { return path_; }
    Presence presence() override;
    OpenReport open() override;
    void close() override;
    bool isOpen() const override { return static_cast<bool>(db_); }
    bool isReadOnly() const override { return readOnly_; }
    bool createdHere() const override { return createdHere_; }
    void setLockWait(std::chrono::milliseconds wait) override { lockWait_ = wait; }
    void setOpenMode(OpenMode mode) override { mode_ = mode; }

    OpenReport openStaged() override;
    bool isStaged() const override { return !stagedPath_.isEmpty(); }
    placement::Outcome publishStaged() override;
    void discardStaged() override;

    Status readAt(std::int64_t position, Record& record) override;
    Status readKeyRange(int key, const KeyRange& range, Direction direction,
        const std::optional<KeyAnchor>& anchor, int limit, Record& scratch, const KeySink& sink) override;
    Status readRecordOrder(std::int64_t after, int limit, Record& scratch, const PositionSink& sink) override;
    Status readColumns(std::span<const ColumnRef> columns, const ColumnSink& sink) override;
    std::int64_t count() override;

    Status insert(const Record& record, std::int64_t& position) override;
    Status insertNumbered(int key, Record& record, std::int64_t& position) override;
    Status update(std::int64_t position, const Record& record, const Record* asRead) override;
    Status remove(std::int64_t position) override;
    bool compact() override;

    bool beginBatch() override;
    bool commitBatch() override;
    void rollbackBatch() override;
    bool inBatch() const override { return batchDepth_ > 0; }

    QString errorText() const override { return lastError_; }
    int duplicateKey() const override { return duplicateKey_; }

    Status readColumnsInKeyOrder(
        int key, std::span<const ColumnRef> columns, const ColumnSink& sink) override;
    Status readDistinctKeyValues(int key, const KeyRange& range, const ValueSink& sink) override;
    Status insertMany(std::span<const Record> records, int& failed) override;

private:
    // opening
    OpenReport openAt(const QString& file, OpenReport report);
    QString buildEmptyFile();
    bool writeLayout(sql::Database& db);
    OpenReport verifyAndRepair(sql::Database& db, OpenReport report);
    bool rebuildKeys(sql::Database& db, const schema::StoredSchema& stored);
    bool dropFormerKeyColumns(sql::Database& db);
    bool fillKeyTables(sql::Database& db);
    QString sameUniqueValue(sql::Database& db, const KeyDef& key, const QByteArray& value,
        std::int64_t position, const QString& why);
    static int onLockMet(void* store, int attempt);

    // statements
    sql::Statement* prepared(const std::string& text);
    Status failed();
    Status failed(const QString& text);
    Status stepWrite(sql::Statement& stmt);
    Status readRows(sql::Statement& stmt, int firstData, Record& scratch,
        const std::function<bool(const sql::Statement&)>& onRow);
    // Steps one statement over the selected columns of the rows `from`
    // (with the record table named m) gives, in `order`.
    Status stepColumns(std::span<const ColumnRef> columns, const std::string& from, const std::string& order,
        const ColumnSink& sink);
    bool batchLost();
    int duplicateKeyIndex() const;
    // The key's table (k) joined to the record table (m).
    std::string keyJoin(int key) const;

    // writing: the record's row and the rows of its key tables, always together
    using SortValues = std::vector<QByteArray>; // one per key, null when the key leaves the record out
    SortValues sortValues(const Record& record) const;
    // Duplicate, naming the key, when a unique key already holds a value
    // that `after` adds (a record moving from `before`); checked before
    // anything is written.
    Status refusedByUniqueKey(const SortValues* before, const SortValues& after);
    // Duplicate, naming the unique key `key` whose value is taken.
    Status refusedByKey(std::size_t key);
    // The steps of one operation, inside a transaction the caller holds.
    // Inside a batch a step that fails after an earlier one wrote leaves the
    // batch to be undone: it is never committed.
    Status insertRow(const Record& record, const SortValues& values, std::int64_t& position);
    Status removeRow(std::int64_t position, const Record& stored);
    Status writtenInPart(Status s);
    // Inside a batch the key rows of added records wait, to be written in
    // each key's order (on pages just written, with one statement for many)
    // before anything reads or moves key rows, when many wait, and when the
    // batch commits.
    Status writeWaitingKeys();
    void dropWaitingKeys();
    // Holds the key rows of a record just added at `position`.
    void holdKeyRows(const SortValues& values, std::int64_t position);
    static constexpr std::size_t kWaitingAtMost = 4000;
    // Moves the record at `position` in every key whose sort value differs
    // between `before` and `after` (null: the record is not there).
    Status writeKeys(std::int64_t position, const SortValues* before, const SortValues* after);
    // One key row added or removed: `sql` is that key's insert or delete.
    Status stepKeyRow(const std::string& sql, const QByteArray& value, std::int64_t position);

    const FileDef& def_;
    const schema::StatementTexts& sqlText_;
    QString path_;
    sql::Database db_;
    bool readOnly_ = false;
    OpenMode mode_ = OpenMode::Write;
    bool createdHere_ = false;
    QString stagedPath_;
    int batchDepth_ = 0;
    bool batchBroken_ = false; // a write of the batch failed halfway: it can only be undone
    QString brokenBy_; // why
    struct KeyRow {
        KeyRow(const QByteArray& sortValue, std::int64_t at);
        QByteArray value;
        std::int64_t position;
        // The value's first 8 bytes as a big-endian number, zeros past its
        // end: most pairs of rows are ordered by it alone.
        std::uint64_t head;
        // In the key's order: by sort value, then by position.
        static bool before(const KeyRow& a, const KeyRow& b);
    };
    struct WaitingKey {
        std::vector<KeyRow> rows;
        std::set<QByteArray> values; // of a unique key, to refuse a second one
    };
    std::vector<WaitingKey> waiting_;
    std::size_t waitingRecords_ = 0;
    bool compactPending_ = false;
    std::optional<std::int64_t> batchHighest_; // highest auto-number while a batch holds the file
    QString lastError_;
    int duplicateKey_ = -1;
    std::chrono::milliseconds lockWait_;
    std::chrono::steady_clock::time_point lockDeadline_;
    bool opening_ = false; // while opening, every lock met shares one wait
};

} // namespace kv
