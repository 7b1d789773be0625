/*
 * Wraps a libpq connection for synchronous use over a non-blocking socket. `Connection` connects
 * under a timeout, sends one request at a time and waits for its results through `SocketWait`.
 * `Params` holds the parameter strings together with the pointer arrays libpq reads. `Result` owns
 * a PGresult and turns a failure into texts and codes. While a request is awaited, the `awaiting_`
 * flag refuses any other request on the same connection. Prepared statements are named per
 * connection and forgotten on `reset`. `Transaction` runs a begin statement and rolls it back on
 * destruction unless it was committed.
 */
#include "data/server/pg_connection.h"

#include "data/server/connect_parameters.h"
#include "data/server/server_wait.h"

#include <charconv>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>

namespace kv::pg {

namespace {

QString oneLine(const char* message)
{
    // `simplified` turns line breaks and runs of whitespace into single spaces, so a multi-line
    // libpq message reads as one line.
    return QString::fromUtf8(message).simplified();
}

QString stillAnsweringText()
{
    return QStringLiteral("the server is still answering an earlier request");
}

QString gaveUpText()
{
    return QStringLiteral("gave up waiting for the server");
}

} // namespace

void Params::add(std::string data, bool binary, bool isNull)
{
    // Each parameter adds one entry to four parallel lists. A null keeps an empty string but
    // passes a null pointer, which libpq takes as SQL NULL. Format 1 means binary and 0 means
    // text.
    values_.push_back(std::move(data));
    pointers_.push_back(isNull ? nullptr : values_.back().c_str());
    lengths_.push_back(static_cast<int>(values_.back().size()));
    formats_.push_back(binary ? 1 : 0);
}

Params::Params(const Params& other)
    : values_(other.values_)
    , lengths_(other.lengths_)
    , formats_(other.formats_)
{
    // The pointers are rebuilt to aim at this copy's own strings; only which entries were null is
    // taken from the other object.
    pointers_.reserve(other.pointers_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        pointers_.push_back(other.pointers_[i] ? values_[i].c_str() : nullptr);
    }
}

Params& Params::operator=(const Params& other)
{
    // Assignment goes through the copy constructor, so the pointers are rebuilt in the same way.
    if (this != &other) {
        *this = Params(other);
    }
    return *this;
}

Params& Params::text(std::string_view utf8)
{
    add(std::string(utf8), false, false);
    return *this;
}

Params& Params::bytes(const QByteArray& value)
{
    add(std::string(value.constData(), static_cast<std::size_t>(value.size())), true, false);
    return *this;
}

Params& Params::integer(std::int64_t value)
{
    // Integers go as decimal text, so -42 is sent as "-42" in text format.
    add(std::to_string(value), false, false);
    return *this;
}

Params& Params::null()
{
    add({}, false, true);
    return *this;
}

void Result::Clear::operator()(pg_result* r) const
{
    PQclear(r);
}

// Takes ownership of the result, which its deleter clears. With no result, the error is the
// connection's text, or a generic text when that is empty.
Result::Result(pg_result* result, QString connectionError)
    : result_(result)
{
    if (!result) {
        error_ = connectionError.isEmpty() ? QStringLiteral("no answer from the server") : connectionError;
        return;
    }
    const ExecStatusType status = PQresultStatus(result);
    // COPY_IN counts as success: it is the answer that opens the data phase that `copyIn` goes on
    // to feed.
    ok_ = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN;
    if (!ok_) {
        error_ = oneLine(PQresultErrorMessage(result));
        if (error_.isEmpty()) {
            error_ = connectionError;
        }
        // `reason_` keeps only the severity and the primary message, and stays empty when the
        // server sent no primary message.
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) {
            const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY);
            reason_ = (severity ? QString::fromUtf8(severity) + QStringLiteral(": ") : QString())
                + oneLine(primary);
        }
        if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE)) {
            sqlState_ = state;
        }
        if (const char* name = PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME)) {
            constraint_ = name;
        }
    }
}

int Result::rows() const
{
    return result_ ? PQntuples(result_.get()) : 0;
}

int Result::columns() const
{
    return result_ ? PQnfields(result_.get()) : 0;
}

bool Result::isNull(int row, int column) const
{
    return PQgetisnull(result_.get(), row, column) != 0;
}

std::string_view Result::value(int row, int column) const
{
    return {PQgetvalue(result_.get(), row, column),
        static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

std::int64_t Result::integer(int row, int column) const
{
    // Parses the text form. Empty text, text that is not a number, or an out-of-range number gives
    // 0; a number followed by other characters gives its leading digits.
    const std::string_view text = value(row, column);
    std::int64_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

QByteArray Result::bytes(int row, int column) const
{
    // Results come in text format, so a bytea value arrives escaped. It is unescaped here into a
    // new buffer that is freed with PQfreemem. NULL and a failed unescape both give an empty
    // array.
    if (isNull(row, column)) {
        return {};
    }
    std::size_t length = 0;
    unsigned char* raw = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row, column)), &length);
    if (!raw) {
        return {};
    }
    QByteArray out(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(length));
    PQfreemem(raw);
    return out;
}

