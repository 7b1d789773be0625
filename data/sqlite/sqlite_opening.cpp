// Opening a SQLite record file: creation when missing, recovery, the check
// that the file is one of ours, and the rebuild of stale keys.

#include "data/sqlite/sqlite_opening.h"

#include "data/sqlite/row_codec.h"
#include "data/sqlite/schema_inspector.h"
#include "data/sqlite/sqlite_history.h"
#include "data/sqlite/sqlite_settings.h"
#include "data/store/key_encoding.h"
#include "data/store/record_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <thread>

namespace kv {

using namespace detail;

Presence SqliteOpening::presence()
{
    return QFileInfo::exists(file_.path) ? Presence::There : Presence::Missing;
}

int SqliteFile::onLockMet(void* file, int attempt)
{
    auto* self = static_cast<SqliteFile*>(file);
    const auto now = std::chrono::steady_clock::now();
    // Each operation waits once; the statements of an opening share one wait.
    if (attempt == 0 && !self->opening) {
        self->lockDeadline = now + self->lockWait;
    }
    if (now >= self->lockDeadline) {
        return 0;
    }
    const auto step = std::chrono::milliseconds(attempt < 10 ? 2 : 20);
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(step, self->lockDeadline - now));
    return 1;
}

OpenReport SqliteOpening::open()
{
    if (file_.db) {
        return {};
    }
    file_.opening = true;
    file_.lockDeadline = std::chrono::steady_clock::now() + file_.lockWait;
    OpenReport report;
    if (QFileInfo::exists(file_.path)) {
        report = openAt(file_.path, report);
    } else if (mode_ == OpenMode::Read) {
        // A read creates nothing.
        file_.lastError = QStringLiteral("the file does not exist");
        report.failure = OpenReport::Failure::Open;
    } else {
        // A missing file is built under a private name and put in place only
        // if nothing is there by then; a file another program created
        // meanwhile is used as it is.
        const QString staged = buildEmptyFile();
        QString error;
        switch (staged.isEmpty() ? placement::Outcome::Failed
                                 : placement::placeWithoutReplacing(staged, file_.path, &error)) {
        case placement::Outcome::Placed:
            createdHere_ = true;
            report = openAt(file_.path, report);
            break;
        case placement::Outcome::Taken:
            report = openAt(file_.path, report);
            break;
        case placement::Outcome::Failed:
            if (!error.isEmpty()) {
                file_.lastError = error;
            }
            report.failure = OpenReport::Failure::Create;
            break;
        }
    }
    file_.opening = false;
    return report;
}

