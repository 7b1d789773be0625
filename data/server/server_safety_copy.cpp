// The copy of a school kept on its server before rows that cannot be made
// again are deleted: a schema of the same database named after the
// school's schema and the moment ("public_copia_20261212_081502"), holding
// the school's tables as they are, with their keys and layout rows. It is
// a school of its own: a connection string whose search_path names it
// (options='-c search_path=public_copia_20261212_081502') opens it, and
// `kvadmin copy` takes it back wherever it is needed. The last ten copies
// of a school are kept.

#include "data/files/all_files.h"
#include "data/server/server_layout.h"
#include "data/server/server_locks.h"
#include "data/server/server_storage.h"
#include "data/store/storage.h"
#include "data/store/table_names.h"

#include <QRegularExpression>
#include <optional>

namespace kv::server {
namespace {

constexpr std::string_view kCopyInfix = "_copia_";
constexpr std::size_t kLongestName = 63; // the server cuts longer identifiers

// "Savepoint" steps of a transaction: undone alone when they fail.
class Step {
public:
    Step(pg::Connection& db, const char* name)
        : db_(db)
        , name_(name)
        , started_(db.exec("SAVEPOINT " + name_))
    {
    }
    const pg::Result& started() const { return started_; }
    // Keeps or undoes what the step did; false when the transaction is lost.
    bool end(bool keep)
    {
        if (keep) {
            return db_.exec("RELEASE SAVEPOINT " + name_).ok();
        }
        return db_.exec("ROLLBACK TO SAVEPOINT " + name_).ok() && db_.exec("RELEASE SAVEPOINT " + name_).ok();
    }

private:
    pg::Connection& db_;
    std::string name_;
    pg::Result started_;
};

// Runs statements until one fails.
class Statements {
public:
    explicit Statements(pg::Connection& db)
        : db_(db)
    {
    }
    Statements& run(const std::string& sql, const pg::Params& params = {})
    {
        if (last_.ok() || !started_) {
            started_ = true;
            last_ = db_.exec(sql, params);
        }
        return *this;
    }
    const pg::Result& last() const { return last_; }

private:
    pg::Connection& db_;
    pg::Result last_;
    bool started_ = false;
};

// Written on every schema a copy is made in: only a schema that carries it
// is ever taken for a copy and dropped.
constexpr std::string_view kCopyMark = "kvapp: copia de seguridad";

// The tables a copy is made of, as the server names them.
QByteArrayList tablesOfACopy()
{
    QByteArrayList names {"kvapp_layout"};
    for (const FileDef* def : allFiles()) {
        names << QByteArray(def->label.data(), qsizetype(def->label.size()));
    }
    return names;
}

// The tables of the copy `schema` when it holds nothing else: every object
// in it is one of our tables or a sequence one of them owns (indexes and row
// types belong to their tables). Nothing when anything else was put there.
std::optional<std::vector<std::string>> onlyOurTables(pg::Connection& db, const std::string& schema)
{
    pg::Result r = db.exec(
        "WITH s AS (SELECT oid FROM pg_namespace WHERE nspname = $1),"
        " inside AS (SELECT d.classid, d.objid FROM pg_depend d, s WHERE d.refclassid = "
        "'pg_namespace'::regclass AND d.refobjid = s.oid AND d.deptype = 'n'),"
        " ours AS (SELECT c.oid FROM pg_class c, s WHERE c.relnamespace = s.oid AND c.relkind = 'r'"
        " AND c.relname = ANY(string_to_array($2, ',')))"
        " SELECT c.relname::text, c.relkind::text,"
        " EXISTS (SELECT 1 FROM pg_depend o WHERE o.classid = 'pg_class'::regclass AND o.objid = c.oid"
        " AND o.refclassid = 'pg_class'::regclass AND o.refobjid IN (SELECT oid FROM ours)"
        " AND o.deptype IN ('a', 'i'))::text, c.oid IN (SELECT oid FROM ours)"
        " FROM inside LEFT JOIN pg_class c ON inside.classid = 'pg_class'::regclass AND c.oid = inside.objid",
        pg::Params().text(schema).text(tablesOfACopy().join(',').toStdString()));
    if (!r.ok()) {
        return std::nullopt;
    }
    std::vector<std::string> tables;
    for (int i = 0; i < r.rows(); ++i) {
        const bool ourTable = r.value(i, 3) == "t";
        const bool ownedSequence = r.value(i, 1) == "S" && r.value(i, 2) == "true";
        if (r.isNull(i, 0) || !(ourTable || ownedSequence)) {
            return std::nullopt; // not a table or sequence, or not ours
        }
        if (ourTable) {
            tables.emplace_back(r.value(i, 0));
        }
    }
    return tables;
}

// Drops the copies of `school` beyond the last kCopiesKept: each only when
// it is marked as a copy and holds nothing but our tables, which are
// dropped by name before the empty schema, never with CASCADE. A copy that
// cannot be dropped (another role's, or one where a table of the user's
// was put) stays; that is no reason to refuse.
void pruneCopies(pg::Connection& db, const std::string& school)
{
    const std::string prefix = school + std::string(kCopyInfix);
    pg::Result r = db.exec("SELECT nspname FROM pg_namespace WHERE starts_with(nspname, $1)"
                           " AND obj_description(oid, 'pg_namespace') = $2 ORDER BY nspname",
        pg::Params().text(prefix).text(std::string(kCopyMark)));
    if (!r.ok()) {
        return;
    }
    static const QRegularExpression stamp(QStringLiteral("^\\d{8}_\\d{6}(_\\d+)?$"));
    std::vector<std::string> copies;
    for (int i = 0; i < r.rows(); ++i) {
        const std::string_view name = r.value(i, 0);
        if (stamp.match(QString::fromUtf8(name.substr(prefix.size()))).hasMatch()) {
            copies.emplace_back(name);
        }
    }
    for (std::size_t i = 0; i + backups::kCopiesKept < copies.size(); ++i) {
        Step drop(db, "kv_prune");
        const auto tables = drop.started().ok() ? onlyOurTables(db, copies[i]) : std::nullopt;
        bool dropped = tables.has_value();
        for (std::size_t t = 0; dropped && t < tables->size(); ++t) {
            dropped = db.exec("DROP TABLE " + sql::quoted(copies[i]) + "." + sql::quoted((*tables)[t])).ok();
        }
        dropped = dropped && db.exec("DROP SCHEMA " + sql::quoted(copies[i])).ok();
        drop.end(dropped);
    }
}

} // namespace

Status ServerSafetyCopy::keep(const QDateTime& now, QString& made)
{
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    if (session_->batchDepth == 0) {
        pg::Transaction own(*db);
        if (!own.started().ok()) {
            return failed(own.started());
        }
        if (const Status s = copySchool(*db, now, made); s != Status::Ok) {
            return s;
        }
        pg::Result c = own.commit();
        return c.ok() ? Status::Ok : failed(c);
    }
    // Inside a batch: a refused copy leaves the batch usable, and the
    // batch's end decides whether the copy is kept.
    Step step(*db, "kv_copy");
    if (!step.started().ok()) {
        session_->batchFailed = true;
        return failed(step.started());
    }
    const Status s = copySchool(*db, now, made);
    if (!step.end(s == Status::Ok)) {
        session_->batchFailed = true;
        return s == Status::Ok ? failed(QStringLiteral("The copy could not be kept in the batch")) : s;
    }
    return s;
}

Status ServerSafetyCopy::copySchool(pg::Connection& db, const QDateTime& now, QString& made)
{
    // Copies made at once wait for each other, so that each finds a name of its own.
    pg::Result r = db.exec("SELECT pg_advisory_xact_lock($1, $2)",
        pg::Params().integer(kApplicationLock).integer(lockOfName("safety copy")));
    if (r.ok()) {
        r = db.exec("SELECT current_schema(), current_setting('search_path')");
    }
    if (!r.ok()) {
        return failed(r);
    }
    if (r.isNull(0, 0)) {
        return failed(
            QStringLiteral("The school's tables are in no schema that a copy could be named after"));
    }
    const std::string school(r.value(0, 0));
    const std::string searchPath(r.value(0, 1));
    const std::string stamped
        = school + std::string(kCopyInfix) + now.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    if (stamped.size() + 4 > kLongestName) {
        return failed(QStringLiteral("The schema name %1 is too long to name a copy after it")
                          .arg(QString::fromStdString(school)));
    }
    std::string name = stamped;
    for (int n = 2;; ++n) {
        r = db.exec("SELECT 1 FROM pg_namespace WHERE nspname = $1", pg::Params().text(name));
        if (!r.ok()) {
            return failed(r);
        }
        if (r.rows() == 0) {
            break;
        }
        name = stamped + "_" + std::to_string(n);
    }

    // The copy's tables are made as the school's are, in the new schema,
    // and filled from the school's with the same positions.
    const std::string from = sql::quoted(school) + ".";
    Statements run(db);
    run.run("CREATE SCHEMA " + sql::quoted(name))
        .run("COMMENT ON SCHEMA " + sql::quoted(name) + " IS '" + std::string(kCopyMark) + "'")
        .run("SELECT set_config('search_path', $1, true)", pg::Params().text(sql::quoted(name)))
        .run(kCreateLayoutTable)
        .run("INSERT INTO kvapp_layout SELECT * FROM " + from + "kvapp_layout");
    for (const FileDef* def : allFiles()) {
        const std::string source = from + schema::table(*def);
        if (!run.run("SELECT to_regclass($1) IS NOT NULL", pg::Params().text(source)).last().ok()) {
            break;
        }
        if (run.last().value(0, 0) != "t") {
            continue; // a file never made
        }
        run.run(createTableSql(*def))
            .run("INSERT INTO " + schema::table(*def) + " OVERRIDING SYSTEM VALUE SELECT * FROM " + source);
        for (const std::string& index : createIndexSql(*def)) {
            run.run(index);
        }
        // Positions are never used again in the copy either.
        run.run("SELECT setval(pg_get_serial_sequence($1, 'pos'), v) FROM (SELECT pg_sequence_last_value("
                "pg_get_serial_sequence($2, 'pos')::regclass) AS v) last WHERE v IS NOT NULL",
            pg::Params().text(schema::table(*def)).text(source));
    }
    run.run("SELECT set_config('search_path', $1, true)", pg::Params().text(searchPath));
    if (!run.last().ok()) {
        return failed(run.last());
    }
    pruneCopies(db, school);
    made = QStringLiteral("schema %1 of %2").arg(QString::fromStdString(name), session_->location());
    return Status::Ok;
}

} // namespace kv::server
