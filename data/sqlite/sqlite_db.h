#pragma once

// Thin RAII layer over SQLite: a connection with a cache of prepared
// statements, statements that reset themselves, and transactions that roll
// back unless committed.

#include "data/store/table_names.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kv::sql {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

class Statement {
public:
    // `failures` is where the connection keeps the text of a refused value
    // (see Database::errorText()); a statement of its own keeps it alone.
    explicit Statement(sqlite3_stmt* stmt, std::shared_ptr<std::string> failures = nullptr)
        : stmt_(stmt)
        , failure_(failures ? std::move(failures) : std::make_shared<std::string>())
    {
    }

    sqlite3_stmt* get() const { return stmt_.get(); }
    void reset()
    {
        sqlite3_reset(stmt_.get());
        sqlite3_clear_bindings(stmt_.get());
        bindFailure_ = SQLITE_OK;
    }
    // A value that could not be bound fails the step with the bind's code,
    // and nothing is run: a statement never runs with a value missing.
    int step();

    void bindInt(int i, sqlite3_int64 v) { bound(i, sqlite3_bind_int64(stmt_.get(), i, v)); }
    void bindDouble(int i, double v) { bound(i, sqlite3_bind_double(stmt_.get(), i, v)); }
    void bindNull(int i) { bound(i, sqlite3_bind_null(stmt_.get(), i)); }
    void bindText(int i, const std::string& s)
    {
        bound(i, sqlite3_bind_text(stmt_.get(), i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
    }
    // Turned into the file's UTF-8 here: Qt's conversion takes runs of plain
    // letters at once, SQLite's own goes character by character (an import's
    // history binds the whole text of every record it adds).
    void bindText(int i, const QString& s);
    // Null QByteArray binds SQL NULL.
    void bindBlob(int i, const QByteArray& b)
    {
        if (b.isNull()) {
            bindNull(i);
        } else {
            bound(i,
                sqlite3_bind_blob(
                    stmt_.get(), i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT));
        }
    }

    // The bytes are not copied: they must stay as they are until the
    // statement is reset.
    void bindBlobInPlace(int i, QByteArrayView b)
    {
        bound(i, sqlite3_bind_blob(stmt_.get(), i, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC));
    }

    sqlite3_int64 columnInt(int c) const { return sqlite3_column_int64(stmt_.get(), c); }
    double columnDouble(int c) const { return sqlite3_column_double(stmt_.get(), c); }
    bool columnIsNull(int c) const { return sqlite3_column_type(stmt_.get(), c) == SQLITE_NULL; }
    std::string_view columnText(int c) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), c));
        return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), c)))
                 : std::string_view();
    }
    QByteArray columnBlob(int c) const
    {
        const void* p = sqlite3_column_blob(stmt_.get(), c);
        if (!p) {
            return {};
        }
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_.get(), c));
    }

private:
    // Keeps the first refusal of a bind until the statement is reset.
    void bound(int parameter, int code);

    std::unique_ptr<sqlite3_stmt, StmtFinalizer> stmt_;
    std::shared_ptr<std::string> failure_;
    int bindFailure_ = SQLITE_OK;
    std::string bindFailureText_;
};

// Resets a cached statement when the scope ends, so that it never keeps a
// read transaction open.
class StatementUse {
public:
    explicit StatementUse(Statement& s)
        : s_(s)
    {
    }
    ~StatementUse() { s_.reset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    Statement* operator->() { return &s_; }
    Statement& operator*() { return s_; }

private:
    Statement& s_;
};

// Opens a connection as sqlite3_open_v2 does (`*raw` as it leaves it, to
// be closed even on failure). Each connection of this program is used by
// one thread at a time, so it takes no lock of its own around every call,
// and the library keeps no count of its memory (a lock around every
// allocation): about one instruction in twenty of an import went there.
int openConnection(const QByteArray& path, int flags, sqlite3** raw);

class Database {
public:
    Database() = default;
    explicit Database(sqlite3* db)
        : db_(db)
    {
    }

    sqlite3* get() const { return db_.get(); }
    explicit operator bool() const { return db_ != nullptr; }
    void close()
    {
        cache_.clear();
        db_.reset();
    }

    // Runs statements without results; false on error (see errorText()).
    bool exec(const std::string& sql);
    // A prepared statement kept for the life of the connection; nullptr on error.
    Statement* cached(const std::string& sql);
    // Why the last statement failed: a value its statement could not bind,
    // or what SQLite says.
    QString errorText() const;
    int errorCode() const { return db_ ? sqlite3_extended_errcode(db_.get()) : SQLITE_CANTOPEN; }

private:
    std::unique_ptr<sqlite3, DbCloser> db_;
    // Shared with the cached statements, so that it moves with the connection.
    std::shared_ptr<std::string> failure_ = std::make_shared<std::string>();
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed. Inside an outer
// transaction (a batch) it does nothing: the operations that use it check
// everything that could refuse them before they write, so a refusal leaves
// nothing to undo, and the batch decides what is kept.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return active_; }
    bool commit();

private:
    Database& db_;
    bool active_ = false;
    bool nested_ = false;
};

} // namespace kv::sql
