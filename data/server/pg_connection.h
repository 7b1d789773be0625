#pragma once

// A small RAII layer over libpq, the client library of the school server.
// Values always travel as parameters of a statement, never pasted into its
// text; texts go as UTF-8, sort values and other byte strings as binary.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kv::pg {

// SQLSTATE codes the storage acts on.
inline constexpr std::string_view kSerializationFailure = "40001";
inline constexpr std::string_view kDeadlockDetected = "40P01";
inline constexpr std::string_view kUniqueViolation = "23505";
inline constexpr std::string_view kUndefinedTable = "42P01";

// The parameters of one statement, in order ($1, $2, …).
class Params {
public:
    Params() = default;
    // A copy points at its own copies of the values.
    Params(const Params& other);
    Params& operator=(const Params& other);
    Params(Params&&) = default; // a deque moved keeps its values where they are
    Params& operator=(Params&&) = default;

    Params& text(std::string_view utf8);
    Params& bytes(const QByteArray& value); // binary (bytea)
    Params& integer(std::int64_t value);
    Params& null();

    int count() const { return static_cast<int>(values_.size()); }
    const char* const* values() const { return pointers_.data(); }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    void add(std::string data, bool binary, bool isNull);

    std::deque<std::string> values_; // a deque keeps every value where it is
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
};

// The outcome of one statement. Cells are read as text (the default result
// format) except columns asked for in binary.
class Result {
public:
    Result() = default;
    explicit Result(pg_result* result, QString connectionError = {});

    bool ok() const { return ok_; }
    // The server's (or the library's) reason, one line, empty when ok.
    const QString& errorText() const { return error_; }
    // The server's reason without its context (which for a bulk load quotes
    // the row it was at), or errorText() when the server gave none.
    const QString& reason() const { return reason_.isEmpty() ? error_ : reason_; }
    // The five-character SQLSTATE of a failure, empty when none was given
    // (e.g. the connection was lost before the server answered).
    const std::string& sqlState() const { return sqlState_; }
    // The constraint (for a unique index: the index) that refused a write.
    const std::string& constraint() const { return constraint_; }

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    std::string_view value(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    QByteArray bytes(int row, int column) const; // a bytea column read as text
    // Rows changed by INSERT/UPDATE/DELETE.
    std::int64_t affected() const;

private:
    struct Clear {
        void operator()(pg_result* r) const;
    };
    std::unique_ptr<pg_result, Clear> result_;
    bool ok_ = false;
    QString error_;
    QString reason_;
    std::string sqlState_;
    std::string constraint_;
};

class SocketWait;

// About the size of a piece of COPY rows handed over at once: large enough
// that the calls cost nothing, small enough that the server starts early.
inline constexpr qsizetype kCopyPiece = 256 * 1024;

class Connection {
public:
    // Connects with a libpq connection string ("postgresql://…",
    // "host=… dbname=…" or "service=…"). Passwords come from the library's
    // own sources (~/.pgpass, the service file, PGPASSWORD). Unless the
    // string or PGCONNECT_TIMEOUT says otherwise, a server that does not
    // answer is given up after ten seconds; TCP keepalives notice a server
    // that went away. Every wait goes through the installed WaitObserver.
    explicit Connection(const QString& conninfo);
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;

    bool ok() const; // connected and usable
    // Connects again with the same parameters after the connection broke
    // or was dropped.
    bool reset();
    // Why the connection failed or broke, as the library says it.
    QString errorText() const;
    int backendPid() const;

    Result exec(const char* sql, const Params& params = {});
    Result exec(const std::string& sql, const Params& params = {}) { return exec(sql.c_str(), params); }
    // The same for a statement run again and again (a mark's write): the
    // server parses and plans it once for this connection.
    Result execPrepared(const std::string& sql, const Params& params);

    // Bulk load: COPY … FROM STDIN with the rows made piece by piece: `next`
    // appends the next piece to an empty buffer and says whether there was
    // one. Each piece is handed to the server as soon as it is made, so that
    // the server stores the first rows while this process makes the rest.
    using CopyPieces = std::function<bool(QByteArray& piece)>;
    bool copyIn(const std::string& copySql, const CopyPieces& next, QString* error);

private:
    struct Finish {
        void operator()(pg_conn* c) const;
    };
    void connect();
    // Drops the connection for a reason of the program's own.
    void drop(const QString& reason);
    // Sends what is queued and waits until a result can be taken without
    // blocking; false when the wait was given up (the connection is dropped).
    bool awaitIdle(SocketWait& wait);
    Result awaitResult();

    QString conninfo_;
    QString failure_;
    std::unique_ptr<pg_conn, Finish> conn_;
    bool awaiting_ = false; // a request is out and being waited for
    // Statements this connection's server session holds prepared, by text.
    std::unordered_map<std::string, std::string> prepared_;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    // `begin` is the statement that opens it, e.g. "BEGIN ISOLATION LEVEL SERIALIZABLE".
    explicit Transaction(Connection& connection, const char* begin = "BEGIN");
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const Result& started() const { return started_; }
    Result commit();
    void rollback();

private:
    Connection& connection_;
    Result started_;
    bool open_ = false;
};

// True for failures after which the same work may succeed when tried again.
bool isRetryable(const Result& result);

} // namespace kv::pg
