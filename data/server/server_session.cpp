// The program's connection to the school server and its settings.

#include "data/server/server_session.h"

#include <libpq-fe.h>
#include <string_view>

namespace kv::server {
namespace {

// "dbname on host" for messages; never the password a connection string may hold.
QString describe(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        PQfreemem(error);
        return QStringLiteral("server");
    }
    QString db, host;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val && std::string_view(o->keyword) == "dbname") {
            db = QString::fromUtf8(o->val);
        } else if (o->val && std::string_view(o->keyword) == "host") {
            host = QString::fromUtf8(o->val);
        } else if (o->val && std::string_view(o->keyword) == "service") {
            db = QStringLiteral("service ") + QString::fromUtf8(o->val);
        }
    }
    PQconninfoFree(options);
    if (db.isEmpty()) {
        db = QStringLiteral("server");
    }
    return host.isEmpty() ? db : db + QStringLiteral(" on ") + host;
}

} // namespace

Session::Session(QString conninfo)
    : conninfo_(std::move(conninfo))
    , location_(describe(conninfo_))
{
}

std::shared_ptr<Session> Session::refused(QString refusal)
{
    auto session = std::make_shared<Session>(QString());
    session->location_ = QStringLiteral("school server");
    session->refusal_ = std::move(refusal);
    return session;
}

pg::Connection* Session::connection()
{
    if (!refusal_.isEmpty()) {
        error_ = refusal_;
        return nullptr;
    }
    if (connection_ && connection_->ok()) {
        return settle(*connection_) ? &*connection_ : nullptr;
    }
    if (connection_ && batchDepth > 0) {
        error_ = connection_->errorText();
        return nullptr; // the transaction is gone with the connection: only a rollback is left
    }
    // A server that just could not be reached is not asked again at once:
    // one command would otherwise wait for it once per file and per call.
    if (lastFailure_ && std::chrono::steady_clock::now() - *lastFailure_ < kRetryAfter) {
        return nullptr;
    }
    if (connection_) {
        connection_->reset();
    } else {
        connection_.emplace(conninfo_);
    }
    settled_ = false;
    waitSet_.reset();
    if (!connection_->ok()) {
        error_ = connection_->errorText();
        lastFailure_ = std::chrono::steady_clock::now();
        return nullptr;
    }
    lastFailure_.reset();
    return settle(*connection_) ? &*connection_ : nullptr;
}

pg::Connection* Session::live()
{
    if (connection_ && connection_->ok()) {
        return &*connection_;
    }
    error_ = connection_ ? connection_->errorText() : QStringLiteral("not connected");
    return nullptr;
}

// Every station reads dates the same way and gives up on a lock after the
// same wait as on a folder.
bool Session::settle(pg::Connection& db)
{
    if (batchFailed) {
        return true; // nothing runs in the transaction but its rollback
    }
    if (!settled_) {
        waitSet_.reset();
        if (pg::Result r = db.exec("SET DateStyle = ISO"); !r.ok()) {
            error_ = QStringLiteral("The server refused the date style: ") + r.errorText();
            batchFailed = batchDepth > 0;
            return false;
        }
        settled_ = true;
    }
    if (waitSet_ != lockWait_) {
        if (pg::Result r = db.exec("SET lock_timeout = " + std::to_string(lockWait_.count())); !r.ok()) {
            error_ = QStringLiteral("The server refused the wait for locks: ") + r.errorText();
            batchFailed = batchDepth > 0;
            return false;
        }
        waitSet_ = lockWait_;
    }
    return true;
}

pg::Connection* SessionWork::usable()
{
    pg::Connection* db = session_->connection();
    if (!db) {
        failed(session_->errorText());
    } else if (session_->batchFailed) {
        failed(QStringLiteral("The batch was abandoned after an earlier failure"));
        return nullptr;
    }
    return db;
}

Status SessionWork::failed(const pg::Result& result)
{
    failed(result.errorText());
    mayRetry_ = pg::isRetryable(result);
    return Status::Error;
}

Status SessionWork::failed(const QString& text)
{
    lastError_ = text;
    mayRetry_ = false;
    return Status::Error;
}

} // namespace kv::server
