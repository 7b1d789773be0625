// Copies and restores of the five data files, and the backups folder: what
// a copy holds, that a refused or failed restore leaves every file as it
// was, and that only our own copies are ever removed.

#include "data/access/dictionary.h"
#include "data/backup/backup_folder.h"
#include "data/backup/data_copy.h"
#include "data/files/all_files.h"
#include "data/files/kvaluap.h"
#include "data/files/kvseguir.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kv {
namespace {

using test::RecordedErrors;
using test::TempFolder;

// The five files of a folder, created through the file managers, with
// `students` students and one tracking row.
void fillFolder(const QString& dir, int students)
{
    // The messages raised while the five files are opened and filled are collected here, so that
    // the last line can check that none were raised.
    RecordedErrors recorded;
    Dictionary dict(recorded.errors, dir);
    // All five files are opened before any insert, so they all exist even when students is zero.
    // An ASSERT failing here returns only from this helper, and the calling test goes on and fails
    // later on its counts.
    for (DataFile* file : dict.all()) {
        ASSERT_TRUE(file->access.open());
    }
    // Legajo numbers run from 1 to students: with 3 they are 1, 2 and 3, named "ALUMNO 1" to
    // "ALUMNO 3".
    for (int i = 1; i <= students; ++i) {
        Record student(dict.kvaluap.access.def());
        student.setInteger(KVA::LEGAJO, i);
        student.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("ALUMNO %1").arg(i));
        ASSERT_EQ(dict.kvaluap.access.insert(student), Status::Ok);
    }
    Record row(dict.kvseguir.access.def());
    // The tracking row is primed first and then only LOGRADO is set. This one row is what the
    // tests read back as countRecords(...)[4] == 1.
    ASSERT_EQ(dict.kvseguir.access.primeRecord(row), Status::Ok);
    row.setText(KVG::LOGRADO, QStringLiteral("X"));
    ASSERT_EQ(dict.kvseguir.access.insert(row), Status::Ok);
    EXPECT_TRUE(recorded.presenter.messages.empty());
}

// Every file of the folder opens as a data file of ours, without a message.
void expectOursAndSound(const QString& dir)
{
    // Unlike fillFolder, this uses EXPECT, so every file is still tried when one of them fails to
    // open.
    RecordedErrors recorded;
    Dictionary dict(recorded.errors, dir);
    for (DataFile* file : dict.all()) {
        EXPECT_TRUE(file->access.open());
    }
    EXPECT_TRUE(recorded.presenter.messages.empty());
}

// The row count of KVAluAP.TPS, the fourth entry that countRecords gives.
qint64 students(const QString& dir)
{
    return countRecords(dir)[3].records; // KVAluAP.TPS
}

