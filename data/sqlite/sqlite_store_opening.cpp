// Opening a SQLite record file: creation when missing, recovery, the check
// that the file is one of ours, and the rebuild of stale keys.

#include "data/sqlite/row_codec.h"
#include "data/sqlite/schema_inspector.h"
#include "data/sqlite/sqlite_settings.h"
#include "data/sqlite/sqlite_store.h"
#include "data/store/key_encoding.h"
#include "data/store/record_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <thread>

namespace kv {

using namespace detail;

Presence SqliteStore::presence()
{
    return QFileInfo::exists(path_) ? Presence::There : Presence::Missing;
}

int SqliteStore::onLockMet(void* store, int attempt)
{
    auto* self = static_cast<SqliteStore*>(store);
    const auto now = std::chrono::steady_clock::now();
    // Each operation waits once; the statements of an opening share one wait.
    if (attempt == 0 && !self->opening_) {
        self->lockDeadline_ = now + self->lockWait_;
    }
    if (now >= self->lockDeadline_) {
        return 0;
    }
    const auto step = std::chrono::milliseconds(attempt < 10 ? 2 : 20);
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(step, self->lockDeadline_ - now));
    return 1;
}

OpenReport SqliteStore::open()
{
    if (db_) {
        return {};
    }
    opening_ = true;
    lockDeadline_ = std::chrono::steady_clock::now() + lockWait_;
    OpenReport report;
    if (QFileInfo::exists(path_)) {
        report = openAt(path_, report);
    } else if (mode_ == OpenMode::Read) {
        // A read creates nothing.
        lastError_ = QStringLiteral("the file does not exist");
        report.failure = OpenReport::Failure::Open;
    } else {
        // A missing file is built under a private name and put in place only
        // if nothing is there by then; a file another program created
        // meanwhile is used as it is.
        const QString staged = buildEmptyFile();
        QString error;
        switch (staged.isEmpty() ? placement::Outcome::Failed
                                 : placement::placeWithoutReplacing(staged, path_, &error)) {
        case placement::Outcome::Placed:
            createdHere_ = true;
            report = openAt(path_, report);
            break;
        case placement::Outcome::Taken:
            report = openAt(path_, report);
            break;
        case placement::Outcome::Failed:
            if (!error.isEmpty()) {
                lastError_ = error;
            }
            report.failure = OpenReport::Failure::Create;
            break;
        }
    }
    opening_ = false;
    return report;
}

OpenReport SqliteStore::openAt(const QString& file, OpenReport report)
{
    const QByteArray native = QFile::encodeName(file);
    readOnly_ = false;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sql::Database db(raw);
    if (rc != SQLITE_OK || sqlite3_db_readonly(db.get(), "main") == 1) {
        if (rc != SQLITE_OK) {
            db.close();
            raw = nullptr;
            rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
            db = sql::Database(raw);
            if (rc != SQLITE_OK) {
                lastError_ = db.errorText();
                report.failure = OpenReport::Failure::Open;
                return report;
            }
        }
        readOnly_ = true;
        // Only an opening to write was refused something it asked for.
        report.readOnly = mode_ == OpenMode::Write;
    }
    sqlite3_busy_handler(db.get(), &SqliteStore::onLockMet, this);
    report = verifyAndRepair(db, report);
    if (!report.ok()) {
        return report;
    }
    db.exec(pragma("cache_size", -kCacheKb));
    db_ = std::move(db);
    return report;
}

bool SqliteStore::writeLayout(sql::Database& db)
{
    sql::Transaction tx(db);
    bool ok = tx.ok() && db.exec(schema::createTableSql(def_));
    for (const KeyDef& key : def_.keys) {
        ok = ok && db.exec(schema::createKeyTableSql(def_, key));
    }
    ok = ok && db.exec(pragma("application_id", schema::kApplicationId))
        && db.exec(pragma("user_version", schema::layoutVersion(def_))) && tx.commit();
    if (!ok) {
        lastError_ = db.errorText(); // before the rollback replaces it
    }
    return ok;
}

