#pragma once

// A record file as a table of the PostgreSQL database shared by every
// station of a school: reading and writing its rows, and batches. One
// connection per program serves the five files (Session); a batch on any of
// them is one transaction on that connection. The table is opened, checked
// and upgraded by its ServerOpening, and many records go in at once through
// its ServerBulkLoad.

#include "data/server/server_bulk_load.h"
#include "data/server/server_opening.h"
#include "data/server/server_session.h"
#include "data/store/record_store.h"

#include <map>
#include <memory>
#include <optional>

namespace kv::server {

class ServerStore final : public RecordStore, private SessionWork {
public:
    ServerStore(const FileDef& def, std::shared_ptr<Session> session);
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    QString location() const override;
    FileOpening& opening() override { return opening_; }
    BulkLoad& bulkLoad() override { return bulkLoad_; }
    void close() override { table_.open = false; }
    bool isOpen() const override { return table_.open; }
    bool isReadOnly() const override { return table_.readOnly; }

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
    bool compact() override { return true; } // the server reclaims space itself

    bool beginBatch() override;
    bool commitBatch() override;
    void rollbackBatch() override;
    bool inBatch() const override { return session_->batchDepth > 0; }
    // One REPEATABLE READ, READ ONLY transaction: every file as it was at
    // the first read.
    bool beginSnapshot() override;

    QString errorText() const override { return lastError_; }
    int duplicateKey() const override { return duplicateKey_; }
    bool mayRetry() const override { return mayRetry_; }
    // The table locked against every other writer (readers go on).
    Status lockFileUntilBatchEnds() override;

    Status readColumnsInKeyOrder(
        int key, std::span<const ColumnRef> columns, const ColumnSink& sink) override;
    Status readDistinctKeyValues(int key, const KeyRange& range, const ValueSink& sink) override;
    Status readGroupCounts(
        int key, const KeyRange& range, std::span<const ColumnRef> columns, const GroupSink& sink) override;

    Status recordHistory(std::span<const HistoryEntry> entries) override;
    Status readHistory(const HistoryFilter& filter, const HistorySink& sink) override;
    Status pruneHistory(const QString& date, std::int64_t& removed) override;

private:
    // "pos" and the selected columns, for a SELECT.
    std::string columnList(std::span<const ColumnRef> columns) const;
    // A write refused by a unique key (Duplicate, naming the key), or failed.
    Status refusedOrFailed(const pg::Result& result);
    bool beginWith(const char* statement);

    // Runs one write; inside a batch under a savepoint, so that a refused
    // write leaves the batch usable as it does in a folder.
    pg::Result write(pg::Connection& db, const std::string& sql, const pg::Params& params);
    int keyOfConstraint(const std::string& name) const;

    // A transaction of the write's own when `needed` and no batch is open.
    Status beginOwn(pg::Connection& db, bool needed, std::optional<pg::Transaction>& own);
    // `s`, after committing the write's own transaction when it succeeded.
    Status committed(std::optional<pg::Transaction>& own, Status s);
    Status addRecord(const Record& record, std::int64_t& position, bool atPosition);
    // At `position` when `atPosition`, else where the file puts a new row.
    Status insertRow(
        pg::Connection& db, const Record& record, std::int64_t& position, bool atPosition = false);
    // Runs the update `params` are for, on a row this transaction read and
    // holds locked, with the change's `entries` in the same request.
    Status updateWithHistory(pg::Connection& db, pg::Params params, const std::vector<HistoryEntry>& entries);
    // The entries of one change (history.h), in the transaction of the change.
    Status writeHistory(const Record* before, const Record* after, std::int64_t position);

    const FileDef& def_;
    TableState table_;
    ServerOpening opening_;
    ServerBulkLoad bulkLoad_;
    int duplicateKey_ = -1;
    // The update with its entries, by the number of entries and whether
    // their ids come back.
    std::map<std::pair<std::size_t, bool>, std::string> updateWithEntriesSql_;
};

} // namespace kv::server
