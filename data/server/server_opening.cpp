// Opening a file on the server: its table made when missing, checked to be
// ours, its keys rebuilt when another layout or sort-value version built
// them. Most openings find everything done and look at it without any lock;
// only making or changing a table is done under the layout lock, one
// station at a time.

#include "data/server/server_opening.h"

#include "data/server/server_history.h"
#include "data/server/server_layout.h"
#include "data/server/server_locks.h"
#include "data/server/server_rows.h"
#include "data/store/history.h"
#include "data/store/key_encoding.h"
#include "data/store/table_names.h"

#include <algorithm>

namespace kv::server {
namespace {

constexpr int kRebuildPage = 20000;

// The first column of the keys' sort values: after pos, the fields and the memos.
std::size_t firstKeyColumn(const FileDef& def)
{
    return 1 + def.fields.size() + def.memos.size();
}

} // namespace

// What the database holds of a file's layout.
struct StoredLayout {
    bool layoutTable = false; // kvapp_layout is there
    bool dataTable = false; // the file's table is there
    std::optional<int> layout; // the file's row of kvapp_layout
    QByteArray sortVersion;
    std::vector<std::string> columns; // of the file's table, in order
    bool writable = false; // this station may insert, update and delete
};

// The transaction of a change of layout, under the layout lock: one station
// at a time makes or changes tables. The lock is taken first and the
// transaction begun after it, so that the transaction sees the tables the
// station before it made (a transaction begun earlier could still see them
// missing). Inside a batch it is a savepoint of the batch's transaction
// instead, so that opening a file never ends the batch. The lock is given
// back as soon as the step ends.
class OpeningStep {
public:
    OpeningStep(pg::Connection& db, bool inBatch)
        : db_(db)
        , inBatch_(inBatch)
    {
        // In a batch the lock is asked for under the savepoint: a lock not
        // given in time then leaves the batch usable.
        if (inBatch) {
            begin();
            if (open_) {
                lock();
            }
        } else {
            lock();
            if (locked_) {
                begin();
            }
        }
    }
    ~OpeningStep()
    {
        if (open_) {
            db_.exec(inBatch_ ? "ROLLBACK TO SAVEPOINT kv_open" : "ROLLBACK");
        }
        unlock();
    }
    OpeningStep(const OpeningStep&) = delete;
    OpeningStep& operator=(const OpeningStep&) = delete;

    // Failed when the lock could not be taken or the transaction not begin.
    const pg::Result& started() const { return started_; }
    pg::Result commit()
    {
        open_ = false;
        pg::Result r = db_.exec(inBatch_ ? "RELEASE SAVEPOINT kv_open" : "COMMIT");
        unlock();
        return r;
    }

private:
    void begin()
    {
        started_ = db_.exec(inBatch_ ? "SAVEPOINT kv_open" : "BEGIN");
        open_ = started_.ok();
    }
    void lock()
    {
        started_ = db_.exec(
            "SELECT pg_advisory_lock($1, $2)", pg::Params().integer(kApplicationLock).integer(kLayoutLock));
        locked_ = started_.ok();
    }
    void unlock()
    {
        if (locked_) {
            locked_ = false;
            db_.exec("SELECT pg_advisory_unlock($1, $2)",
                pg::Params().integer(kApplicationLock).integer(kLayoutLock));
        }
    }

