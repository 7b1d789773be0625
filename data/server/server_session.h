#pragma once

// The connection of one program to the school server, shared by the stores
// of its five files, their openings and what the storage does as a whole.

#include "data/server/pg_connection.h"
#include "data/store/record_store.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace kv::server {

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

} // namespace kv::server