OpenReport SqliteOpening::openAt(const QString& file, OpenReport report)
{
    const QByteArray native = QFile::encodeName(file);
    file_.readOnly = false;
    sqlite3* raw = nullptr;
    int rc = sql::openConnection(native, SQLITE_OPEN_READWRITE, &raw);
    sql::Database db(raw);
    if (rc != SQLITE_OK || sqlite3_db_readonly(db.get(), "main") == 1) {
        if (rc != SQLITE_OK) {
            db.close();
            raw = nullptr;
            rc = sql::openConnection(native, SQLITE_OPEN_READONLY, &raw);
            db = sql::Database(raw);
            if (rc != SQLITE_OK) {
                file_.lastError = db.errorText();
                report.failure = OpenReport::Failure::Open;
                return report;
            }
        }
        file_.readOnly = true;
        // Only an opening to write was refused something it asked for.
        report.readOnly = mode_ == OpenMode::Write;
    }
    sqlite3_busy_handler(db.get(), &SqliteFile::onLockMet, &file_);
    report = verifyAndRepair(db, report);
    if (!report.ok()) {
        return report;
    }
    // A file made before changes were recorded gets the history's table when
    // it is first opened to write; nothing is written when it is there.
    if (mode_ == OpenMode::Write && !file_.readOnly && history::keptFor(file_.def)
        && !db.exec(schema::createHistorySql())) {
        file_.lastError = db.errorText();
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    db.exec(pragma("cache_size", -kCacheKb));
    file_.db = std::move(db);
    return report;
}

bool SqliteOpening::writeLayout(sql::Database& db)
{
    sql::Transaction tx(db);
    bool ok = tx.ok() && db.exec(schema::createTableSql(file_.def));
    for (const KeyDef& key : file_.def.keys) {
        ok = ok && db.exec(schema::createKeyTableSql(file_.def, key));
    }
    if (history::keptFor(file_.def)) {
        ok = ok && db.exec(schema::createHistorySql());
    }
    ok = ok && db.exec(pragma("application_id", schema::kApplicationId))
        && db.exec(pragma("user_version", schema::layoutVersion(file_.def))) && tx.commit();
    if (!ok) {
        file_.lastError = db.errorText(); // before the rollback replaces it
    }
    return ok;
}

// An empty file with the layout, under a private name beside the real one;
// empty on failure (file_.lastError says why).
QString SqliteOpening::buildEmptyFile()
{
    QString error;
    const QString staged = placement::stageBeside(file_.path, &error);
    if (staged.isEmpty()) {
        file_.lastError = error;
        return {};
    }
    if (!permissions::applyToFile(staged)) {
        file_.lastError = QStringLiteral("cannot set the permissions of %1").arg(staged);
        QFile::remove(staged);
        return {};
    }
    sqlite3* raw = nullptr;
    const int rc = sql::openConnection(QFile::encodeName(staged), SQLITE_OPEN_READWRITE, &raw);
    sql::Database db(raw);
    if (rc != SQLITE_OK) {
        file_.lastError = db.errorText();
    }
    if (rc != SQLITE_OK || !writeLayout(db)) {
        db.close();
        QFile::remove(staged);
        QFile::remove(staged + QStringLiteral("-journal"));
        return {};
    }
    return staged;
}

OpenReport SqliteOpening::openStaged()
{
    if (file_.db || QFileInfo::exists(file_.path)) {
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

placement::Outcome SqliteOpening::publishStaged()
{
    if (stagedPath_.isEmpty()) {
        return placement::Outcome::Placed;
    }
    store_.close();
    QString error;
    const placement::Outcome placed = placement::placeWithoutReplacing(stagedPath_, file_.path, &error);
    stagedPath_.clear();
    if (placed == placement::Outcome::Placed) {
        createdHere_ = true;
    } else if (placed == placement::Outcome::Failed) {
        file_.lastError = error;
    }
    return placed;
}

void SqliteOpening::discardStaged()
{
    if (stagedPath_.isEmpty()) {
        return;
    }
    store_.close();
    // The private name is ours alone, and so is a journal left beside it.
    QFile::remove(stagedPath_);
    QFile::remove(stagedPath_ + QStringLiteral("-journal"));
    stagedPath_.clear();
}

OpenReport SqliteOpening::verifyAndRepair(sql::Database& db, OpenReport report)
{
    schema::StoredSchema stored;
    if (!stored.read(db, file_.def)) {
        file_.lastError = db.errorText();
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    // Is this one of our files? Anything else is left exactly as it is.
    // Ours: the mark, or no mark but our layout with our layout number (made
    // before files were marked) or with 0 (another program's request for a
    // rebuild of the keys after writing rows itself).
    const bool layoutOk = stored.hasRecordColumns(file_.def);
    const bool marked = stored.applicationId == schema::kApplicationId;
    const bool unmarkedButOurs = stored.applicationId == 0 && layoutOk
        && (stored.layoutNumber == 0 || stored.layoutNumber == schema::layoutVersion(file_.def));
    if (!layoutOk || !(marked || unmarkedButOurs)) {
        if (!stored.hasTable) {
            file_.lastError = QStringLiteral("Not a data file of this program");
        } else if (!layoutOk) {
            file_.lastError = QStringLiteral("The record layout of the file is not the expected one");
        } else {
            file_.lastError = QStringLiteral("The file was not made by this program");
        }
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    if (stored.keysAreCurrent(file_.def)) {
        if (!marked && !file_.readOnly && mode_ == OpenMode::Write) {
            // Best effort: the file is usable without the mark.
            db.exec(pragma("application_id", schema::kApplicationId));
        }
        return report;
    }
    if (mode_ == OpenMode::Read) {
        // Reading never changes a file: the rebuild waits for an opening to write.
        file_.lastError
            = QStringLiteral("the keys of %1 need a rebuild, which only opening it to write does; "
                             "it was left as it is")
                  .arg(QFileInfo(file_.path).fileName());
        report.failure = OpenReport::Failure::Open;
        return report;
    }
    report.staleKeys = true;
    if (file_.readOnly || !rebuildKeys(db, stored)) {
        file_.lastError = file_.readOnly ? QStringLiteral("The file is read-only") : file_.lastError;
        report.failure = OpenReport::Failure::RebuildKeys;
    } else if (stored.hasFormerKeyColumns(file_.def)) {
        // The space the earlier layout's sort columns took is given back.
        // Best effort: the file is complete without it.
        db.exec("VACUUM");
    }
    return report;
}

bool SqliteOpening::rebuildKeys(sql::Database& db, const schema::StoredSchema& stored)
{
    sql::Transaction tx(db);
    // The error text is read while the transaction is still there: its
    // rollback would replace it.
    const auto failedHere = [&] {
        file_.lastError = db.errorText();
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
    for (const std::string& keyTable : stored.keyTables(file_.def)) {
        if (!db.exec("DROP TABLE " + sql::quoted(keyTable))) {
            return failedHere();
        }
    }
    if (stored.hasFormerKeyColumns(file_.def) && !dropFormerKeyColumns(db)) {
        return failedHere();
    }
    for (const KeyDef& key : file_.def.keys) {
        if (!db.exec(schema::createKeyTableSql(file_.def, key))) {
            return failedHere();
        }
    }
    if (!fillKeyTables(db)) {
        return false; // it said why
    }
    // The layout number carries the sort-value version the keys were built with.
    if (!db.exec(pragma("application_id", schema::kApplicationId))
        || !db.exec(pragma("user_version", schema::layoutVersion(file_.def))) || !tx.commit()) {
        return failedHere();
    }
    return true;
}

// The record table without the sort columns an earlier layout kept in it:
// its rows copied with their positions into a new table that takes its
// name, and the highest position ever given kept, so that none is reused.
bool SqliteOpening::dropFormerKeyColumns(sql::Database& db)
{
    const std::string name(file_.def.label);
    const std::string moved = name + "_moving";
    std::int64_t highest = 0;
    if (sql::Statement* seq
        = db.cached("SELECT max(coalesce((SELECT max(seq) FROM sqlite_sequence WHERE name = ?1), 0), "
                    "coalesce((SELECT max(pos) FROM "
            + schema::table(file_.def) + "), 0))")) {
        sql::StatementUse use(*seq);
        use->bindText(1, name);
        if (use->step() != SQLITE_ROW) {
            return false;
        }
        highest = use->columnInt(0);
    } else {
        return false;
    }
    const std::string data = schema::dataColumns(file_.def);
    return db.exec(schema::createTableSql(file_.def, moved))
        && db.exec("INSERT INTO " + sql::quoted(moved) + " (pos, " + data + ") SELECT pos, " + data + " FROM "
            + schema::table(file_.def) + " ORDER BY pos")
        && db.exec("DROP TABLE " + schema::table(file_.def))
        && db.exec("ALTER TABLE " + sql::quoted(moved) + " RENAME TO " + schema::table(file_.def))
        && db.exec("DELETE FROM sqlite_sequence WHERE name = " + sql::literal(name))
        && db.exec("INSERT INTO sqlite_sequence (name, seq) VALUES (" + sql::literal(name) + ", "
            + std::to_string(highest) + ")");
}

// Every record's sort values into the key tables.
bool SqliteOpening::fillKeyTables(sql::Database& db)
{
    sql::Statement* select = db.cached("SELECT pos, " + schema::dataColumns(file_.def) + " FROM "
        + schema::table(file_.def) + " ORDER BY pos");
    if (!select) {
        return false;
    }
    std::vector<sql::Statement*> inserts;
    for (const std::string& text : file_.sqlText.keyInsert) {
        sql::Statement* stmt = db.cached(text);
        if (!stmt) {
            return false;
        }
        inserts.push_back(stmt);
    }
    Record record(file_.def);
    sql::StatementUse rows(*select);
    int rc;
    while ((rc = rows->step()) == SQLITE_ROW) {
        rowcodec::read(*rows, 1, record);
        const std::int64_t position = rows->columnInt(0);
        for (std::size_t k = 0; k < file_.def.keys.size(); ++k) {
            const QByteArray value = keyValue(record, file_.def.keys[k]);
            if (value.isNull()) {
                continue;
            }
            sql::StatementUse w(*inserts[k]);
            w->bindBlob(1, value);
            w->bindInt(2, position);
            if (w->step() != SQLITE_DONE) {
                const QString why = db.errorText();
                file_.lastError = file_.def.keys[k].unique
                    ? sameUniqueValue(db, file_.def.keys[k], value, position, why)
                    : why;
                return false;
            }
        }
    }
    if (rc != SQLITE_DONE) {
        file_.lastError = db.errorText();
        return false;
    }
    return true;
}

// Why a unique key's row could not be added for the record at `position`:
// another record that holds the same value, when there is one.
QString SqliteOpening::sameUniqueValue(
    sql::Database& db, const KeyDef& key, const QByteArray& value, std::int64_t position, const QString& why)
{
    sql::Statement* holder
        = db.cached("SELECT pos FROM " + schema::keyTable(file_.def, key) + " WHERE sort = ?1");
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