    pg::Connection& db_;
    bool inBatch_;
    pg::Result started_;
    bool locked_ = false;
    bool open_ = false;
};

Presence ServerOpening::presence()
{
    pg::Connection* db = usable();
    if (!db) {
        return Presence::Unknown;
    }
    pg::Result r = db->exec("SELECT to_regclass($1) IS NOT NULL", pg::Params().text(schema::table(def_)));
    if (!r.ok()) {
        session_->batchFailed = session_->batchDepth > 0;
        failed(r);
        return Presence::Unknown;
    }
    return r.value(0, 0) == "t" ? Presence::There : Presence::Missing;
}

OpenReport ServerOpening::open()
{
    OpenReport report;
    createdHere_ = false;
    pg::Connection* db = usable();
    if (!db) {
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    report = ensureLayout(*db, report);
    if (report.ok() && mode_ == OpenMode::Write && !table_.readOnly && history::keptFor(def_)) {
        report = ensureHistory(*db, report);
    }
    table_.open = report.ok();
    return report;
}

// The history's table, made by the first station that opens a file that
// keeps one to write; later openings only look.
OpenReport ServerOpening::ensureHistory(pg::Connection& db, OpenReport report)
{
    // Looked at first, inside a batch too, the table, its newest index and
    // the index it replaced, in one request: making them asks for the right
    // to create tables, which the stations' role may not have.
    pg::Result present
        = db.exec("SELECT to_regclass($1) IS NOT NULL, to_regclass($2) IS NOT NULL, to_regclass($3) IS NULL",
            pg::Params()
                .text(sql::quoted(history::kTable))
                .text(sql::quoted(kAddedBySubjectIndex))
                .text(sql::quoted(kEarlierAddedIndex)));
    const bool tableThere = present.ok() && present.value(0, 0) == "t";
    const bool layoutCurrent = present.ok() && present.value(0, 1) == "t" && present.value(0, 2) == "t";
    if (tableThere) {
        // A table made by an earlier version has the earlier indexes; they
        // are brought up to date when this role may. Until then the history
        // reads the same, through the indexes it has.
        if (!layoutCurrent) {
            OpeningStep step(db, session_->batchDepth > 0);
            bool made = step.started().ok();
            for (const std::string& statement : createHistorySql()) {
                made = made && db.exec(statement).ok();
            }
            if (made) {
                step.commit();
            }
        }
        return report;
    }
    OpeningStep step(db, session_->batchDepth > 0);
    if (!step.started().ok()) {
        return refuse(report, OpenReport::Failure::Open, step.started().errorText());
    }
    for (const std::string& statement : createHistorySql()) {
        if (pg::Result r = db.exec(statement); !r.ok()) {
            return refuse(report, OpenReport::Failure::Open,
                QStringLiteral("the history table %1 is missing and could not be made (%2); open the files "
                               "once to write as the database's owner, e.g. with kvadmin")
                    .arg(QLatin1String(history::kTable), r.errorText()));
        }
    }
    if (pg::Result r = step.commit(); !r.ok()) {
        return refuse(report, OpenReport::Failure::Open, r.errorText());
    }
    return report;
}

OpenReport ServerOpening::refuse(OpenReport report, OpenReport::Failure failure, const QString& text)
{
    lastError_ = text;
    report.failure = failure;
    return report;
}

OpenReport ServerOpening::ensureLayout(pg::Connection& db, OpenReport report)
{
    if (mode_ == OpenMode::Read) {
        return inspectLayout(db, report);
    }
    // A table made and current is only looked at: stations opening at once
    // do not wait on each other. (Inside a batch a failed look would end
    // the batch: there the look is a savepoint of the change below.)
    if (session_->batchDepth == 0) {
        StoredLayout stored;
        if (!readStoredLayout(db, stored)) {
            return refuse(report, OpenReport::Failure::Open, lastError_);
        }
        if (isCurrent(stored)) {
            return checkOurTable(stored, report);
        }
    }
    return changeLayout(db, report);
}

// A read's opening: the table is looked at and nothing is made or changed.
OpenReport ServerOpening::inspectLayout(pg::Connection& db, OpenReport report)
{
    StoredLayout stored;
    if (!readStoredLayout(db, stored)) {
        return refuse(report, OpenReport::Failure::Open, lastError_);
    }
    const QString table = QString::fromStdString(schema::table(def_));
    if (!stored.dataTable) {
        return refuse(report, OpenReport::Failure::Open,
            QStringLiteral("the table %1 does not exist; a read creates nothing").arg(table));
    }
    report = checkOurTable(stored, report);
    // Only an opening to write was refused something it asked for.
    report.readOnly = false;
    if (report.ok() && !isCurrent(stored)) {
        return refuse(report, OpenReport::Failure::Open,
            QStringLiteral("the keys of the table %1 need a rebuild, which only opening it to write does; "
                           "it was left as it is")
                .arg(table));
    }
    return report;
}

OpenReport ServerOpening::changeLayout(pg::Connection& db, OpenReport report)
{
    // The other stations wait here, then find the layout done.
    OpeningStep step(db, session_->batchDepth > 0);
    if (!step.started().ok()) {
        return refuse(report, OpenReport::Failure::Open, step.started().errorText());
    }
    StoredLayout stored;
    if (!readStoredLayout(db, stored)) {
        return refuse(report, OpenReport::Failure::Open, lastError_);
    }
    if (!stored.dataTable) {
        return createTable(db, step, stored, report);
    }
    report = checkOurTable(stored, report);
    if (!report.ok()) {
        return report;
    }
    if (!isCurrent(stored)) {
        report = upgradeKeys(db, stored, report);
        if (!report.ok()) {
            return report;
        }
    }
    if (pg::Result r = step.commit(); !r.ok()) {
        return refuse(report, report.staleKeys ? OpenReport::Failure::RebuildKeys : OpenReport::Failure::Open,
            r.errorText());
    }
    return report;
}

// Two statements: whether the tables are there, then the rest at once, so
// that a station's start costs few round trips. The columns come from the
// catalogue itself (information_schema is far slower, and leaves out
// columns the station may not read).
bool ServerOpening::readStoredLayout(pg::Connection& db, StoredLayout& stored)
{
    const pg::Params table = pg::Params().text(schema::table(def_));
    pg::Result r
        = db.exec("SELECT to_regclass('kvapp_layout') IS NOT NULL, to_regclass($1) IS NOT NULL", table);
    if (!r.ok()) {
        lastError_ = r.errorText();
        return false;
    }
    stored.layoutTable = r.value(0, 0) == "t";
    stored.dataTable = r.value(0, 1) == "t";
    if (!stored.layoutTable) {
        return true;
    }
    r = db.exec("SELECT l.layout, l.sort_version, "
                "(SELECT string_agg(attname, ',' ORDER BY attnum) FROM pg_attribute "
                "WHERE attrelid = to_regclass($1) AND attnum > 0 AND NOT attisdropped), "
                "to_regclass($1) IS NOT NULL AND has_table_privilege(to_regclass($1), 'INSERT') "
                "AND has_table_privilege(to_regclass($1), 'UPDATE') "
                "AND has_table_privilege(to_regclass($1), 'DELETE') "
                "FROM (SELECT 1) one LEFT JOIN kvapp_layout l ON l.file = $2",
        pg::Params().text(schema::table(def_)).text(std::string(def_.label)));
    if (!r.ok()) {
        lastError_ = r.errorText();
        return false;
    }
    if (!r.isNull(0, 0)) {
        stored.layout = static_cast<int>(r.integer(0, 0));
        stored.sortVersion = r.bytes(0, 1);
    }
    for (const QString& column :
        QString::fromUtf8(r.value(0, 2)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        stored.columns.push_back(column.toStdString());
    }
    stored.writable = r.value(0, 3) == "t";
    return true;
}

bool ServerOpening::isCurrent(const StoredLayout& stored) const
{
    return stored.dataTable && stored.layout == layoutVersion(def_)
        && stored.sortVersion == sortValueVersion();
}

OpenReport ServerOpening::createTable(
    pg::Connection& db, OpeningStep& step, const StoredLayout& stored, OpenReport report)
{
    // A new, empty file: table, indexes and its layout row in one step.
    pg::Result r;
    if (!stored.layoutTable) {
        r = db.exec(kCreateLayoutTable);
        if (!r.ok()) {
            return refuse(report, OpenReport::Failure::Create, r.errorText());
        }
    }
    r = db.exec(createTableSql(def_));
    for (const std::string& index : createIndexSql(def_)) {
        if (r.ok()) {
            r = db.exec(index);
        }
    }
    if (!r.ok()) {
        return refuse(report, OpenReport::Failure::Create, r.errorText());
    }
    if (!recordLayout(db)) {
        return refuse(report, OpenReport::Failure::Create, lastError_);
    }
    if (r = step.commit(); !r.ok()) {
        return refuse(report, OpenReport::Failure::Create, r.errorText());
    }
    createdHere_ = true;
    table_.readOnly = false;
    return report;
}

OpenReport ServerOpening::checkOurTable(const StoredLayout& stored, OpenReport report)
{
    const QString table = QString::fromStdString(schema::table(def_));
    if (!stored.layout) {
        return refuse(report, OpenReport::Failure::Open,
            QStringLiteral("The table %1 exists but was not made by this program").arg(table));
    }
    // A table of an earlier layout may lack key columns added since, at its
    // end; they are added when its keys are rebuilt.
    const std::vector<std::string> expected = expectedColumns(def_);
    const bool lacksOnlyNewKeys = stored.columns.size() >= firstKeyColumn(def_)
        && stored.columns.size() < expected.size()
        && std::equal(stored.columns.begin(), stored.columns.end(), expected.begin());
    if (stored.columns != expected && !(lacksOnlyNewKeys && !isCurrent(stored))) {
        return refuse(
            report, OpenReport::Failure::Open, QStringLiteral("The table %1 has another layout").arg(table));
    }
    table_.readOnly = !stored.writable;
    report.readOnly = table_.readOnly;
    return report;
}

OpenReport ServerOpening::upgradeKeys(pg::Connection& db, const StoredLayout& stored, OpenReport report)
{
    report.staleKeys = true;
    if (table_.readOnly) {
        return refuse(report, OpenReport::Failure::RebuildKeys,
            QStringLiteral("Write access to %1 is needed to rebuild its keys")
                .arg(QString::fromUtf8(def_.label.data(), static_cast<int>(def_.label.size()))));
    }
    const auto keysPresent = static_cast<int>(stored.columns.size() - firstKeyColumn(def_));
    if (!rebuildKeys(db, keysPresent) || !recordLayout(db)) {
        report.failure = OpenReport::Failure::RebuildKeys;
    }
    return report;
}

bool ServerOpening::recordLayout(pg::Connection& db)
{
    pg::Result r = db.exec(
        "INSERT INTO kvapp_layout (file, layout, sort_version) VALUES ($1, $2, $3) "
        "ON CONFLICT (file) DO UPDATE SET layout = excluded.layout, sort_version = excluded.sort_version",
        pg::Params().text(std::string(def_.label)).integer(layoutVersion(def_)).bytes(sortValueVersion()));
    if (!r.ok()) {
        lastError_ = r.errorText();
    }
    return r.ok();
}

bool ServerOpening::rebuildKeys(pg::Connection& db, int keysPresent)
{
    // Inside the opening transaction: the indexes go, missing key columns
    // are added, every sort value is computed again, the indexes come back;
    // a failure leaves all as it was.
    for (const std::string& drop : dropIndexSql(def_)) {
        if (pg::Result r = db.exec(drop); !r.ok()) {
            lastError_ = r.errorText();
            return false;
        }
    }
    for (std::size_t k = static_cast<std::size_t>(keysPresent); k < def_.keys.size(); ++k) {
        if (pg::Result r = db.exec("ALTER TABLE " + schema::table(def_) + " ADD COLUMN "
                + schema::keyColumn(def_.keys[k]) + " bytea");
            !r.ok()) {
            lastError_ = r.errorText();
            return false;
        }
    }
    const ServerStatements& sql = statements(def_);
    Record record(def_);
    std::int64_t after = 0;
    for (;;) {
        pg::Result page = db.exec(sql.recordOrder, pg::Params().integer(after).integer(kRebuildPage));
        if (!page.ok()) {
            lastError_ = page.errorText();
            return false;
        }
        for (int i = 0; i < page.rows(); ++i) {
            readRow(page, i, 1, record);
            after = page.integer(i, 0);
            pg::Params keys;
            for (const KeyDef& key : def_.keys) {
                const QByteArray value = keyValue(record, key);
                value.isNull() ? keys.null() : keys.bytes(value);
            }
            keys.integer(after);
            if (pg::Result r = db.exec(sql.updateKeys, keys); !r.ok()) {
                lastError_ = r.errorText();
                return false;
            }
        }
        if (page.rows() < kRebuildPage) {
            break;
        }
    }
    for (const std::string& index : createIndexSql(def_)) {
        if (pg::Result r = db.exec(index); !r.ok()) {
            lastError_ = r.errorText(); // e.g. two records now equal in a unique key
            return false;
        }
    }
    return true;
}

} // namespace kv::server