// An empty file with the layout, under a private name beside the real one;
// empty on failure (lastError_ says why).
QString SqliteStore::buildEmptyFile()
{
    QString error;
    const QString staged = placement::stageBeside(path_, &error);
    if (staged.isEmpty()) {
        lastError_ = error;
        return {};
    }
    if (!permissions::applyToFile(staged)) {
        lastError_ = QStringLiteral("cannot set the permissions of %1").arg(staged);
        QFile::remove(staged);
        return {};
    }
    sqlite3* raw = nullptr;
    const int rc
        = sqlite3_open_v2(QFile::encodeName(staged).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sql::Database db(raw);
    if (rc != SQLITE_OK) {
        lastError_ = db.errorText();
    }
    if (rc != SQLITE_OK || !writeLayout(db)) {
        db.close();
        QFile::remove(staged);
        QFile::remove(staged + QStringLiteral("-journal"));
        return {};
    }
    return staged;
}

OpenReport SqliteStore::openStaged()
{
    if (db_ || QFileInfo::exists(path_)) {
        return open();
    }
    const QString staged = buildEmptyFile();
    if (staged.isEmpty()) {
        OpenReport report;
        report.failure = OpenReport::Failure::Create;
        return report;
    }
    stagedPath_ = staged;
    const OpenReport report = openAt(staged, {});
    if (!report.ok()) {
        discardStaged();
    }
    return report;
}

placement::Outcome SqliteStore::publishStaged()
{
    if (stagedPath_.isEmpty()) {
        return placement::Outcome::Placed;
    }
    close();
    QString error;
    const placement::Outcome placed = placement::placeWithoutReplacing(stagedPath_, path_, &error);
    stagedPath_.clear();
    if (placed == placement::Outcome::Placed) {
        createdHere_ = true;
    } else if (placed == placement::Outcome::Failed) {
        lastError_ = error;
    }
    return placed;
}

void SqliteStore::discardStaged()
{
    if (stagedPath_.isEmpty()) {
        return;
    }
    close();
    // The private name is ours alone, and so is a journal left beside it.
    QFile::remove(stagedPath_);
    QFile::remove(stagedPath_ + QStringLiteral("-journal"));
    stagedPath_.clear();
}

OpenReport SqliteStore::verifyAndRepair(sql::Database& db, OpenReport report)
{
    schema::StoredSchema stored;
    if (!stored.read(db, def_)) {
        lastError_ = db.errorText();
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    // Is this one of our files? Anything else is left exactly as it is.
    // Ours: the mark, or no mark but our layout with our layout number (made
    // before files were marked) or with 0 (another program's request for a
    // rebuild of the keys after writing rows itself).
    const bool layoutOk = stored.hasRecordColumns(def_);
    const bool marked = stored.applicationId == schema::kApplicationId;
    const bool unmarkedButOurs = stored.applicationId == 0 && layoutOk
        && (stored.layoutNumber == 0 || stored.layoutNumber == schema::layoutVersion(def_));
    if (!layoutOk || !(marked || unmarkedButOurs)) {
        if (!stored.hasTable) {
            lastError_ = QStringLiteral("Not a data file of this program");
        } else if (!layoutOk) {
            lastError_ = QStringLiteral("The record layout of the file is not the expected one");
        } else {
            lastError_ = QStringLiteral("The file was not made by this program");
        }
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    if (stored.keysAreCurrent(def_)) {
        if (!marked && !readOnly_ && mode_ == OpenMode::Write) {
            // Best effort: the file is usable without the mark.
            db.exec(pragma("application_id", schema::kApplicationId));
        }
        return report;
    }
    if (mode_ == OpenMode::Read) {
        // Reading never changes a file: the rebuild waits for an opening to write.
        lastError_ = QStringLiteral("the keys of %1 need a rebuild, which only opening it to write does; "
                                    "it was left as it is")
                         .arg(QFileInfo(path_).fileName());
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    report.staleKeys = true;
    if (readOnly_ || !rebuildKeys(db, stored)) {
        lastError_ = readOnly_ ? QStringLiteral("The file is read-only") : lastError_;
        report.failure = OpenReport::Failure::RebuildKeys;
    } else if (stored.hasFormerKeyColumns(def_)) {
        // The space the earlier layout's sort columns took is given back.
        // Best effort: the file is complete without it.
        db.exec("VACUUM");
    }
    return report;
}

bool SqliteStore::rebuildKeys(sql::Database& db, const schema::StoredSchema& stored)
{
    sql::Transaction tx(db);
    // The error text is read while the transaction is still there: its
    // rollback would replace it.
    const auto failedHere = [&] {
        lastError_ = db.errorText();
        return false;
    };
    if (!tx.ok()) {
        return failedHere();
    }
    // Drop the indexes on the record table and the key tables, current or
    // of an earlier layout; move the records out of an earlier layout that
    // kept the sort values in the record table; then fill every key's table
    // again from the records. All in one transaction: a failure leaves the
    // file as it was.
    for (const auto& index : stored.indexes) {
        if (!db.exec("DROP INDEX " + sql::quoted(index.first))) {
            return failedHere();
        }
    }
    for (const std::string& keyTable : stored.keyTables(def_)) {
        if (!db.exec("DROP TABLE " + sql::quoted(keyTable))) {
            return failedHere();
        }
    }
    if (stored.hasFormerKeyColumns(def_) && !dropFormerKeyColumns(db)) {
        return failedHere();
    }
    for (const KeyDef& key : def_.keys) {
        if (!db.exec(schema::createKeyTableSql(def_, key))) {
            return failedHere();
        }
    }
    if (!fillKeyTables(db)) {
        return false; // it said why
    }
    // The layout number carries the sort-value version the keys were built with.
    if (!db.exec(pragma("application_id", schema::kApplicationId))
        || !db.exec(pragma("user_version", schema::layoutVersion(def_))) || !tx.commit()) {
        return failedHere();
    }
    return true;
}

// The record table without the sort columns an earlier layout kept in it:
// its rows copied with their positions into a new table that takes its
// name, and the highest position ever given kept, so that none is reused.
bool SqliteStore::dropFormerKeyColumns(sql::Database& db)
{
    const std::string name(def_.label);
    const std::string moved = name + "_moving";
    std::int64_t highest = 0;
    if (sql::Statement* seq
        = db.cached("SELECT max(coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name = ?1), 0), "
                    "coalesce((SELECT max(pos) FROM "
            + schema::table(def_) + "), 0))")) {
        sql::StatementUse use(*seq);
        use->bindText(1, name);
        if (use->step() != SQLITE_ROW) {
            return false;
        }
        highest = use->columnInt(0);
    } else {
        return false;
    }
    const std::string data = schema::dataColumns(def_);
    return db.exec(schema::createTableSql(def_, moved))
        && db.exec("INSERT INTO " + sql::quoted(moved) + " (pos, " + data + ") SELECT pos, " + data + " FROM "
            + schema::table(def_) + " ORDER BY pos")
        && db.exec("DROP TABLE " + schema::table(def_))
        && db.exec("ALTER TABLE " + sql::quoted(moved) + " RENAME TO " + schema::table(def_))
        && db.exec("DELETE FROM sqlite_sequence WHERE name = " + sql::literal(name))
        && db.exec("INSERT INTO sqlite_sequence (name, seq) VALUES (" + sql::literal(name) + ", "
            + std::to_string(highest) + ")");
}

// Every record's sort values into the key tables.
bool SqliteStore::fillKeyTables(sql::Database& db)
{
    sql::Statement* select = db.cached(
        "SELECT pos, " + schema::dataColumns(def_) + " FROM " + schema::table(def_) + " ORDER BY pos");
    if (!select) {
        return false;
    }
    std::vector<sql::Statement*> inserts;
    for (const std::string& text : sqlText_.keyInsert) {
        sql::Statement* stmt = db.cached(text);
        if (!stmt) {
            return false;
        }
        inserts.push_back(stmt);
    }
    Record record(def_);
    sql::StatementUse rows(*select);
    int rc;
    while ((rc = rows->step()) == SQLITE_ROW) {
        rowcodec::read(*rows, 1, record);
        const std::int64_t position = rows->columnInt(0);
        for (std::size_t k = 0; k < def_.keys.size(); ++k) {
            const QByteArray value = keyValue(record, def_.keys[k]);
            if (value.isNull()) {
                continue;
            }
            sql::StatementUse w(*inserts[k]);
            w->bindBlob(1, value);
            w->bindInt(2, position);
            if (w->step() != SQLITE_DONE) {
                const QString why = db.errorText();
                lastError_
                    = def_.keys[k].unique ? sameUniqueValue(db, def_.keys[k], value, position, why) : why;
                return false;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        lastError_ = db.errorText();
        return false;
    }
    return true;
}

// Why a unique key's row could not be added for the record at `position`:
// another record that holds the same value, when there is one.
QString SqliteStore::sameUniqueValue(
    sql::Database& db, const KeyDef& key, const QByteArray& value, std::int64_t position, const QString& why)
{
    sql::Statement* holder = db.cached("SELECT pos FROM " + schema::keyTable(def_, key) + " WHERE sort = ?1");
    if (!holder) {
        return why;
    }
    sql::StatementUse use(*holder);
    use->bindBlob(1, value);
    if (use->step() != SQLITE_ROW) {
        return why;
    }
    return QStringLiteral("records %1 and %2 have the same value of the unique key %3")
        .arg(use->columnInt(0))
        .arg(position)
        .arg(QString::fromUtf8(key.label.data(), static_cast<qsizetype>(key.label.size())));
}

} // namespace kv
