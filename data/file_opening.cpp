// Opening a record file: creation when missing, recovery, the check that
// the file is one of ours, and the rebuild of damaged keys.

#include "data/file_manager.h"
#include "data/file_manager_internal.h"
#include "data/key_encoding.h"
#include "data/key_reader.h"
#include "data/row_codec.h"
#include "data/table_schema.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <thread>

namespace kv {

using namespace detail;

// Registered as SQLite's busy handler: returning 1 makes SQLite retry the locked operation, and
// returning 0 makes it give up with a busy error. Attempt 0 is the first call for a given lock.
int FileManager::onLockMet(void* manager, int attempt)
{
    auto* self = static_cast<FileManager*>(manager);
    const auto now = std::chrono::steady_clock::now();
    // Each operation waits once; the statements of an opening share one wait.
    if (attempt == 0 && !self->opening_) {
        self->lockDeadline_ = now + self->lockWait_;
    }
    if (now >= self->lockDeadline_) {
        return 0;
    }
    // Short sleeps first, then longer ones, never past the deadline: with a 100 ms wait, ten 2 ms
    // sleeps use 20 ms and about four 20 ms sleeps use the rest.
    const auto step = std::chrono::milliseconds(attempt < 10 ? 2 : 20);
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(step, self->lockDeadline_ - now));
    return 1;
}

void FileManager::configure(sql::Database& db)
{
    // The handler gets this manager as its context, so it reads the opening_ flag and deadline of
    // the manager that owns the connection.
    sqlite3_busy_handler(db.get(), &FileManager::onLockMet, this);
}

sql::Database* FileManager::database()
{
    return open() ? &db_ : nullptr;
}

bool FileManager::open()
{
    // A connection already open is reused. Otherwise one lock deadline covers the whole opening,
    // and the file is either opened as it is or created.
    if (db_) {
        return true;
    }
    opening_ = true;
    lockDeadline_ = std::chrono::steady_clock::now() + lockWait_;
    const bool ok = QFileInfo::exists(path()) ? openAt(path()) : create();
    // Cleared so that later statements each start their own wait.
    opening_ = false;
    return ok;
}

bool FileManager::openAt(const QString& file)
{
    const QByteArray native = QFile::encodeName(file);
    readOnly_ = false;
    sqlite3* raw = nullptr;
    // Read-write is tried first and read-only only when that fails. A file that opens read-write
    // but that SQLite reports as read-only is also treated as read-only. In both read-only cases
    // AccessDenied is reported but opening goes on.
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
                errors_.throwMessage(Msg::OpenFailed, {name(), {}, lastError_});
                return false;
            }
        }
        readOnly_ = true;
        errors_.throwMessage(Msg::AccessDenied, {name(), {}, {}});
    }
    // Installed before verification so the probe and any rebuild also wait for locks.
    configure(db);
    if (!verifyAndRepair(db)) {
        return false;
    }
    // A negative cache_size is a size in KiB, not a page count.
    db.exec(pragma("cache_size", -kCacheKb));
    // db_ is set only after verification succeeds, so isOpen() stays false for a file that failed
    // the checks.
    db_ = std::move(db);
    return true;
}

