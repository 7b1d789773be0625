#include "data/backup/data_copy.h"

#include "data/backup/copy_soundness.h"
#include "data/files/all_files.h"
#include "data/sqlite/sqlite_db.h"
#include "data/sqlite/sqlite_settings.h"
#include "data/sqlite/table_schema.h"
#include "data/store/record_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace kv {
namespace {

// A restore that finds a file busy refuses after this wait rather than
// blocking until the other program lets go.
constexpr int kRestoreLockWaitMs = 2000;

bool sameFolder(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

sql::Database openFile(const QString& path, int flags, int busyWaitMs, QString* error)
{
    sqlite3* raw = nullptr;
    const int rc = sql::openConnection(QFile::encodeName(path), flags, &raw);
    sql::Database db(raw);
    if (rc != SQLITE_OK) {
        *error = db ? db.errorText() : QString::fromUtf8(sqlite3_errstr(rc));
        return {};
    }
    sqlite3_busy_timeout(db.get(), busyWaitMs);
    return db;
}

// Copies the whole of `source` over `dest` in one step: `dest` then holds
// exactly what `source` holds, or, on a failure, what it held before.
std::optional<QString> backUp(sqlite3* source, sqlite3* dest)
{
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup) {
        return QString::fromUtf8(sqlite3_errmsg(dest));
    }
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        // The step's own error is kept in the destination connection.
        return QString::fromUtf8(sqlite3_errmsg(dest));
    }
    return std::nullopt;
}

// `source` into a new file at `path`.
std::optional<QString> backUpInto(sqlite3* source, const QString& path)
{
    QString error;
    sql::Database dest
        = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, detail::kBusyWaitMs, &error);
    if (!dest) {
        return error;
    }
    // Before the first page is written: SQLite gives its journal the
    // file's mode too.
    if (!permissions::applyToFile(path)) {
        return QStringLiteral("cannot set the permissions of %1").arg(path);
    }
    return backUp(source, dest.get());
}

void removeFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Files and a folder this call created, removed again unless kept.
class CreatedPaths {
public:
    ~CreatedPaths()
    {
        if (kept_) {
            return;
        }
        for (const QString& file : files_) {
            removeFile(file);
        }
        if (!folder_.isEmpty()) {
            QDir().rmdir(folder_);
        }
    }
    void addFile(const QString& path) { files_ << path; }
    void setFolder(const QString& path) { folder_ = path; }
    void keep() { kept_ = true; }

private:
    QStringList files_;
    QString folder_;
    bool kept_ = false;
};

bool makeFolder(const QString& dir, CreatedPaths& created)
{
    bool made = false;
    if (!permissions::makeFolder(dir, &made)) {
        return false;
    }
    if (made) {
        created.setFolder(dir);
    }
    return true;
}

struct OpenFile {
    const FileDef* def;
    sql::Database db;
};

// A read transaction that holds the file still until the connection closes.
bool holdForReading(sql::Database& db)
{
    return db.exec("BEGIN") && db.exec("SELECT count(*) FROM sqlite_master");
}

CopyResult failed(const QString& error)
{
    CopyResult result;
    result.error = error;
    return result;
}

// What a failed read of a copy says: a damaged file is named as such.
QString readFailure(const sql::Database& db)
{
    const int code = db.errorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB
        ? QStringLiteral("the file is damaged (%1)").arg(db.errorText())
        : db.errorText();
}

// A restore's source: readable, a data file of ours (or a file of ours that
// another program asked to be rebuilt), and sound in every page and key.
std::optional<QString> checkRestorable(sql::Database& db, const FileDef& def)
{
    if (!holdForReading(db)) {
        return readFailure(db);
    }
    sql::Statement* id = db.cached("PRAGMA application_id");
    sql::Statement* table = db.cached("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?1");
    if (!id || !table) {
        return readFailure(db);
    }
    {
        sql::StatementUse idUse(*id);
        sql::StatementUse tableUse(*table);
        tableUse->bindText(1, std::string(def.label));
        if (idUse->step() != SQLITE_ROW || tableUse->step() != SQLITE_ROW) {
            return readFailure(db);
        }
        const auto applicationId = idUse->columnInt(0);
        if ((applicationId != 0 && applicationId != schema::kApplicationId) || tableUse->columnInt(0) == 0) {
            return QStringLiteral("not a data file of this program");
        }
    }
    return checkSoundness(db, def);
}

} // namespace

