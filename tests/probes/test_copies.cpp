// The copies of the data files as a hostile world sees them: links and
// foreign folders in Copias/ left alone by the pruning, a copy cut short
// cleaned up by the next one, who may read every file that holds records,
// and a damaged copy refused by restore before anything is replaced.

#include "data/access/dictionary.h"
#include "data/backup/backup_folder.h"
#include "data/backup/data_copy.h"
#include "data/files/kvseguir.h"
#include "data/sqlite/table_schema.h"
#include "data/store/record_permissions.h"
#include "tests/probes/probe_school.h"
#include "tests/support/admin_runner.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

// The five data files of a school, the names every writing path is checked against.
const QStringList kFiles {QStringLiteral("KVMaterias.TPS"), QStringLiteral("KVAluAP.TPS"),
    QStringLiteral("KVLIBRETA.TPS"), QStringLiteral("KVAPRENDE.TPS"), QStringLiteral("KVSEGUIR.TPS")};

test::AdminOutcome kvadmin(const QString& dir, const QStringList& args)
{
    return test::runAdmin(dir, args);
}

// A demo school in `dir`.
void demoSchool(const QString& dir)
{
    const test::AdminOutcome demo = kvadmin(dir, {QStringLiteral("demo")});
    ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
}

// The first value of a query on a file, as text.
QByteArray queryValue(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // The database is opened read-only. The value is taken as blob bytes, which SQLite gives as
    // text for numbers, so counts and positions go through toInt. The result is empty when prepare
    // fails or there is no row.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QByteArray value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW) {
        value = QByteArray(
            static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

unsigned modeOf(const QString& path)
{
    struct stat info { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    // lstat reads a link's own mode, not its target's. The mask keeps the permission bits along
    // with setuid, setgid and sticky.
    return info.st_mode & 07777;
}

// Sets the umask for the life of a test, as a desktop session has it.
struct Umask {
    // umask returns the previous mask, which the destructor puts back.
    explicit Umask(mode_t mask)
        : old(::umask(mask))
    {
    }
    ~Umask() { ::umask(old); }
    mode_t old;
};

TEST(CopiesProbe, PruningNeverFollowsALinkAndRemovesOnlyRealCopies)
{
    enum class Kind { LinkToFolder, LinkToFile, ForeignFiles, RealCopy };
    struct Case {
        const char* name;
        Kind kind;
        bool removed;
    };
    // Named as the oldest copies, so that every backup beyond ten tries them first.
    const Case cases[] = {
        {"2000-01-01_000000", Kind::LinkToFolder, false},
        {"2000-01-01_000001", Kind::LinkToFile, false},
        {"2000-01-01_000002", Kind::ForeignFiles, false},
        {"2000-01-01_000003", Kind::RealCopy, true},
    };
    test::TempFolder dir, stick;
    demoSchool(dir.path());
    // A stick's folder of the five files, the link's target.
    const QString onStick = stick.file(QStringLiteral("kvapp"));
    ASSERT_EQ(kvadmin(dir.path(), {QStringLiteral("backup"), onStick}).code, 0);
    const probe::FolderBytes stickBefore = probe::folderBytes(onStick);
    // The stick folder must hold the five files, so that a deletion through a link would show in
    // its bytes.
    ASSERT_EQ(stickBefore.size(), 5u);

    const QString root = backups::folder(dir.path());
    ASSERT_TRUE(QDir().mkpath(root));
    for (const Case& c : cases) {
        const QString path = QDir(root).filePath(QLatin1String(c.name));
        switch (c.kind) {
        case Kind::LinkToFolder:
            // Each entry sits at the name of an oldest copy, so pruning reaches it before any real
            // one.
            ASSERT_TRUE(QFile::link(onStick, path));
            break;
        case Kind::LinkToFile:
            ASSERT_TRUE(QFile::link(QDir(onStick).filePath(QStringLiteral("KVSEGUIR.TPS")), path));
            break;
        case Kind::ForeignFiles:
        case Kind::RealCopy:
            // Both kinds start as a real copy; the foreign folder also gets a nota.txt, which no
            // copy holds.
            ASSERT_TRUE(copyDataFiles(dir.path(), path).ok);
            if (c.kind == Kind::ForeignFiles) {
                QFile note(QDir(path).filePath(QStringLiteral("nota.txt")));
                ASSERT_TRUE(note.open(QIODevice::WriteOnly));
            }
            break;
        }
    }
    // kCopiesKept new backups, added to the four planted entries, go over the limit, so pruning
    // looks at the planted names.
    for (int i = 0; i < backups::kCopiesKept; ++i) {
        const test::AdminOutcome backup = kvadmin(dir.path(), {QStringLiteral("backup")});
        ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFileInfo entry(QDir(root).filePath(QLatin1String(c.name)));
        // QFileInfo::exists follows links, so a link whose target is gone reads as missing;
        // isSymLink catches that, and "removed" means neither the entry nor a dangling link is
        // left.
        EXPECT_EQ(!entry.exists() && !entry.isSymLink(), c.removed);
    }
    // Identical bytes on the stick show that nothing was deleted through the links.
    EXPECT_EQ(probe::folderBytes(onStick), stickBefore);
    // The foreign folder keeps both its own note and its data files.
    EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath(QStringLiteral("2000-01-01_000002/nota.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(root).filePath(QStringLiteral("2000-01-01_000002/KVSEGUIR.TPS"))));
}

TEST(CopiesProbe, ACopyCutShortIsCleanedByTheNextUnlessItIsStillBeingMade)
{
    struct Case {
        const char* name;
        bool beingMade; // its maker holds the folder's lock
        bool removed;
    };
    // Both entries end in .partial; only the one whose folder is locked counts as still being
    // made.
    const Case cases[] = {
        {"2000-01-01_000000.partial", false, true},
        {"2000-01-01_000001.partial", true, false},
    };
    test::TempFolder dir;
    demoSchool(dir.path());
    const QString root = backups::folder(dir.path());
    std::vector<int> locks;
    for (const Case& c : cases) {
        const QString path = QDir(root).filePath(QLatin1String(c.name));
        ASSERT_TRUE(copyDataFiles(dir.path(), path).ok);
        test::execSql(QDir(path).filePath(QStringLiteral("KVSEGUIR.TPS")), "DELETE FROM KVSEGUIR");
        if (c.beingMade) {
            // An exclusive flock on the folder itself is held until the descriptors are closed
            // after the checks, just as a copy's maker would hold it.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    const test::AdminOutcome backup = kvadmin(dir.path(), {QStringLiteral("backup")});
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(QDir(root).filePath(QLatin1String(c.name))), !c.removed);
    }
    // The .partial entries are not listed as copies, so only the backup just made is counted.
    EXPECT_EQ(backups::list(dir.path()).size(), 1u);
    for (const int fd : locks) {
        ::close(fd);
    }
}

// Every path that writes records, with what it wrote: files and folders.
struct Written {
    // Files are checked against the file mode and folders against the folder mode, while `seen`
    // holds modes taken while a short-lived file still existed.
    QStringList files;
    QStringList folders;
    std::vector<std::pair<QString, unsigned>> seen; // modes of files that last only a while
};
struct WritingPath {
    const char* name;
    // Writes into the demo school `dir` (or beside it, in `work`) with
    // kvadmin's extra options `options`; returns what was written.
    std::function<Written(const QString& dir, const QString& work, const QStringList& options)> write;
};

QStringList filesIn(const QString& folder, const QStringList& names = kFiles)
{
    QStringList paths;
    for (const QString& name : names) {
        paths << QDir(folder).filePath(name);
    }
    return paths;
}

// The program's mode, as each program sets it at start from KVAPP.INI.
void modeFromIni(const QString& dir)
{
    // Without a setting in KVAPP.INI, the mode falls back to owner-only.
    permissions::setFileMode(permissions::fromIni(dir).value_or(permissions::kOwnerOnly));
}

QString newestCopy(const QString& dir)
{
    const auto copies = backups::list(dir);
    // The last entry of the list is taken as the newest copy; an empty list gives a null path.
    return copies.empty() ? QString() : copies.back().path;
}

void ranCommand(const QString& dir, const QStringList& options, const QStringList& args)
{
    const test::AdminOutcome outcome = kvadmin(dir, options + args);
    EXPECT_EQ(outcome.code, 0) << outcome.err.toStdString();
}

const WritingPath kWritingPaths[] = {
    {"live files made by kvadmin (demo)",
        [](const QString& dir, const QString& work, const QStringList& options) {
            // A second, empty school with the same KVAPP.INI, so that the demo creates every file
            // anew.
            const QString school = QDir(work).filePath(QStringLiteral("otra"));
            QDir().mkpath(school);
            QFile::copy(QDir(dir).filePath(QStringLiteral("KVAPP.INI")),
                QDir(school).filePath(QStringLiteral("KVAPP.INI")));
            ranCommand(school, options, {QStringLiteral("demo")});
            return Written {filesIn(school), {}, {}};
        }},
    {"live files made by the file manager (KVAPP)",
        [](const QString& dir, const QString& work, const QStringList& options) {
            // Returns nothing to check, so the --mode setting is skipped for this path.
            if (!options.isEmpty()) {
                return Written {}; // KVAPP has no options: KVAPP.INI only
            }
            const QString school = QDir(work).filePath(QStringLiteral("kvapp"));
            QDir().mkpath(school);
            QFile::copy(QDir(dir).filePath(QStringLiteral("KVAPP.INI")),
                QDir(school).filePath(QStringLiteral("KVAPP.INI")));
            modeFromIni(school);
            test::RecordedErrors recorded;
            Dictionary dict(recorded.errors, school);
            // Opening each file through the Dictionary creates it, using the mode modeFromIni has
            // just set.
            for (DataFile* file : dict.all()) {
                EXPECT_TRUE(file->access.open());
            }
            return Written {filesIn(school), {}, {}};
        }},
    {"journal of a live file being written",
        [](const QString& dir, const QString&, const QStringList&) {
            const QString live = QDir(dir).filePath(QStringLiteral("KVAPRENDE.TPS"));
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(live).constData(), &db);
            // The write transaction makes SQLite create the rollback journal. Its mode is read
            // while it exists, and the rollback then leaves the data as it was.
            sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM KVAPRENDE;", nullptr, nullptr, nullptr);
            const QString journal = live + QStringLiteral("-journal");
            Written written;
            written.seen.emplace_back(journal, modeOf(journal));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return written;
        }},
    {"daily copy (KVAPP)",
        [](const QString& dir, const QString&, const QStringList& options) {
            if (!options.isEmpty()) {
                return Written {};
            }
            modeFromIni(dir);
            const backups::DailyCopy copy = backups::makeDailyCopy(dir, QDateTime::currentDateTime());
            EXPECT_EQ(copy.outcome, backups::DailyCopy::Made) << copy.error.toStdString();
            // Both the copies folder and the copy's own folder are checked against the folder
            // mode.
            return Written {filesIn(copy.path), {backups::folder(dir), copy.path}, {}};
        }},
    {"copy before a synchronisation",
        [](const QString& dir, const QString&, const QStringList& options) {
            if (!options.isEmpty()) {
                return Written {};
            }
            modeFromIni(dir);
            test::RecordedErrors recorded;
            Dictionary dict(recorded.errors, dir);
            EXPECT_TRUE(dict.kvseguir.access.open());
            QString made;
            // keep writes the path of the copy it made into `made`.
            EXPECT_EQ(dict.storage().safetyCopy().keep(QDateTime::currentDateTime(), made), Status::Ok);
            return Written {filesIn(made), {made}, {}};
        }},
    {"kvadmin backup",
        [](const QString& dir, const QString&, const QStringList& options) {
            ranCommand(dir, options, {QStringLiteral("backup")});
            // Just after the backup, the newest copy is the one it made.
            return Written {filesIn(newestCopy(dir)), {newestCopy(dir)}, {}};
        }},
    {"kvadmin backup DEST",
        [](const QString& dir, const QString& work, const QStringList& options) {
            const QString dest = QDir(work).filePath(QStringLiteral("usb/kvapp"));
            ranCommand(dir, options, {QStringLiteral("backup"), dest});
            return Written {filesIn(dest), {dest}, {}};
        }},
    {"kvadmin restore: the files as they were, and a file it creates",
        [](const QString& dir, const QString& work, const QStringList& options) {
            const QString source = QDir(work).filePath(QStringLiteral("copia"));
            EXPECT_TRUE(copyDataFiles(dir, source).ok);
            // Removing KVLIBRETA.TPS makes restore create it in the live folder. The undo copy
            // then holds only the other four files.
            QFile::remove(QDir(dir).filePath(QStringLiteral("KVLIBRETA.TPS")));
            ranCommand(dir, options, {QStringLiteral("restore"), source});
            const QString undo = newestCopy(dir);
            QStringList kept = kFiles;
            kept.removeOne(QStringLiteral("KVLIBRETA.TPS"));
            return Written {
                filesIn(undo, kept) + QStringList {QDir(dir).filePath(QStringLiteral("KVLIBRETA.TPS"))},
                {undo}, {}};
        }},
    {"kvadmin copy --to DIR",
        [](const QString& dir, const QString& work, const QStringList& options) {
            // A nested target that does not exist yet, so copy has to create both folders.
            const QString target = QDir(work).filePath(QStringLiteral("escuela/datos"));
            ranCommand(dir, options,
                {QStringLiteral("copy"), QStringLiteral("--from"), dir, QStringLiteral("--to"), target});
            return Written {filesIn(target), {target}, {}};
        }},
};

TEST(CopiesProbe, EveryFileThatHoldsRecordsIsTheOwnersAloneUnlessTheSchoolSharesIt)
{
    struct Setting {
        const char* name;
        QByteArray ini; // KVAPP.INI of the data folder
        QStringList options; // kvadmin's
        unsigned file, folder;
    };
    // The folder mode is the file mode with execute added for whoever may read and write: 0600
    // gives 0700 and 0660 gives 0770. The --mode case has an empty KVAPP.INI, so only the option
    // sets the mode.
    const Setting settings[] = {
        {"default", "[Main]\r\nMaximize=No\r\n", {}, 0600, 0700},
        {"[Datos] Permisos=0660", "[Datos]\r\nPermisos=0660\r\n", {}, 0660, 0770},
        {"--mode 0660", "", {QStringLiteral("--mode"), QStringLiteral("0660")}, 0660, 0770},
    };
    // Umask 022 would strip group write at creation, so a 0660 file shows that the program sets
    // the mode beyond what the umask allows.
    const Umask desktop(022);
    // The program's mode goes back to the default however the test ends.
    struct DefaultModeAfter {
        // setFileMode sets one mode for the whole process, and modeFromIni changes it, so it goes
        // back to owner-only for the tests that follow.
        ~DefaultModeAfter() { permissions::setFileMode(permissions::kOwnerOnly); }
    } const defaultModeAfter;
    for (const Setting& setting : settings) {
        for (const WritingPath& path : kWritingPaths) {
            SCOPED_TRACE(std::string(setting.name) + ": " + path.name);
            // Fresh folders for every setting and path, so that no file made by one case is seen
            // by another.
            test::TempFolder dir, work;
            QFile ini(dir.file(QStringLiteral("KVAPP.INI")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(setting.ini);
            ini.close();
            // The demo runs with the setting's options, so the school itself is made under that
            // mode.
            const test::AdminOutcome demo
                = kvadmin(dir.path(), setting.options + QStringList {QStringLiteral("demo")});
            ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
            const Written written = path.write(dir.path(), work.path(), setting.options);
            for (const QString& file : written.files) {
                EXPECT_EQ(modeOf(file), setting.file) << file.toStdString();
            }
            for (const auto& [file, mode] : written.seen) {
                EXPECT_EQ(mode, setting.file) << file.toStdString();
            }
            for (const QString& folder : written.folders) {
                EXPECT_EQ(modeOf(folder), setting.folder) << folder.toStdString();
            }
        }
    }
}

// A copy's KVSEGUIR.TPS with 8 bytes of one key's sort value flipped, in a
// row in the middle of the key: the pages stay well formed (quick_check
// passes) while the key is out of order (integrity_check fails).
void flipBytesInTheMiddleOfAKey(const QString& copy)
{
    const QString path = QDir(copy).filePath(QStringLiteral("KVSEGUIR.TPS"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Each key table is tried in turn until one row of it can be found exactly once in the file.
    for (const KeyDef& key : kvseguirFile().keys) {
        const std::string table = schema::keyTable(kvseguirFile(), key);
        const int rows = queryValue(path, "SELECT count(*) FROM " + table).toInt();
        // A key row (its sort value, then its position as SQLite stores a
        // small whole number) found once in the file: in a leaf page, not
        // repeated in an interior one.
        for (int row = rows / 2; row < rows; ++row) {
            const std::string at
                = " FROM " + table + " ORDER BY sort, pos LIMIT 1 OFFSET " + std::to_string(row);
            const QByteArray sort = queryValue(path, "SELECT sort" + at);
            const int pos = queryValue(path, "SELECT pos" + at).toInt();
            // The cell is the sort bytes followed by the position: one byte up to 127, otherwise
            // high then low byte. For example, pos 100 gives 0x64 and pos 300 gives 0x01 0x2C.
            QByteArray cell = sort;
            if (pos > 127) {
                cell.append(static_cast<char>(pos >> 8));
            }
            cell.append(static_cast<char>(pos & 0xff));
            const qsizetype found = bytes.indexOf(cell);
            // A row is skipped when its sort value is shorter than the 8 bytes to flip, when it is
            // not found, or when it is found twice.
            if (sort.size() < 8 || found < 0 || bytes.indexOf(cell, found + 1) >= 0) {
                continue;
            }
            // The 8 bytes starting at the first byte of the sort value are inverted.
            for (qsizetype i = found; i < found + 8; ++i) {
                bytes[i] = static_cast<char>(~bytes[i]);
            }
            // The whole file is written back over itself from the start.
            ASSERT_TRUE(file.seek(0));
            ASSERT_EQ(file.write(bytes), bytes.size());
            file.close();
            // Otherwise the fixture does not show the fault.
            ASSERT_EQ(queryValue(path, "PRAGMA quick_check"), "ok") << table;
            ASSERT_NE(queryValue(path, "PRAGMA integrity_check"), "ok") << table;
            return;
        }
    }
    // Reached only when no row of any key table gave a single match.
    FAIL() << "no key row found once in the file";
}

TEST(CopiesProbe, RestoreRefusesADamagedCopyAndLeavesTheFilesAlone)
{
    struct Case {
        const char* name;
        std::function<void(const QString& copy)> damage;
    };
    const Case cases[] = {
        {"8 bytes flipped in a key's page", flipBytesInTheMiddleOfAKey},
        {"a key without the row of a record",
            [](const QString& copy) {
                // keys[1] is the second key. Deleting its row for the record with the largest
                // position leaves that record without a key row.
                const std::string table = schema::keyTable(kvseguirFile(), kvseguirFile().keys[1]);
                test::execSql(QDir(copy).filePath(QStringLiteral("KVSEGUIR.TPS")),
                    "DELETE FROM " + table + " WHERE pos = (SELECT max(pos) FROM KVSEGUIR)");
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir, work;
        demoSchool(dir.path());
        const QString copy = work.file(QStringLiteral("copia"));
        ASSERT_EQ(kvadmin(dir.path(), {QStringLiteral("backup"), copy}).code, 0);
        c.damage(copy);
        // The live tracking file is emptied, so a restore that went through would change its
        // bytes; the picture is taken after this step.
        test::execSql(dir.file(QStringLiteral("KVSEGUIR.TPS")), "DELETE FROM KVSEGUIR");
        const probe::FolderBytes before = probe::folderBytes(dir.path());

        const test::AdminOutcome restore = kvadmin(dir.path(), {QStringLiteral("restore"), copy});
        // The restore must fail, and its error must name KVSEGUIR.TPS as damaged.
        EXPECT_NE(restore.code, 0);
        EXPECT_TRUE(restore.err.contains(QLatin1String("KVSEGUIR.TPS"))) << restore.err.toStdString();
        EXPECT_TRUE(restore.err.contains(QLatin1String("damaged"))) << restore.err.toStdString();
        // Identical bytes and no undo copy show that restore refused before replacing or copying
        // anything.
        EXPECT_EQ(probe::folderBytes(dir.path()), before);
        EXPECT_TRUE(backups::list(dir.path()).empty());
    }
}

} // namespace
} // namespace kv