std::int64_t Result::affected() const
{
    if (!result_) {
        return 0;
    }
    // The count comes as text, which is empty for commands that report none and then parses to 0.
    const char* n = PQcmdTuples(result_.get());
    std::int64_t count = 0;
    std::from_chars(n, n + std::char_traits<char>::length(n), count);
    return count;
}

void Connection::Finish::operator()(pg_conn* c) const
{
    PQfinish(c);
}

Connection::Connection(const QString& conninfo)
    : conninfo_(conninfo)
{
    connect();
}

void Connection::connect()
{
    // Cleared first, so `errorText` reports this attempt. The function ends in one of three
    // states: no connection with `failure_` set, a missing or bad connection that the library's
    // own message explains, or connected and non-blocking.
    failure_.clear();
    // The string stands as a whole: what is not a connection string is
    // refused as such, not taken for a database's name.
    char* refusal = nullptr;
    // The string is parsed only to check it; the parse result is thrown away, and connecting
    // starts from the parameters.
    if (PQconninfoOption* parsed = PQconninfoParse(conninfo_.toUtf8().constData(), &refusal)) {
        PQconninfoFree(parsed);
    } else {
        drop(refusal ? oneLine(refusal) : QStringLiteral("out of memory"));
        PQfreemem(refusal);
        return;
    }
    const ConnectParameters parameters(conninfo_);
    // The 1 lets the connection string, passed as "dbname", expand into its keywords.
    conn_.reset(PQconnectStartParams(parameters.keywords(), parameters.values(), 1));
    if (!conn_ || PQstatus(conn_.get()) == CONNECTION_BAD) {
        return;
    }
    // Notices ("there is no transaction in progress"…) are the server's
    // chatter, not the program's output.
    PQsetNoticeProcessor(
        conn_.get(), [](void*, const char*) {}, nullptr);
    // The timeout is read back as the connection resolved it, so a value set in the string or the
    // environment is honoured; 0 means waiting with no deadline.
    const int seconds = connectTimeout(conn_.get());
    SocketWait wait(seconds > 0 ? SocketWait::Clock::now() + std::chrono::seconds(seconds)
                                : SocketWait::Clock::time_point::max());
    // Polling begins by waiting for the socket to be writable, as libpq requires after a connect
    // start; after that, each poll result says which direction to wait for.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const WaitEnd end
            = wait.until(PQsocket(conn_.get()), state == PGRES_POLLING_READING ? POLLIN : POLLOUT);
        if (end == WaitEnd::TimedOut) {
            drop(
                QStringLiteral("the server did not answer within %1 seconds (connect_timeout)").arg(seconds));
            return;
        }
        if (end == WaitEnd::GaveUp) {
            drop(gaveUpText());
            return;
        }
        state = PQconnectPoll(conn_.get());
    }
    if (ok()) {
        // Requests are sent and awaited in slices, never blocking for good.
        PQsetnonblocking(conn_.get(), 1);
    }
}

void Connection::drop(const QString& reason)
{
    // Dropping the connection makes `ok()` false; the reason is kept for `errorText` until the
    // next connect.
    conn_.reset();
    failure_ = reason;
}

bool Connection::ok() const
{
    return conn_ && PQstatus(conn_.get()) == CONNECTION_OK;
}

bool Connection::reset()
{
    prepared_.clear(); // a new session holds none
    connect();
    return ok();
}

QString Connection::errorText() const
{
    if (!failure_.isEmpty()) {
        return failure_;
    }
    // With no connection object and no recorded reason, the failure was in creating the connection
    // object itself.
    if (!conn_) {
        return QStringLiteral("out of memory");
    }
    return oneLine(PQerrorMessage(conn_.get()));
}

int Connection::backendPid() const
{
    return conn_ ? PQbackendPID(conn_.get()) : 0;
}

Result Connection::exec(const char* sql, const Params& params)
{
    // While another request is awaited, or while the connection is down, a request is refused with
    // a Result that has no PGresult. Parameter types are left for the server to infer, and results
    // come back as text.
    if (awaiting_) {
        return Result(nullptr, stillAnsweringText());
    }
    if (!ok()) {
        return Result(nullptr, errorText());
    }
    if (!PQsendQueryParams(conn_.get(), sql, params.count(), nullptr, params.values(), params.lengths(),
            params.formats(), 0)) {
        return Result(nullptr, errorText());
    }
    return awaitResult();
}

Result Connection::execPrepared(const std::string& sql, const Params& params)
{
    if (awaiting_) {
        return Result(nullptr, stillAnsweringText());
    }
    if (!ok()) {
        return Result(nullptr, errorText());
    }
    auto known = prepared_.find(sql);
    if (known == prepared_.end()) {
        // Names count up from the number already prepared, so the third distinct SQL text becomes
        // kv_3. Only accepted statements are kept, so a refused statement leaves its name free for
        // the next one.
        const std::string name = "kv_" + std::to_string(prepared_.size() + 1);
        if (!PQsendPrepare(conn_.get(), name.c_str(), sql.c_str(), 0, nullptr)) {
            return Result(nullptr, errorText());
        }
        // Not kept when refused (inside a failed transaction, say).
        if (Result made = awaitResult(); !made.ok()) {
            return made;
        }
        known = prepared_.emplace(sql, name).first;
    }
    if (!PQsendQueryPrepared(conn_.get(), known->second.c_str(), params.count(), params.values(),
            params.lengths(), params.formats(), 0)) {
        return Result(nullptr, errorText());
    }
    return awaitResult();
}