QString dataFileName(const FileDef& def)
{
    return QString::fromLatin1(def.fileName.data(), qsizetype(def.fileName.size()));
}

QString dataFilePath(const QString& dir, const FileDef& def)
{
    return QDir(dir).filePath(dataFileName(def));
}

CopyResult copyDataFiles(const QString& sourceDir, const QString& destDir)
{
    if (sameFolder(sourceDir, destDir)) {
        return failed(QStringLiteral("%1 is the folder of the data files itself").arg(destDir));
    }
    // Every file is held for reading before the first is copied, so that the
    // copy is one moment of the whole folder.
    std::vector<OpenFile> sources;
    for (const FileDef* def : allFiles()) {
        const QString path = dataFilePath(sourceDir, *def);
        if (!QFileInfo::exists(path)) {
            continue;
        }
        if (QFileInfo::exists(dataFilePath(destDir, *def))) {
            return failed(QStringLiteral("%1 already holds a file %2; a copy never replaces one")
                              .arg(destDir, dataFileName(*def)));
        }
        QString error;
        sql::Database db = openFile(path, SQLITE_OPEN_READONLY, detail::kBusyWaitMs, &error);
        if (db && !holdForReading(db)) {
            error = db.errorText();
            db.close();
        }
        if (!db) {
            return failed(QStringLiteral("%1: %2").arg(dataFileName(*def), error));
        }
        sources.push_back({def, std::move(db)});
    }
    if (sources.empty()) {
        return failed(QStringLiteral("there are no data files in %1").arg(sourceDir));
    }

    CreatedPaths created;
    if (!makeFolder(destDir, created)) {
        return failed(QStringLiteral("cannot create the folder %1").arg(destDir));
    }
    CopyResult result;
    for (OpenFile& source : sources) {
        const QString target = dataFilePath(destDir, *source.def);
        created.addFile(target);
        if (const auto error = backUpInto(source.db.get(), target)) {
            return failed(QStringLiteral("%1: %2").arg(dataFileName(*source.def), *error));
        }
        result.files << dataFileName(*source.def);
    }
    created.keep();
    result.ok = true;
    return result;
}

namespace {

// One restore, step by step; every step either succeeds or leaves the data
// files as they were.
class Restore {
public:
    Restore(const QString& sourceDir, const QString& dataDir, const QString& undoDir)
        : sourceDir_(sourceDir)
        , dataDir_(dataDir)
        , undoDir_(undoDir)
    {
    }

    // The copy must be whole and sound before anything is touched.
    std::optional<QString> openSources()
    {
        for (const FileDef* def : allFiles()) {
            const QString path = dataFilePath(sourceDir_, *def);
            if (!QFileInfo(path).isFile()) {
                return QStringLiteral("%1 holds no %2").arg(sourceDir_, dataFileName(*def));
            }
            QString error;
            sql::Database db = openFile(path, SQLITE_OPEN_READONLY, detail::kBusyWaitMs, &error);
            if (db) {
                error = checkRestorable(db, *def).value_or(QString());
            }
            if (!error.isEmpty()) {
                return QStringLiteral("%1 in %2: %3").arg(dataFileName(*def), sourceDir_, error);
            }
            sources_.push_back({def, std::move(db)});
        }
        return std::nullopt;
    }

    // Every data file is locked exclusively until the restore ends: a program
    // that reads or writes one now makes the restore refuse, and none can
    // start to while it runs. A file that is missing is created for this and
    // removed again when the restore does not happen.
    std::optional<QString> lockTargets()
    {
        for (const FileDef* def : allFiles()) {
            const QString path = dataFilePath(dataDir_, *def);
            existed_.push_back(QFileInfo::exists(path));
            if (!existed_.back()) {
                created_.addFile(path);
            }
            QString error;
            sql::Database db
                = openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kRestoreLockWaitMs, &error);
            if (db && !existed_.back() && !permissions::applyToFile(path)) {
                error = QStringLiteral("cannot set the permissions of the file");
                db.close();
            }
            if (db
                && !(db.exec("PRAGMA locking_mode=EXCLUSIVE") && db.exec("BEGIN EXCLUSIVE")
                    && db.exec("COMMIT"))) {
                error = (db.errorCode() & 0xff) == SQLITE_BUSY
                    ? QStringLiteral("the file is in use by another program; close it there first")
                    : db.errorText();
                db.close();
            }
            if (!db) {
                return QStringLiteral("%1: %2").arg(dataFileName(*def), error);
            }
            targets_.push_back({def, std::move(db)});
        }
        return std::nullopt;
    }

