// The PostgreSQL client library, loaded the first time it is used. Linked
// as usual, it brings some twenty libraries of its own (TLS, Kerberos,
// LDAP) that a program working in a folder never uses and that every start
// would load and set up before the first window. Each libpq function the
// program calls is defined here with libpq's own declaration (libpq-fe.h,
// so that a different signature does not compile) and calls the function of
// that name in the library, found once.

#include <QtGlobal>
#include <dlfcn.h>
#include <libpq-fe.h>

namespace {

void* library()
{
    static void* const handle = [] {
        void* h = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            qFatal("the PostgreSQL client library cannot be loaded: %s", dlerror());
        }
        return h;
    }();
    return handle;
}

template <class Function> Function symbol(const char* name)
{
    void* found = dlsym(library(), name);
    if (!found) {
        qFatal("the PostgreSQL client library has no %s", name);
    }
    return reinterpret_cast<Function>(found);
}

} // namespace

// Defines `name` to call the library's function of that name.
#define KV_ON_DEMAND(Result, name, parameters, arguments)                                                    \
    Result name parameters                                                                                   \
    {                                                                                                        \
        static const auto inLibrary = symbol<Result(*) parameters>(#name);                                   \
        return inLibrary arguments;                                                                          \
    }

extern "C" {

KV_ON_DEMAND(int, PQbackendPID, (const PGconn* conn), (conn))
KV_ON_DEMAND(void, PQclear, (PGresult * res), (res))
KV_ON_DEMAND(char*, PQcmdTuples, (PGresult * res), (res))
KV_ON_DEMAND(PostgresPollingStatusType, PQconnectPoll, (PGconn * conn), (conn))
KV_ON_DEMAND(PGconn*, PQconnectStartParams,
    (const char* const* keywords, const char* const* values, int expand_dbname),
    (keywords, values, expand_dbname))
KV_ON_DEMAND(PQconninfoOption*, PQconninfo, (PGconn * conn), (conn))
KV_ON_DEMAND(void, PQconninfoFree, (PQconninfoOption * connOptions), (connOptions))
KV_ON_DEMAND(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))
KV_ON_DEMAND(int, PQconsumeInput, (PGconn * conn), (conn))
KV_ON_DEMAND(char*, PQerrorMessage, (const PGconn* conn), (conn))
KV_ON_DEMAND(void, PQfinish, (PGconn * conn), (conn))
KV_ON_DEMAND(int, PQflush, (PGconn * conn), (conn))
KV_ON_DEMAND(void, PQfreemem, (void* ptr), (ptr))
KV_ON_DEMAND(PGresult*, PQgetResult, (PGconn * conn), (conn))
KV_ON_DEMAND(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
KV_ON_DEMAND(int, PQgetlength, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
KV_ON_DEMAND(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num), (res, tup_num, field_num))
KV_ON_DEMAND(int, PQisBusy, (PGconn * conn), (conn))
KV_ON_DEMAND(int, PQnfields, (const PGresult* res), (res))
KV_ON_DEMAND(int, PQntuples, (const PGresult* res), (res))
KV_ON_DEMAND(int, PQputCopyData, (PGconn * conn, const char* buffer, int nbytes), (conn, buffer, nbytes))
KV_ON_DEMAND(int, PQputCopyEnd, (PGconn * conn, const char* errormsg), (conn, errormsg))
KV_ON_DEMAND(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
KV_ON_DEMAND(char*, PQresultErrorMessage, (const PGresult* res), (res))
KV_ON_DEMAND(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
KV_ON_DEMAND(int, PQsendPrepare,
    (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),
    (conn, stmtName, query, nParams, paramTypes))
KV_ON_DEMAND(int, PQsendQuery, (PGconn * conn, const char* query), (conn, query))
KV_ON_DEMAND(int, PQsendQueryParams,
    (PGconn * conn, const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues,
        const int* paramLengths, const int* paramFormats, int resultFormat),
    (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))
KV_ON_DEMAND(int, PQsendQueryPrepared,
    (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues,
        const int* paramLengths, const int* paramFormats, int resultFormat),
    (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))
KV_ON_DEMAND(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void* arg),
    (conn, proc, arg))
KV_ON_DEMAND(int, PQsetnonblocking, (PGconn * conn, int arg), (conn, arg))
KV_ON_DEMAND(int, PQsocket, (const PGconn* conn), (conn))
KV_ON_DEMAND(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
KV_ON_DEMAND(
    unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen), (strtext, retbuflen))

} // extern "C"