// Maps the name of each plain file to the SHA-256 of its bytes, so comparing two maps shows any
// file added, removed or changed. QDir::Files skips subfolders, so a copy folder made inside the
// data folder does not count.
std::map<QString, QByteArray> hashes(const QString& dir)
{
    std::map<QString, QByteArray> out;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files)) {
        QFile f(info.filePath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out[info.fileName()] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

// A connection of another program.
struct OtherProgram {
    // Opens the file straight through SQLite, not through the program's own access layer. The
    // connection closes when the object is destroyed, and any transaction still open is then
    // rolled back.
    explicit OtherProgram(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~OtherProgram() { sqlite3_close(db); }
    void exec(const char* sql)
    {
        // sqlite3_exec runs several statements separated by semicolons. The ASSERT returns only
        // from exec, and SQLite's error text is printed with the failure.
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    sqlite3* db = nullptr;
};

// A copy of the folder in work/copy, after which every student is deleted.
QString copyThenLoseStudents(const TempFolder& data, const TempFolder& work)
{
    // The copy goes into a new "copy" folder under work, outside the data folder, so the deletion
    // below cannot reach it.
    const QString copy = work.file(QStringLiteral("copy"));
    EXPECT_TRUE(copyDataFiles(data.path(), copy).ok);
    // The DELETE commits at once, outside the program. After this the data folder has no students
    // while the copy keeps them all.
    OtherProgram later(data.file(QStringLiteral("KVAluAP.TPS")));
    later.exec("DELETE FROM KVALUAP");
    return copy;
}

TEST(DataCopy, ACopyHoldsTheCommittedStateOfEveryFileAndOpensAsOurs)
{
    TempFolder data;
    fillFolder(data.path(), 3);
    // Taken before the other connection starts, so the check at the end shows that the copy wrote
    // nothing into the data files.
    const auto before = hashes(data.path());
    // Another program is in the middle of adding a student: the copy holds
    // the file as it was committed.
    OtherProgram other(data.file(QStringLiteral("KVAluAP.TPS")));
    // BEGIN IMMEDIATE takes the write lock and leaves the insert uncommitted. A copy that picked
    // up the row would count 4 students, not 3.
    other.exec("BEGIN IMMEDIATE; INSERT INTO KVALUAP(pos, LEGAJO) VALUES (1000, 99)");

    // The destination lies inside the data folder. hashes skips subfolders, so the data folder
    // still compares equal.
    const QString dest = QDir(data.path()).filePath(QStringLiteral("copy"));
    const CopyResult result = copyDataFiles(data.path(), dest);
    other.exec("ROLLBACK");

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.files.size(), 5);
    EXPECT_EQ(students(dest), 3);
    EXPECT_EQ(countRecords(dest)[4].records, 1); // KVSEGUIR.TPS
    EXPECT_EQ(hashes(data.path()), before);
    expectOursAndSound(dest);
}

TEST(DataCopy, ARefusedCopyLeavesNothingBehind)
{
    // Each case builds a destination that copyDataFiles must refuse, together with a part of the
    // error text it must give.
    struct Case {
        const char* name;
        std::function<QString(const TempFolder& data, const TempFolder& other)> dest;
        const char* error;
    };
    const Case cases[] = {
        {"into the data folder itself", [](const TempFolder& d, const TempFolder&) { return d.path(); },
            "folder of the data files itself"},
        {"over a data file already there",
            [](const TempFolder&, const TempFolder& o) {
                // The file closes when the lambda returns, leaving an empty file named like a data
                // file in the other folder.
                QFile f(o.file(QStringLiteral("KVSEGUIR.TPS")));
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                return o.path();
            },
            "already holds a file KVSEGUIR.TPS"},
        {"where a plain file stands",
            [](const TempFolder&, const TempFolder& o) {
                // "notes" is a plain file, so the folder "notes/copy" cannot be made under it.
                QFile f(o.file(QStringLiteral("notes")));
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                return o.file(QStringLiteral("notes/copy"));
            },
            "cannot create the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case, so nothing left by one case reaches the next.
        TempFolder data, other;
        fillFolder(data.path(), 2);
        const auto dataBefore = hashes(data.path());
        const QString dest = c.dest(data, other);
        // Taken after c.dest has prepared the folder, so the empty file a case put there belongs
        // to the state that must be kept.
        const auto destBefore = hashes(other.path());
        const CopyResult result = copyDataFiles(data.path(), dest);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
        EXPECT_EQ(hashes(data.path()), dataBefore);
        EXPECT_EQ(hashes(other.path()), destBefore);
    }

    // A folder without data files is refused, and the refusal must not create the destination
    // folder.
    TempFolder empty, dest;
    const CopyResult nothing = copyDataFiles(empty.path(), dest.file(QStringLiteral("copy")));
    EXPECT_FALSE(nothing.ok);
    EXPECT_TRUE(nothing.error.contains(QLatin1String("there are no data files")));
    EXPECT_FALSE(QFileInfo::exists(dest.file(QStringLiteral("copy"))));
}

TEST(DataCopy, RestoreReplacesEveryFileAndKeepsTheFilesAsTheyWere)
{
    TempFolder data, work;
    fillFolder(data.path(), 3);
    const QString copy = copyThenLoseStudents(data, work);
    // Removed after the copy was made, so only the copy still holds it.
    QFile::remove(data.file(QStringLiteral("KVAPRENDE.TPS"))); // lost meanwhile: restored too

    const QString undo = work.file(QStringLiteral("undo"));
    // The files being replaced go to undo, which is how the test below sees the data folder as it
    // was before the restore.
    const CopyResult result = restoreDataFiles(copy, data.path(), undo);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.files.size(), 5);
    EXPECT_EQ(students(data.path()), 3);
    EXPECT_EQ(countRecords(data.path())[1].records, 0); // KVAPRENDE.TPS is back, empty as it was
    // The undo folder holds the state just before the restore, after the deletion: no students.
    EXPECT_EQ(students(undo), 0);
    EXPECT_EQ(countRecords(undo)[1].records, -1); // it was missing
    expectOursAndSound(data.path());
}

TEST(DataCopy, ARefusedRestoreChangesNoFile)
{
    // prepare spoils the copy, or does nothing, after copyThenLoseStudents has made it.
    struct Case {
        const char* name;
        std::function<void(const QString& copy, const QString& data)> prepare;
        const char* error;
    };
    const Case cases[] = {
        {"a file missing from the copy",
            [](const QString& copy, const QString&) { QFile::remove(copy + "/KVSEGUIR.TPS"); },
            "holds no KVSEGUIR.TPS"},
        {"a damaged file in the copy",
            [](const QString& copy, const QString&) {
                QFile f(copy + "/KVLIBRETA.TPS");
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                // Past the header, over the pages of the schema and the records.
                f.seek(200);
                // At least 3000 bytes of 'x' from offset 200. For an 8192-byte file this writes
                // max(3000, 7992) = 7992 bytes, up to its end.
                f.write(QByteArray(std::max<qint64>(3000, f.size() - 200), 'x'));
            },
            "KVLIBRETA.TPS"},
        {"a file of another program in the copy",
            [](const QString& copy, const QString&) {
                OtherProgram foreign(copy + "/KVAPRENDE.TPS");
                // The tables are left as they were, and only the application_id in the header
                // changes. That alone must be enough to refuse the file.
                foreign.exec("PRAGMA application_id=1234");
            },
            "not a data file of this program"},
        {"a data file being read by another program", [](const QString&, const QString&) {},
            "in use by another program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data, work;
        fillFolder(data.path(), 2);
        const QString copy = copyThenLoseStudents(data, work);
        c.prepare(copy, data.path());
        // Taken after the deletion, so the state that must survive has no students.
        const auto before = hashes(data.path());
        // Opened in every case, but it holds a transaction only in the last one.
        OtherProgram reader(data.file(QStringLiteral("KVSEGUIR.TPS")));
        if (std::string(c.error) == "in use by another program") {
            // BEGIN is deferred, and the SELECT takes a shared lock that lasts until reader is
            // destroyed at the end of the iteration.
            reader.exec("BEGIN; SELECT count(*) FROM KVSEGUIR");
        }

        const CopyResult result = restoreDataFiles(copy, data.path(), work.file(QStringLiteral("undo")));

        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
        EXPECT_EQ(hashes(data.path()), before);
        // A refused restore must not even begin filling the undo folder.
        EXPECT_FALSE(QFileInfo::exists(work.file(QStringLiteral("undo/KVAluAP.TPS"))));
    }
}

TEST(DataCopy, ARestoreThatFailsHalfWayPutsBackTheFilesItReplaced)
{
    TempFolder data, work;
    fillFolder(data.path(), 3);
    const QString copy = copyThenLoseStudents(data, work);
    // SQLite cannot copy into a file kept in WAL mode with another page
    // size: KVSEGUIR, the last file, fails after the other four were replaced.
    OtherProgram(copy + "/KVSEGUIR.TPS").exec("PRAGMA page_size=8192; VACUUM");
    // The WAL journal mode is kept in the file after the connection closes.
    OtherProgram(data.file(QStringLiteral("KVSEGUIR.TPS"))).exec("PRAGMA journal_mode=WAL");

    const CopyResult result = restoreDataFiles(copy, data.path(), work.file(QStringLiteral("undo")));

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QLatin1String("KVSEGUIR.TPS"))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QLatin1String("nothing was restored"))) << result.error.toStdString();
    // No students is the state before the restore, after the deletion: KVAluAP.TPS was put back
    // after its replacement. KVSEGUIR keeps its one row.
    EXPECT_EQ(students(data.path()), 0);
    EXPECT_EQ(countRecords(data.path())[4].records, 1);
}

TEST(Backups, TheLastTenCopiesAreKeptAndNothingElseIsRemoved)
{
    TempFolder data;
    fillFolder(data.path(), 1);
    const QString root = backups::folder(data.path());
    // Fotos does not look like a copy. The 2020 folder has a copy's name but holds a file of
    // someone else.
    ASSERT_TRUE(QDir().mkpath(root + "/Fotos"));
    ASSERT_TRUE(QDir().mkpath(root + "/2020-01-01_000000"));
    QFile note(root + "/2020-01-01_000000/nota.txt");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();

    // Twelve copies follow, one day apart, each named after the time it stands for.
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
    QStringList made;
    for (int i = 0; i < 12; ++i) {
        QString path;
        ASSERT_TRUE(backups::makeCopy(data.path(), start.addDays(i), &path).ok);
        made << QFileInfo(path).fileName();
    }
    // Two copies in the same second get two folders.
    ASSERT_TRUE(backups::makeCopy(data.path(), start.addDays(11)).ok);

    QStringList names;
    for (const backups::Copy& copy : backups::list(data.path())) {
        names << copy.name;
    }
    // Thirteen copies were made. names[1] == made[3] means made[3] to made[11] (9 folders) plus
    // the "-2" folder are kept, which is ten, plus the foreign 2020 folder.
    ASSERT_EQ(names.size(), backups::kCopiesKept + 1);
    EXPECT_EQ(names[0], QStringLiteral("2020-01-01_000000")); // a note was put there: not ours to remove
    // list runs oldest first: the 2020 folder is first and the "-2" copy last.
    EXPECT_EQ(names[1], made[3]);
    EXPECT_EQ(names.back(), made[11] + "-2");
    EXPECT_TRUE(QFileInfo::exists(root + "/Fotos"));
    EXPECT_TRUE(QFileInfo::exists(root + "/2020-01-01_000000/nota.txt"));
    EXPECT_EQ(students(root + "/" + names.back()), 1);
    // madeAt is the time given to makeCopy, not the moment the folder was written.
    EXPECT_EQ(backups::list(data.path()).back().madeAt, start.addDays(11));
}

TEST(Backups, TheDailyCopyIsMadeAtTheFirstStartOfADay)
{
    const QDateTime morning(QDate(2026, 3, 2), QTime(8, 0));
    // data fills the folder, earlier lists the copies made beforehand, and copiasIsAFile puts a
    // plain file where the backups folder belongs.
    struct Case {
        const char* name;
        bool data;
        QList<QDateTime> earlier;
        bool copiasIsAFile;
        backups::DailyCopy::Outcome expected;
    };
    const Case cases[] = {
        {"first start ever", true, {}, false, backups::DailyCopy::Made},
        {"copy made yesterday", true, {morning.addDays(-1)}, false, backups::DailyCopy::Made},
        {"copy made earlier today", true, {morning.addSecs(-3600)}, false, backups::DailyCopy::AlreadyMade},
        {"no data files", false, {}, false, backups::DailyCopy::NothingToCopy},
        {"backups folder cannot be made", true, {}, true, backups::DailyCopy::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data;
        if (c.data) {
            fillFolder(data.path(), 1);
        }
        for (const QDateTime& when : c.earlier) {
            ASSERT_TRUE(backups::makeCopy(data.path(), when).ok);
        }
        if (c.copiasIsAFile) {
            // With a file at the backups folder's path, the folder cannot be created, so the copy
            // fails.
            QFile f(backups::folder(data.path()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const backups::DailyCopy daily = backups::makeDailyCopy(data.path(), morning);
        EXPECT_EQ(daily.outcome, c.expected) << daily.error.toStdString();
        // Earlier copies plus one only when Made. For example, "copy made yesterday" expects 1 + 1
        // = 2, and "copy made earlier today" expects 1 + 0 = 1.
        const auto expectedCopies = c.earlier.size() + (c.expected == backups::DailyCopy::Made ? 1 : 0);
        EXPECT_EQ(backups::list(data.path()).size(), std::size_t(expectedCopies));
        // Error text is set exactly when the outcome is Failed. AlreadyMade and NothingToCopy
        // carry none.
        EXPECT_EQ(daily.error.isEmpty(), c.expected != backups::DailyCopy::Failed);
    }
}

} // namespace
} // namespace kv
