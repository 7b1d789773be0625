/*
 * Carries out the SQLite wrapper's calls. Bind errors are deferred to step, and prepared
 * statements are cached per connection. Errors are reported through a failure text that a
 * connection shares with its cached statements. Transactions begin only when no other one is open.
 */
#include "data/sqlite/sqlite_db.h"

#include <QStringEncoder>

namespace kv::sql {

int openConnection(const QByteArray& path, int flags, sqlite3** raw)
{
    // Only before the library starts; where something started it earlier
    // (a test's own file system layer), it keeps its count.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
    // NOMUTEX is added to whatever flags the caller passes.
    return sqlite3_open_v2(path.constData(), raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
}

int Statement::step()
{
    // A recorded bind failure is returned without running, and its text goes to the shared failure
    // string read by errorText.
    if (bindFailure_ != SQLITE_OK) {
        *failure_ = bindFailureText_;
        return bindFailure_;
    }
    // Cleared so errorText falls back to SQLite's own message.
    failure_->clear();
    return sqlite3_step(stmt_.get());
}

void Statement::bound(int parameter, int code)
{
    // Only the first failure is kept until reset.
    if (code == SQLITE_OK || bindFailure_ != SQLITE_OK) {
        return;
    }
    bindFailure_ = code;
    bindFailureText_ = "value " + std::to_string(parameter) + " could not be bound: " + sqlite3_errstr(code);
}

void Statement::bindText(int i, const QString& s)
{
    // Encoded straight into memory that SQLite takes over and frees: the
    // text is not copied again.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const auto room = static_cast<sqlite3_uint64>(toUtf8.requiredSpace(s.size()));
    char* text = static_cast<char*>(sqlite3_malloc64(room + 1)); // never null for an empty text
    if (!text) {
        bound(i, SQLITE_NOMEM);
        return;
    }
    // The written length, end - text, can be shorter than room.
    const char* end = toUtf8.appendToBuffer(text, s);
    bound(i,
        sqlite3_bind_text64(
            stmt_.get(), i, text, static_cast<sqlite3_uint64>(end - text), sqlite3_free, SQLITE_UTF8));
}

bool Database::exec(const std::string& sql)
{
    if (failure_) {
        failure_->clear();
    }
    return sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement* Database::cached(const std::string& sql)
{
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        return it->second.get();
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(
            db_.get(), sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr)
        != SQLITE_OK) {
        // finalize accepts a null handle.
        sqlite3_finalize(raw);
        return nullptr;
    }
    // The statement shares the connection's failure string.
    auto stmt = std::make_unique<Statement>(raw, failure_);
    Statement* result = stmt.get();
    cache_.emplace(sql, std::move(stmt));
    return result;
}

QString Database::errorText() const
{
    if (!db_) {
        return QStringLiteral("file not open");
    }
    if (failure_ && !failure_->empty()) {
        return QString::fromStdString(*failure_);
    }
    return QString::fromUtf8(sqlite3_errmsg(db_.get()));
}

Transaction::Transaction(Database& db)
    : db_(db)
{
    // With autocommit off, a transaction is already open, so this one is nested.
    nested_ = sqlite3_get_autocommit(db_.get()) == 0;
    active_ = nested_ || db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (active_ && !nested_) {
        db_.exec("ROLLBACK");
    }
}

bool Transaction::commit()
{
    if (!active_) {
        return false;
    }
    const bool ok = nested_ || db_.exec("COMMIT");
    if (ok) {
        // After a failed COMMIT, active_ stays true, and the destructor then rolls back.
        active_ = false;
    }
    return ok;
}

} // namespace kv::sql
