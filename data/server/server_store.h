#pragma once

// The record files as tables of a PostgreSQL database shared by every
// station of a school. One connection per program serves the five files; a
// batch on any of them is one transaction on that connection.

#include "data/server/pg_connection.h"
#include "data/store/record_store.h"
#include "data/store/storage.h"

#include <memory>
#include <optional>
#include <vector>

namespace kv::server {

class OpeningStep;
struct StoredLayout;

// The connection of one program to the server, shared by its stores.
class Session {
public:
    explicit Session(QString conninfo);
    // A server that must not be used: every connection is refused with
    // `refusal`, and so every file fails to open with it.
    static std::shared_ptr<Session> refused(QString refusal);

    // Connects on first use, and again after the connection broke while no
    // transaction was open. Null when the server cannot be reached; the
    // reason is in errorText().
    pg::Connection* connection();
    // The connection as it is, to end a transaction: no setting is made, no
    // new connection either. Null when it broke.
    pg::Connection* live();
    QString errorText() const { return error_; }
    QString location() const { return location_; }
    const QString& conninfo() const { return conninfo_; }

    // How long a lock held by another station is waited for. The five
    // files share the connection, and so the wait: it holds from the next
    // statement on, for every file.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
    // The settings made inside a transaction that did not commit are gone
    // with it: they are made again before the next statement.
    void transactionUndone() { settled_ = false; }

    int batchDepth = 0;
    bool batchFailed = false; // a statement of the open transaction failed: only a rollback is left

private:
    // Makes the connection's settings what this program asks; false, with
    // the reason in error_, when the server refuses one.
    bool settle(pg::Connection& db);

    QString conninfo_;
    QString location_;
    static constexpr std::chrono::seconds kRetryAfter {30};

    QString refusal_;
    std::optional<pg::Connection> connection_;
    QString error_;
    std::chrono::milliseconds lockWait_ {10'000};
    bool settled_ = false; // the date style is set on this connection
    std::optional<std::chrono::milliseconds> waitSet_; // the lock wait set on this connection
    std::optional<std::chrono::steady_clock::time_point> lastFailure_; // of the last attempt to connect
};

// Work done on the session's connection: the connection when it can be
// used, and the text of the last failure.
class SessionWork {
protected:
    explicit SessionWork(std::shared_ptr<Session> session)
        : session_(std::move(session))
    {
    }
    // Null, with the reason, when the server cannot be reached or the open
    // batch already failed.
    pg::Connection* usable();
    Status failed(const pg::Result& result);
    Status failed(const QString& text);

    std::shared_ptr<Session> session_;
    QString lastError_;
    bool mayRetry_ = false; // the last failure crossed another station's transaction
};

class ServerStore final : public RecordStore, private SessionWork {
public:
    ServerStore(const FileDef& def, std::shared_ptr<Session> session);

    QString location() const override;
    Presence presence() override;
    OpenReport open() override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool isReadOnly() const override { return readOnly_; }
    bool createdHere() const override { return createdHere_; }
    void setLockWait(std::chrono::milliseconds wait) override { session_->setLockWait(wait); }
    void setOpenMode(OpenMode mode) override { mode_ = mode; }

    // A table is created empty inside one transaction; there is nothing to
    // stage on a server.
    OpenReport openStaged() override { return open(); }
    bool isStaged() const override { return false; }
    placement::Outcome publishStaged() override { return placement::Outcome::Placed; }
    void discardStaged() override { }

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

    // One COPY after a check of the unique keys (server_bulk.cpp).
    Status insertMany(std::span<const Record> records, int& failedAt) override;

private:
    // "pos" and the selected columns, for a SELECT.
    std::string columnList(std::span<const ColumnRef> columns) const;
    // A write refused by a unique key (Duplicate, naming the key), or failed.
    Status refusedOrFailed(const pg::Result& result);
    bool beginWith(const char* statement);

    // Opening (server_opening.cpp).
    OpenReport ensureLayout(pg::Connection& db, OpenReport report);
    OpenReport inspectLayout(pg::Connection& db, OpenReport report);
    OpenReport changeLayout(pg::Connection& db, OpenReport report);
    bool readStoredLayout(pg::Connection& db, StoredLayout& stored);
    bool isCurrent(const StoredLayout& stored) const;
    OpenReport createTable(
        pg::Connection& db, OpeningStep& step, const StoredLayout& stored, OpenReport report);
    OpenReport checkOurTable(const StoredLayout& stored, OpenReport report);
    OpenReport upgradeKeys(pg::Connection& db, const StoredLayout& stored, OpenReport report);
    bool recordLayout(pg::Connection& db);
    // `keysPresent`: how many of the key columns the table has (the first ones).
    bool rebuildKeys(pg::Connection& db, int keysPresent);
    OpenReport refuse(OpenReport report, OpenReport::Failure failure, const QString& text);

    // Many records at once (server_bulk.cpp).
    Status insertManyAlone(std::span<const Record> records, int& failedAt);
    std::vector<QByteArray> sortValues(std::span<const Record> records) const;
    Status findRefusal(pg::Connection& db, std::span<const Record> records,
        const std::vector<QByteArray>& keys, int& record, int& key);
    Status refuseRecord(int record, int key, int& failedAt);
    bool copyRows(pg::Connection& db, std::span<const Record> records, const std::vector<QByteArray>& keys,
        QString& error);
    bool endSavepoint(pg::Connection& db, bool keep);

    // Runs one write; inside a batch under a savepoint, so that a refused
    // write leaves the batch usable as it does in a folder.
    pg::Result write(pg::Connection& db, const std::string& sql, const pg::Params& params);
    int keyOfConstraint(const std::string& name) const;

    const FileDef& def_;
    bool open_ = false;
    bool readOnly_ = false;
    OpenMode mode_ = OpenMode::Write;
    bool createdHere_ = false;
    int duplicateKey_ = -1;
};

// A schema of the database holding the school's tables as they are
// (server_safety_copy.cpp).
class ServerSafetyCopy final : public SafetyCopy, private SessionWork {
public:
    explicit ServerSafetyCopy(std::shared_ptr<Session> session)
        : SessionWork(std::move(session))
    {
    }
    Status keep(const QDateTime& now, QString& made) override;
    QString errorText() const override { return lastError_; }

private:
    Status copySchool(pg::Connection& db, const QDateTime& now, QString& made);
};

// Advisory locks of the batch's transaction.
class ServerBatchLocks final : public BatchLocks, private SessionWork {
public:
    explicit ServerBatchLocks(std::shared_ptr<Session> session)
        : SessionWork(std::move(session))
    {
    }
    Status holdUntilBatchEnds(std::string_view name) override;
    QString errorText() const override { return lastError_; }
    bool mayRetry() const override { return mayRetry_; }
};

class ServerStorage final : public Storage {
public:
    explicit ServerStorage(QString conninfo)
        : ServerStorage(std::make_shared<Session>(std::move(conninfo)))
    {
    }
    explicit ServerStorage(std::shared_ptr<Session> session)
        : session_(std::move(session))
        , safetyCopy_(session_)
        , locks_(session_)
    {
    }
    std::unique_ptr<RecordStore> storeFor(const FileDef& def) override
    {
        return std::make_unique<ServerStore>(def, session_);
    }
    QString location() const override { return session_->location(); }
    SafetyCopy& safetyCopy() override { return safetyCopy_; }
    BatchLocks& batchLocks() override { return locks_; }

private:
    std::shared_ptr<Session> session_;
    ServerSafetyCopy safetyCopy_;
    ServerBatchLocks locks_;
};

} // namespace kv::server
