#include "data/server/pg_connection.h"

#include <charconv>
#include <libpq-fe.h>

namespace kv::pg {

namespace {

QString oneLine(const char* message)
{
    return QString::fromUtf8(message).simplified();
}

} // namespace

void Params::add(std::string data, bool binary, bool isNull)
{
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
    pointers_.reserve(other.pointers_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        pointers_.push_back(other.pointers_[i] ? values_[i].c_str() : nullptr);
    }
}

Params& Params::operator=(const Params& other)
{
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

Result::Result(pg_result* result, QString connectionError)
    : result_(result)
{
    if (!result) {
        error_ = connectionError.isEmpty() ? QStringLiteral("no answer from the server") : connectionError;
        return;
    }
    const ExecStatusType status = PQresultStatus(result);
    ok_ = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN;
    if (!ok_) {
        error_ = oneLine(PQresultErrorMessage(result));
        if (error_.isEmpty()) {
            error_ = connectionError;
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
    const std::string_view text = value(row, column);
    std::int64_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

QByteArray Result::bytes(int row, int column) const
{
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
    : conn_(PQconnectdb(conninfo.toUtf8().constData()))
{
    if (ok()) {
        // Texts are UTF-8 both ways, whatever the server's default.
        PQsetClientEncoding(conn_.get(), "UTF8");
    }
}

bool Connection::ok() const
{
    return conn_ && PQstatus(conn_.get()) == CONNECTION_OK;
}

bool Connection::reset()
{
    if (!conn_) {
        return false;
    }
    PQreset(conn_.get());
    if (ok()) {
        PQsetClientEncoding(conn_.get(), "UTF8");
    }
    return ok();
}

QString Connection::errorText() const
{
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
    if (!ok()) {
        return Result(nullptr, errorText());
    }
    PGresult* r = PQexecParams(
        conn_.get(), sql, params.count(), nullptr, params.values(), params.lengths(), params.formats(), 0);
    return Result(r, errorText());
}

bool Connection::copyIn(const std::string& copySql, const QByteArray& data, QString* error)
{
    Result start(PQexec(conn_.get(), copySql.c_str()), errorText());
    if (!start.ok()) {
        *error = start.errorText();
        return false;
    }
    if (PQputCopyData(conn_.get(), data.constData(), static_cast<int>(data.size())) != 1
        || PQputCopyEnd(conn_.get(), nullptr) != 1) {
        *error = errorText();
        return false;
    }
    bool good = true;
    while (PGresult* r = PQgetResult(conn_.get())) {
        Result end(r, errorText());
        if (!end.ok()) {
            *error = end.errorText();
            good = false;
        }
    }
    return good;
}

Transaction::Transaction(Connection& connection, const char* begin)
    : connection_(connection)
    , started_(connection.exec(begin))
    , open_(started_.ok())
{
}

Transaction::~Transaction()
{
    rollback();
}

Result Transaction::commit()
{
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
    return result.sqlState() == kSerializationFailure || result.sqlState() == kDeadlockDetected;
}

} // namespace kv::pg
