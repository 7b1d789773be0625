// A kvadmin command that only reads leaves the files as they are: a file
// whose keys need a rebuild is refused, not rebuilt, and a missing file is
// not created. Opening to write still puts such a file in order.

#include "data/files/all_files.h"
#include "data/sqlite/table_schema.h"
#include "tests/support/admin_runner.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kv {
namespace {

// What a write would change: the bytes, the size and the time of the file.
struct FileState {
    QByteArray hash;
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), f.size(),
        QFileInfo(path).lastModified()};
}

// A file with our table and columns and one student, as another program
// would leave it: no key tables, no mark, layout number 0 (SQLite's own).
void makeByHand(const QString& path)
{
    const FileDef& def = *fileByLabel("KVALUAP");
    std::string sql = "PRAGMA application_id=0; PRAGMA user_version=0;";
    for (const KeyDef& key : def.keys) {
        sql += " DROP TABLE IF EXISTS " + schema::keyTable(def, key) + ";";
    }
    ASSERT_EQ(test::execSql(path, sql), 0);
}

QString studentsFile(const test::TempFolder& dir)
{
    const FileDef& def = *fileByLabel("KVALUAP");
    return dir.file(QString::fromLatin1(def.fileName.data(), qsizetype(def.fileName.size())));
}

// Imports the students of `csv` into the folder's KVALUAP.
void importStudents(const test::TempFolder& dir, const QByteArray& csv)
{
    QFile file(dir.file("in.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("KVA:LEGAJO,KVA:APELLIDO_NOMBRE\r\n" + csv);
    file.close();
    const test::AdminOutcome o = test::runAdmin(dir.path(), {"import", "KVALUAP", file.fileName()});
    ASSERT_EQ(o.code, 0) << qPrintable(o.err);
}

TEST(AdminReads, AReadChangesNoFileAndRefusesOneWhoseKeysNeedARebuild)
{
    struct Case {
        const char* what;
        bool byHand; // keys to rebuild; otherwise a current file
        QStringList args;
        int code;
        const char* said; // on the error stream
    };
    const Case cases[] = {
        {"export of a file made by hand", true, {"export", "KVALUAP"}, 1,
            "KVAluAP.TPS could not be opened.  Error: the keys of KVAluAP.TPS need a rebuild"},
        {"export by a key of a file made by hand", true, {"export", "KVALUAP", "--key", "CLAVE_ALFA"}, 1,
            "the keys of KVAluAP.TPS need a rebuild"},
        {"export of a current file", false, {"export", "KVALUAP"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder dir;
        importStudents(dir, "4,Perez Ana\r\n");
        const QString file = studentsFile(dir);
        if (c.byHand) {
            makeByHand(file);
        }
        // An hour back, so that any write shows in the time.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        f.close();
        const FileState before = stateOf(file);

        const test::AdminOutcome o = test::runAdmin(dir.path(), c.args);
        EXPECT_EQ(o.code, c.code) << qPrintable(o.err);
        EXPECT_TRUE(o.err.contains(QLatin1String(c.said))) << qPrintable(o.err);
        if (c.code == 0) {
            EXPECT_TRUE(o.out.contains("Perez Ana")) << o.out.constData();
        }
        EXPECT_TRUE(stateOf(file) == before);
        EXPECT_FALSE(QFile::exists(file + "-journal"));
    }
}

TEST(AdminReads, AReadOfMissingFilesCreatesNothing)
{
    struct Case {
        QStringList args;
        int code;
        const char* said;
    };
    const Case cases[] = {
        {{"export", "KVSEGUIR"}, 0, ""},
        {{"print", "contents", "7", "out.pdf"}, 1, "there is no subject 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        test::TempFolder dir;
        QStringList args = c.args;
        if (args.size() == 4) {
            args[3] = dir.file(args[3]);
        }
        const test::AdminOutcome o = test::runAdmin(dir.path(), args);
        EXPECT_EQ(o.code, c.code) << qPrintable(o.err);
        EXPECT_TRUE(o.err.contains(QLatin1String(c.said))) << qPrintable(o.err);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {});
    }
}

TEST(AdminReads, AWriteStillTakesOverAFileMadeByHand)
{
    test::TempFolder dir;
    importStudents(dir, "4,Perez Ana\r\n");
    makeByHand(studentsFile(dir));
    // The import opens to write: the keys are rebuilt and the row added.
    importStudents(dir, "5,Gomez Luis\r\n");

    const test::AdminOutcome o = test::runAdmin(dir.path(), {"export", "KVALUAP", "--key", "CLAVE_ALFA"});
    EXPECT_EQ(o.code, 0) << qPrintable(o.err);
    EXPECT_LT(o.out.indexOf("Gomez Luis"), o.out.indexOf("Perez Ana"));
    EXPECT_GT(o.out.indexOf("Gomez Luis"), 0);
}

} // namespace
} // namespace kv