    // The files as they are now, to put back should any file fail.
    std::optional<QString> keepUndo()
    {
        if (!makeFolder(undoDir_, undo_)) {
            return QStringLiteral("cannot create the folder %1").arg(undoDir_);
        }
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            if (!existed_[i]) {
                continue;
            }
            const QString path = dataFilePath(undoDir_, *targets_[i].def);
            undo_.addFile(path);
            if (const auto error = backUpInto(targets_[i].db.get(), path)) {
                return QStringLiteral("the files as they are could not be kept first (%1: %2)")
                    .arg(dataFileName(*targets_[i].def), *error);
            }
        }
        return std::nullopt;
    }

    CopyResult replaceAll()
    {
        CopyResult result;
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            if (const auto error = backUp(sources_[i].db.get(), targets_[i].db.get())) {
                return putBack(i, QStringLiteral("%1: %2").arg(dataFileName(*targets_[i].def), *error));
            }
            result.files << dataFileName(*targets_[i].def);
        }
        created_.keep();
        undo_.keep();
        result.ok = true;
        return result;
    }

    ~Restore()
    {
        targets_.clear(); // unlocked before created files are removed
    }

private:
    // The files before `failed` were replaced: each goes back to what it held
    // (the failed one was left as it was by SQLite).
    CopyResult putBack(std::size_t failed, const QString& error)
    {
        QStringList notPutBack;
        for (std::size_t j = 0; j < failed; ++j) {
            if (!existed_[j]) {
                continue; // a file created for the restore is removed with the others
            }
            QString openError;
            sql::Database undo = openFile(dataFilePath(undoDir_, *targets_[j].def), SQLITE_OPEN_READONLY,
                detail::kBusyWaitMs, &openError);
            if (!undo || backUp(undo.get(), targets_[j].db.get())) {
                notPutBack << dataFileName(*targets_[j].def);
            }
        }
        CopyResult result;
        if (notPutBack.isEmpty()) {
            result.error = error + QStringLiteral("; nothing was restored");
            return result;
        }
        // The copy of the earlier files is now the only way back: it stays.
        undo_.keep();
        result.keepFolder = true;
        result.error
            = QStringLiteral("%1. %2 could not be put back as they were: their earlier state is in %3")
                  .arg(error, notPutBack.join(QStringLiteral(", ")), undoDir_);
        return result;
    }

    QString sourceDir_, dataDir_, undoDir_;
    std::vector<OpenFile> sources_;
    CreatedPaths created_; // declared before targets_: removed only once they are closed
    CreatedPaths undo_;
    std::vector<OpenFile> targets_;
    std::vector<bool> existed_;
};

} // namespace

CopyResult restoreDataFiles(const QString& sourceDir, const QString& dataDir, const QString& undoDir)
{
    if (sameFolder(sourceDir, dataDir)) {
        return failed(QStringLiteral("%1 is the folder of the data files itself").arg(sourceDir));
    }
    Restore restore(sourceDir, dataDir, undoDir);
    if (auto error = restore.openSources()) {
        return failed(*error);
    }
    for (const auto step : {&Restore::lockTargets, &Restore::keepUndo}) {
        if (auto error = (restore.*step)()) {
            return failed(*error + QStringLiteral("; nothing was restored"));
        }
    }
    return restore.replaceAll();
}

std::vector<FileCount> countRecords(const QString& dir)
{
    std::vector<FileCount> counts;
    for (const FileDef* def : allFiles()) {
        FileCount count {dataFileName(*def), -1};
        const QString path = dataFilePath(dir, *def);
        QString error;
        sql::Database db = QFileInfo(path).isFile()
            ? openFile(path, SQLITE_OPEN_READONLY, detail::kBusyWaitMs, &error)
            : sql::Database();
        if (sql::Statement* rows = db ? db.cached("SELECT count(*) FROM " + schema::table(*def)) : nullptr) {
            sql::StatementUse use(*rows);
            if (use->step() == SQLITE_ROW) {
                count.records = use->columnInt(0);
            }
        }
        counts.push_back(count);
    }
    return counts;
}

} // namespace kv