bool FileManager::writeLayout(sql::Database& db)
{
    sql::Transaction tx(db);
    // ok is chained, so the first failing statement skips the rest and the commit is never tried.
    bool ok = tx.ok() && db.exec(schema::createTableSql(def_));
    for (const KeyDef& key : def_.keys) {
        ok = ok && db.exec(schema::createIndexSql(def_, key));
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
QString FileManager::buildEmptyFile()
{
    QString error;
    // The private name comes from stageBeside, next to the real path.
    const QString staged = placement::stageBeside(path(), &error);
    if (staged.isEmpty()) {
        lastError_ = error;
        return {};
    }
    sqlite3* raw = nullptr;
    const int rc
        = sqlite3_open_v2(QFile::encodeName(staged).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sql::Database db(raw);
    if (rc != SQLITE_OK) {
        lastError_ = db.errorText();
    }
    // On failure the half-built file and any journal beside it are removed; the real path was
    // never touched.
    if (rc != SQLITE_OK || !writeLayout(db)) {
        db.close();
        QFile::remove(staged);
        QFile::remove(staged + QStringLiteral("-journal"));
        return {};
    }
    return staged;
}

bool FileManager::create()
{
    const QString staged = buildEmptyFile();
    QString error;
    // A failed build counts as Failed; otherwise the staged file is moved to the real path only if
    // nothing is there yet.
    switch (staged.isEmpty() ? placement::Outcome::Failed
                             : placement::placeWithoutReplacing(staged, path(), &error)) {
    case placement::Outcome::Placed:
        createdHere_ = true;
        break;
    case placement::Outcome::Taken:
        break; // another program created it meanwhile: that file is the one to use
    case placement::Outcome::Failed:
        // When placement gave its own error text, it takes the place of the one kept while
        // building.
        if (!error.isEmpty()) {
            lastError_ = error;
        }
        errors_.throwMessage(Msg::CreateFailed, {name(), {}, lastError_});
        return false;
    }
    // Both Placed and Taken end by opening whatever file is now at the real path, so either one
    // goes through the same checks.
    return openAt(path());
}

bool FileManager::openStaged()
{
    // When the file is open or exists, it is opened normally and nothing is staged.
    if (db_ || QFileInfo::exists(path())) {
        return open();
    }
    const QString staged = buildEmptyFile();
    if (staged.isEmpty()) {
        errors_.throwMessage(Msg::CreateFailed, {name(), {}, lastError_});
        return false;
    }
    stagedPath_ = staged;
    // From here the connection works on the private file until publishStaged or discardStaged.
    if (!openAt(staged)) {
        discardStaged();
        return false;
    }
    return true;
}

placement::Outcome FileManager::publishStaged()
{
    if (stagedPath_.isEmpty()) {
        return placement::Outcome::Placed;
    }
    // The connection is closed before the move, and the next read reopens through open() at the
    // real path, finding either the placed file or the other program's file.
    close();
    QString error;
    const placement::Outcome placed = placement::placeWithoutReplacing(stagedPath_, path(), &error);
    // Cleared whatever the outcome, so isStaged() is false afterwards and a later discardStaged()
    // removes nothing.
    stagedPath_.clear();
    if (placed == placement::Outcome::Placed) {
        createdHere_ = true;
    } else if (placed == placement::Outcome::Failed) {
        lastError_ = error;
    }
    return placed;
}

void FileManager::discardStaged()
{
    if (stagedPath_.isEmpty()) {
        return;
    }
    // Closed first, since the open connection may be on the staged file.
    close();
    // The private name is ours alone, and so is a journal left beside it.
    QFile::remove(stagedPath_);
    QFile::remove(stagedPath_ + QStringLiteral("-journal"));
    stagedPath_.clear();
}

// Marks a file of ours that was made before files carried the mark, or
// rebuilt at another program's request. Best effort: the file is usable
// without it.
bool FileManager::stampOwnership(sql::Database& db)
{
    // Skipped in read-only mode, which counts as success; verifyAndRepair does not look at the
    // result.
    return readOnly_ || db.exec(pragma("application_id", schema::kApplicationId));
}

bool FileManager::verifyAndRepair(sql::Database& db)
{
    const std::string table(def_.label);
    // Is this one of our files? Anything else is left exactly as it is.
    sql::Statement* probe
        = db.cached("SELECT (SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1), "
                    "(SELECT application_id FROM pragma_application_id), "
                    "(SELECT user_version FROM pragma_user_version)");
    if (!probe) {
        lastError_ = db.errorText();
        errors_.throwMessage(Msg::OpenFailed, {name(), {}, lastError_});
        return false;
    }
    bool hasTable = false;
    std::int64_t applicationId = 0;
    std::int64_t userVersion = 0;
    {
        sql::StatementUse use(*probe);
        use->bindText(1, table);
        // The probe is made of scalar subqueries and always gives one row, so anything else is a
        // failure of the connection.
        if (use->step() != SQLITE_ROW) {
            lastError_ = db.errorText();
            errors_.throwMessage(Msg::OpenFailed, {name(), {}, lastError_});
            return false;
        }
        hasTable = use->columnInt(0) > 0;
        applicationId = use->columnInt(1);
        userVersion = use->columnInt(2);
    }
    std::set<std::string> columns;
    if (hasTable) {
        sql::Statement* info = db.cached("SELECT name FROM pragma_table_info(?1)");
        if (info) {
            sql::StatementUse use(*info);
            use->bindText(1, table);
            while (use->step() == SQLITE_ROW) {
                columns.emplace(use->columnText(0));
            }
        }
    }
    // Our layout means the table has pos plus a column, by bare name, for every field and memo.
    // Extra columns do not matter.
    bool layoutOk = hasTable && columns.count("pos") > 0;
    for (const FieldDef& f : def_.fields) {
        layoutOk = layoutOk && columns.count(std::string(bareName(f.label))) > 0;
    }
    for (const MemoDef& m : def_.memos) {
        layoutOk = layoutOk && columns.count(std::string(bareName(m.label))) > 0;
    }
    // Ours: the mark, or no mark but our layout with our layout number (made
    // before files were marked) or with 0 (another program's request for a
    // rebuild of the keys after writing rows itself).
    const bool marked = applicationId == schema::kApplicationId;
    // For example, a file with no mark and our layout is accepted with user_version 0 or with this
    // layout's number, but refused with any other number.
    const bool unmarkedButOurs
        = applicationId == 0 && layoutOk && (userVersion == 0 || userVersion == schema::layoutVersion(def_));
    // The message names the first check that failed: no table, then a wrong layout, then a file
    // not made by this program.
    if (!layoutOk || !(marked || unmarkedButOurs)) {
        if (!hasTable) {
            lastError_ = QStringLiteral("Not a data file of this program");
        } else if (!layoutOk) {
            lastError_ = QStringLiteral("The record layout of the file is not the expected one");
        } else {
            lastError_ = QStringLiteral("The file was not made by this program");
        }
        errors_.throwMessage(Msg::OpenFailed, {name(), {}, lastError_});
        return false;
    }
    // Current keys need no repair; an unmarked file only gets the mark. Otherwise InvalidKey is
    // reported even when the rebuild then succeeds, and a read-only file cannot be rebuilt at all.
    if (keysAreCurrent(db)) {
        if (!marked) {
            stampOwnership(db);
        }
        return true;
    }
    errors_.throwMessage(Msg::InvalidKey, {name(), {}, {}});
    if (readOnly_ || !rebuildKeys(db)) {
        lastError_ = readOnly_ ? QStringLiteral("The file is read-only") : lastError_;
        errors_.throwMessage(Msg::RebuildKeyFailed, {name(), {}, lastError_});
        return false;
    }
    return true;
}

bool FileManager::keysAreCurrent(sql::Database& db)
{
    // Current means user_version equals this layout's number and, for every key, an index named
    // <label>_<bare key name> exists whose stored SQL text equals what createIndexSql gives now.
    // Any difference in that text forces a rebuild.
    sql::Statement* version = db.cached("PRAGMA user_version");
    if (!version) {
        return false;
    }
    {
        sql::StatementUse use(*version);
        if (use->step() != SQLITE_ROW || use->columnInt(0) != schema::layoutVersion(def_)) {
            return false;
        }
    }
    sql::Statement* idx = db.cached("SELECT sql FROM sqlite_master WHERE type='index' AND name=?1");
    if (!idx) {
        return false;
    }
    for (const KeyDef& key : def_.keys) {
        sql::StatementUse use(*idx);
        std::string indexName = std::string(def_.label) + "_" + std::string(bareName(key.label));
        use->bindText(1, indexName);
        if (use->step() != SQLITE_ROW || use->columnText(0) != schema::createIndexSql(def_, key)) {
            return false;
        }
    }
    return true;
}

bool FileManager::rebuildKeys(sql::Database& db)
{
    sql::Transaction tx(db);
    // The error text is read while the transaction is still there: its
    // rollback would replace it.
    const auto failed = [&] {
        lastError_ = db.errorText();
        return false;
    };
    if (!tx.ok()) {
        return failed();
    }
    // Drop every index on the table, add missing key columns, recompute every
    // sort value from the record, then create the indexes again.
    std::vector<std::string> indexes;
    // Only indexes with SQL text are listed; the automatic indexes SQLite makes for constraints
    // have none and cannot be dropped. If the list cannot be prepared, nothing is dropped.
    if (sql::Statement* list = db.cached("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 "
                                         "AND sql IS NOT NULL")) {
        sql::StatementUse use(*list);
        use->bindText(1, std::string(def_.label));
        while (use->step() == SQLITE_ROW) {
            indexes.emplace_back(use->columnText(0));
        }
    }
    for (const std::string& index : indexes) {
        if (!db.exec("DROP INDEX " + sql::quoted(index))) {
            return failed();
        }
    }
    std::set<std::string> columns;
    if (sql::Statement* info = db.cached("SELECT name FROM pragma_table_info(?1)")) {
        sql::StatementUse use(*info);
        use->bindText(1, std::string(def_.label));
        while (use->step() == SQLITE_ROW) {
            columns.emplace(use->columnText(0));
        }
    }
    // Key columns are named k_<bare key name> and are added as BLOB when the table lacks one.
    for (const KeyDef& key : def_.keys) {
        const std::string column = "k_" + std::string(bareName(key.label));
        if (!columns.count(column)
            && !db.exec(
                "ALTER TABLE " + schema::table(def_) + " ADD COLUMN " + sql::quoted(column) + " BLOB")) {
            return failed();
        }
    }
    // The SET list follows key order, like the bindings below, and pos takes the last parameter:
    // two keys give "<col1>=?, <col2>=?" and pos is parameter 3.
    std::string set;
    for (const KeyDef& key : def_.keys) {
        set += (set.empty() ? "" : ", ") + schema::keyColumn(key) + "=?";
    }
    sql::Statement* select
        = db.cached("SELECT pos, " + schema::dataColumns(def_) + " FROM " + schema::table(def_));
    sql::Statement* write = db.cached("UPDATE " + schema::table(def_) + " SET " + set + " WHERE pos=?");
    if (!select || !write) {
        return failed();
    }
    Record record(def_);
    {
        sql::StatementUse rows(*select);
        int rc;
        while ((rc = rows->step()) == SQLITE_ROW) {
            // Fields start at column 1 because column 0 of the select is pos.
            rowcodec::read(*rows, 1, record);
            sql::StatementUse w(*write);
            int p = 1;
            for (const KeyDef& key : def_.keys) {
                w->bindBlob(p++, keyValue(record, key));
            }
            w->bindInt(p, rows->columnInt(0));
            if (w->step() != SQLITE_DONE) {
                return failed();
            }
        }
        // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means every row was read.
        if (rc != SQLITE_DONE) {
            return failed();
        }
    }
    // Indexes are created only after every key value is recomputed; if an index is unique and
    // meets duplicate values, creating it fails and so does the rebuild.
    for (const KeyDef& key : def_.keys) {
        if (!db.exec(schema::createIndexSql(def_, key))) {
            return failed();
        }
    }
    // Writing the mark and layout number again lets keysAreCurrent pass at the next opening.
    if (!db.exec(pragma("application_id", schema::kApplicationId))
        || !db.exec(pragma("user_version", schema::layoutVersion(def_))) || !tx.commit()) {
        return failed();
    }
    return true;
}

void FileManager::close()
{
    if (!db_) {
        return;
    }
    // An open batch is rolled back and its depth reset, so the next batch starts from zero.
    if (batchDepth_ > 0) {
        db_.exec("ROLLBACK");
        batchDepth_ = 0;
    }
    db_.close();
    batchHighest_.reset();
    // With orderKey_ at -1, next and previous answer NoRecord until setOrder is called again. The
    // record-order position and the current position are kept.
    orderKey_ = -1;
    anchor_.reset();
}

} // namespace kv