bool Connection::awaitIdle(SocketWait& wait)
{
    // Flushes pending output and reads input until the library holds a whole result. It returns
    // false only when the wait gives up, after dropping the connection; a failed flush or read
    // returns true.
    for (;;) {
        const int flushed = PQflush(conn_.get());
        if (flushed < 0 || (flushed == 0 && !PQisBusy(conn_.get()))) {
            return true; // a broken connection is told by the result
        }
        // While output is still pending, the socket is also watched for writability so that the
        // rest can go out.
        const short events = flushed > 0 ? POLLIN | POLLOUT : POLLIN;
        if (wait.until(PQsocket(conn_.get()), events) == WaitEnd::GaveUp) {
            drop(gaveUpText());
            return false;
        }
        if (!PQconsumeInput(conn_.get())) {
            return true;
        }
    }
}

Result Connection::awaitResult()
{
    // While the observer keeps the windows alive, nothing they start may
    // send another request down this connection.
    awaiting_ = true;
    // Clears the flag on every way out of the function, early returns included.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done {awaiting_};
    // One wait object covers all the results of this request.
    SocketWait wait;
    std::optional<Result> kept;
    for (;;) {
        if (!awaitIdle(wait)) {
            return Result(nullptr, errorText());
        }
        PGresult* r = PQgetResult(conn_.get());
        if (!r) {
            break;
        }
        const ExecStatusType status = PQresultStatus(r);
        // The Result owns `r` at once, so a result that is not kept is cleared when it goes out of
        // scope.
        Result result(r, errorText());
        // The first failure is the one told; otherwise the last result.
        if (!kept || kept->ok()) {
            kept.emplace(std::move(result));
        }
        // A COPY start hands control to the caller's data phase, so the loop stops there instead
        // of waiting for the end of the results.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH
            || PQstatus(conn_.get()) == CONNECTION_BAD) {
            break;
        }
    }
    return kept ? std::move(*kept) : Result(nullptr, errorText());
}

// Starts the COPY, feeds it pieces from `next` until `next` returns false, then ends it and waits
// for the server's verdict. `error` must point to a QString, and it is written only when the
// function returns false.
bool Connection::copyIn(const std::string& copySql, const CopyPieces& next, QString* error)
{
    if (awaiting_) {
        *error = stillAnsweringText();
        return false;
    }
    if (!ok() || !PQsendQuery(conn_.get(), copySql.c_str())) {
        *error = errorText();
        return false;
    }
    if (Result start = awaitResult(); !start.ok()) {
        *error = start.errorText();
        return false;
    }
    // Non-blocking: the library keeps what the socket cannot take yet; each
    // piece is pushed towards the server at once, and the wait for the end
    // sends the rest.
    QByteArray piece;
    bool sent = true;
    for (;;) {
        piece.resize(0); // keeps its room for the next piece
        if (!next(piece)) {
            break;
        }
        if (PQputCopyData(conn_.get(), piece.constData(), static_cast<int>(piece.size())) != 1
            || PQflush(conn_.get()) < 0) {
            sent = false;
            break;
        }
    }
    if (!sent) {
        *error = errorText();
        // The COPY is ended as failed, so that the connection can go on.
        if (PQputCopyEnd(conn_.get(), "the rows could not be sent") == 1) {
            // The answer to the abort is awaited so the connection is left idle; the send error
            // taken earlier is what gets reported.
            awaitResult();
        }
        return false;
    }
    if (PQputCopyEnd(conn_.get(), nullptr) != 1) {
        *error = errorText();
        return false;
    }
    Result end = awaitResult();
    // On failure of the final result, the short reason (severity and primary message) is reported,
    // not the full message text.
    if (!end.ok()) {
        *error = end.reason();
    }
    return end.ok();
}

Transaction::Transaction(Connection& connection, const char* begin)
    : connection_(connection)
    , started_(connection.exec(begin))
    , open_(started_.ok())
{
}

Transaction::~Transaction()
{
    // Does nothing once the transaction has been committed or rolled back, or if the begin
    // statement failed.
    rollback();
}

Result Transaction::commit()
{
    // Marked closed before committing, so the destructor never rolls back, even when COMMIT fails;
    // the COMMIT's result tells the outcome.
    open_ = false;
    return connection_.exec("COMMIT");
}

void Transaction::rollback()
{
    if (open_) {
        open_ = false;
        connection_.exec("ROLLBACK");
    }
}

bool isRetryable(const Result& result)
{
    // Serialization failures and deadlocks are the two SQL states for which the whole transaction
    // may be tried again.
    return result.sqlState() == kSerializationFailure || result.sqlState() == kDeadlockDetected;
}

} // namespace kv::pg
