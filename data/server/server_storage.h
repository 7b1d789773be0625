#pragma once

// The school server as a storage: the store of each file, and what concerns
// the school's files as a whole (the safety copy, the locks of a batch).

#include "data/server/server_session.h"
#include "data/server/server_store.h"
#include "data/store/storage.h"

#include <memory>

namespace kv::server {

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
