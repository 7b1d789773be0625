#pragma once

// A record file kept in one SQLite file (layout in table_schema.h): reading
// and writing its rows and their key rows, and batches. Locks held by other
// programs are waited for through the file's busy handler (SqliteFile); the
// file is opened, checked and upgraded by its SqliteOpening, and many
// records are added at once by its SqliteBulkLoad.

#include "data/sqlite/key_rows.h"
#include "data/sqlite/sqlite_bulk_load.h"
#include "data/sqlite/sqlite_file.h"
#include "data/sqlite/sqlite_opening.h"
#include "data/store/record_store.h"

#include <vector>

namespace kv {

class SqliteStore final : public RecordStore {
public:
    SqliteStore(const FileDef& def, QString path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    QString location() const override { return file_.path; }
    FileOpening& opening() override { return opening_; }
    BulkLoad& bulkLoad() override { return bulkLoad_; }
    void close() override;
    bool isOpen() const override { return static_cast<bool>(file_.db); }
    bool isReadOnly() const override { return file_.readOnly; }
    // Makes this a store that reads the file beside a batch another store
    // of this process holds on it: it opens to read, and its batches are
    // read transactions, which see the file as that batch started from it.
    void readBesideBatch();

    Status readAt(std::int64_t position, Record& record) override;
    Status readKeyRange(int key, const KeyRange& range, Direction direction,
        const std::optional<KeyAnchor>& anchor, int limit, Record& scratch, const KeySink& sink) override;
    Status readRecordOrder(std::int64_t after, int limit, Record& scratch, const PositionSink& sink) override;
    Status readColumns(std::span<const ColumnRef> columns, const ColumnSink& sink) override;
    std::int64_t count() override;

    Status insert(const Record& record, std::int64_t& position) override;
    Status insertAt(const Record& record, std::int64_t& position) override;
    Status insertNumbered(int key, Record& record, std::int64_t& position) override;
    Status update(std::int64_t position, const Record& record, const Record* asRead) override;
    Status remove(std::int64_t position) override;
    bool compact() override;

    bool beginBatch() override;
    bool commitBatch() override;
    void rollbackBatch() override;
    bool inBatch() const override { return batchDepth_ > 0; }

    QString errorText() const override { return file_.lastError; }
    int duplicateKey() const override { return duplicateKey_; }

    Status readColumnsInKeyOrder(
        int key, std::span<const ColumnRef> columns, const ColumnSink& sink) override;
    Status readDistinctKeyValues(int key, const KeyRange& range, const ValueSink& sink) override;
    Status readGroupCounts(
        int key, const KeyRange& range, std::span<const ColumnRef> columns, const GroupSink& sink) override;

    // How much memory the waiting key rows of a batch may take before the
    // rows of later records are made from the records (below); tests lower
    // it to take that way with few rows. Returns the previous value.
    static std::size_t setWaitingBytesAtMost(std::size_t bytes);
    // How much memory one key's rows made from the records may take to be
    // sorted here; past it SQLite sorts them. Returns the previous value.
    static std::size_t setKeyRowsInMemoryAtMost(std::size_t bytes);

    Status recordHistory(std::span<const HistoryEntry> entries) override;
    Status readHistory(const HistoryFilter& filter, const HistorySink& sink) override;
    Status pruneHistory(const QString& date, std::int64_t& removed) override;

private:
    // Many records at once use the writing steps below.
    friend class SqliteBulkLoad;

    // statements
    sql::Statement* prepared(const std::string& text);
    Status failed();
    Status failed(const QString& text);
    // `returned`: the first column of each row the statement returns.
    Status stepWrite(sql::Statement& stmt, std::vector<std::int64_t>* returned = nullptr);
    Status readRows(sql::Statement& stmt, int firstData, Record& scratch,
        const std::function<bool(const sql::Statement&)>& onRow);
    // Steps one statement over the selected columns of the rows `from`
    // (with the record table named m) gives, in `order`.
    Status stepColumns(std::span<const ColumnRef> columns, const std::string& from, const std::string& order,
        const ColumnSink& sink);
    bool batchLost();
    int duplicateKeyIndex() const;
    // A read that visits many pages once (a walk over a key's distinct
    // values) keeps the cache from growing for them: each new page of the
    // cache is fresh memory, and a process pays a page fault for every one.
    // Only while this transaction has changed nothing, so that no change
    // waiting in the cache is written out early.
    class PassingRead {
    public:
        explicit PassingRead(SqliteStore& store);
        ~PassingRead();
        PassingRead(const PassingRead&) = delete;
        PassingRead& operator=(const PassingRead&) = delete;

    private:
        SqliteStore& store_;
        bool lowered_ = false;
    };
    // The key's table (k) joined to the record table (m).
    std::string keyJoin(int key) const;

    // writing: the record's row and the rows of its key tables, always together
    using SortValues = std::vector<QByteArray>; // one per key, null when the key leaves the record out
    // While key rows are made from the records (see below), only the
    // values of unique keys are made. With `other`, a key whose fields hold
    // the same bytes in both records gets no value (null): it does not move.
    SortValues sortValues(const Record& record, const Record* other = nullptr) const;
    // Duplicate, naming the key, when a unique key already holds a value
    // that `after` adds (a record moving from `before`); checked before
    // anything is written.
    Status refusedByUniqueKey(const SortValues* before, const SortValues& after);
    // Duplicate, naming the unique key `key` whose value is taken.
    Status refusedByKey(std::size_t key);
    // The steps of one operation, inside a transaction the caller holds.
    // Inside a batch a step that fails after an earlier one wrote leaves the
    // batch to be undone: it is never committed.
    Status addRecord(const Record& record, std::int64_t& position, bool atPosition);
    Status insertRow(const Record& record, const SortValues& values, std::int64_t& position);
    // A row at a position no record holds, its key rows written at once.
    Status insertRowAt(const Record& record, const SortValues& values, std::int64_t position);
    Status removeRow(std::int64_t position, const Record& stored);
    Status writtenInPart(Status s);
    // The entries of one change (history.h), in the transaction of the change.
    // Inside a batch the entries wait and go in many rows a statement, when
    // enough have come, before the batch commits and before the history is
    // read; an undone batch drops them.
    Status writeHistory(const Record* before, const Record* after, std::int64_t position);
    Status writeWaitingHistory();
    Status insertHistoryRows(std::span<const HistoryEntry> entries);
    bool hasHistoryTable();
    // Inside a batch the rows of added records in keys that accept equal
    // values wait, to be written in each key's order (on pages just written,
    // with one statement for many) before anything reads or moves key rows
    // and when the batch commits. A unique key's row is written at once: its
    // table refuses the next record with the same value. Once the waiting
    // rows take enough memory, no more are held: those of the records added
    // after them are made from the records themselves when they are written,
    // for each key in one pass over those records, and sorted with the held
    // ones here, or by SQLite (in its temporary storage) when they would
    // take too much memory, as an index is built.
    Status writeWaitingKeys();
    void dropWaitingKeys();
    // Writes or holds the key rows of a record just added at `position`.
    Status holdKeyRows(const SortValues& values, std::int64_t position);
    // Moves the record at `position` in every key whose sort value differs
    // between `before` and `after` (null: the record is not there).
    Status writeKeys(std::int64_t position, const SortValues* before, const SortValues* after);
    // One key row added or removed: `sql` is that key's insert or delete.
    Status stepKeyRow(const std::string& sql, const QByteArray& value, std::int64_t position);

    SqliteFile file_;
    SqliteOpening opening_;
    SqliteBulkLoad bulkLoad_;
    int batchDepth_ = 0;
    std::int64_t changesBeforeBatch_ = 0; // SQLite's count of changed rows when the batch began
    std::vector<HistoryEntry> waitingHistory_;
    bool batchBroken_ = false; // a write of the batch failed halfway: it can only be undone
    QString brokenBy_; // why
    // Adds `rows`, in the key's order, to the key's table.
    Status addKeyRows(std::size_t key, const KeyRows& rows);
    // Writes the rows of every key that accepts equal values: those held and
    // those of the records from `fromRows_` on, made from the records.
    Status writeKeysFromRecords();
    // One key's rows made from the records added to `rows`, when all take
    // at most `keyRowsInMemoryAtMost_`: false when they would take more.
    bool readKeyRowsFromRecords(std::size_t key, KeyRows& rows, Status& status);
    // The same rows written by SQLite, which sorts them in its temporary storage.
    Status writeKeyRowsFromRecordsBySqlite(std::size_t key);
    std::vector<KeyRows> waiting_; // per key
    std::size_t waitingBytes_ = 0;
    std::int64_t fromRows_ = 0; // when set, key rows from this record on are made from the records
    static std::size_t waitingBytesAtMost_;
    static std::size_t keyRowsInMemoryAtMost_;
    bool compactPending_ = false;
    std::optional<std::int64_t> batchHighest_; // highest auto-number while a batch holds the file
    int duplicateKey_ = -1;
};

} // namespace kv
