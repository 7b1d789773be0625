// Which files the file layer takes as its own, what it says when it cannot
// create or open one, and how long it waits for another program's lock.

#include "data/access/dictionary.h"
#include "data/files/kvaluap.h"
#include "data/sqlite/table_schema.h"
#include "tests/support/full_disk.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kv {
namespace {

std::int64_t pragmaValue(const QString& path, const char* pragma)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + pragma).c_str(), -1, &stmt, nullptr);
    const std::int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

using test::execSql;

// Adds a student with the given number and one more field, as another
// station would have typed it.
void addStudent(FileManager& alumnos, int legajo, int field, const QVariant& value)
{
    Record a(alumnos.def());
    a.setInteger(KVA::LEGAJO, legajo);
    if (value.typeId() == QMetaType::QString)
        ASSERT_TRUE(a.setText(field, value.toString()));
    else
        a.setInteger(field, value.toInt());
    ASSERT_EQ(alumnos.insert(a), Status::Ok);
}

TEST(FileOwnership, UnmarkedFilesOfOurLayoutAreOursOnlyWithOurNumberOrARebuildRequest)
{
    struct Case {
        const char* what;
        bool rebuildRequested; // user_version 0 instead of our layout number
        std::vector<QString> titles;
    };
    const Case cases[] = {
        {"made before files were marked", false, {}},
        {"rows written by another program, rebuild requested", true, {QStringLiteral("Invalid Key")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder dir;
        test::RecordedErrors rec;
        Dictionary dict(rec.errors, dir.path());
        FileManager& alumnos = dict.kvaluap.access;
        Record student(alumnos.def());
        student.setInteger(KVA::LEGAJO, 4);
        ASSERT_EQ(alumnos.insert(student), Status::Ok);
        alumnos.close();
        const int ours = schema::layoutVersion(alumnos.def());
        execSql(alumnos.path(),
            "PRAGMA application_id=0; PRAGMA user_version=" + std::to_string(c.rebuildRequested ? 0 : ours));

        EXPECT_EQ(alumnos.recordCount(), 1);
        EXPECT_EQ(rec.presenter.titles(), c.titles);
        alumnos.close();
        EXPECT_EQ(pragmaValue(alumnos.path(), "application_id"), schema::kApplicationId); // marked now
        EXPECT_EQ(pragmaValue(alumnos.path(), "user_version"), ours);
    }
}

TEST(FileOwnership, KeysBuiltUnderAnotherSortValueVersionAreRebuilt)
{
    test::TempFolder dir;
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, dir.path());
    FileManager& alumnos = dict.kvaluap.access;
    addStudent(alumnos, 2, KVA::APELLIDO_NOMBRE, QStringLiteral("Bravo"));
    addStudent(alumnos, 1, KVA::APELLIDO_NOMBRE, QStringLiteral("alfa"));
    alumnos.close();
    // Sort values of an older collation: whatever they hold, they are not ours.
    execSql(alumnos.path(),
        "UPDATE KVALUAP_CLAVE_ALFA SET sort = randomblob(8); PRAGMA user_version="
            + std::to_string(schema::layoutVersion(alumnos.def(), QByteArrayLiteral("older collation"))));

    Record a(alumnos.def());
    a.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("BRAVO"));
    ASSERT_EQ(alumnos.fetch(KVA::CLAVE_ALFA, a, a), Status::Ok);
    EXPECT_EQ(a.integer(KVA::LEGAJO), 2);
    EXPECT_EQ(rec.presenter.titles(), (std::vector<QString> {QStringLiteral("Invalid Key")}));
    alumnos.close();
    EXPECT_EQ(pragmaValue(alumnos.path(), "user_version"), schema::layoutVersion(alumnos.def()));
}

// Two records that another program gave the same value of a unique key
// cannot both have their keys built: the message names the key and both
// records, and the file is left as it was.
TEST(FileOwnership, AUniqueKeyThatCannotBeBuiltNamesTheKeyAndBothRecords)
{
    test::TempFolder dir;
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, dir.path());
    FileManager& alumnos = dict.kvaluap.access;
    addStudent(alumnos, 4, KVA::DNI, 30111222);
    addStudent(alumnos, 5, KVA::DNI, 30111333);
    alumnos.close();
    execSql(alumnos.path(), "UPDATE KVALUAP SET DNI = 30111222; PRAGMA user_version=0;");

    EXPECT_FALSE(alumnos.open());
    ASSERT_FALSE(rec.presenter.messages.empty());
    const QString said = rec.presenter.messages.back().statement;
    EXPECT_TRUE(said.contains(QStringLiteral("KVA:CLAVE_DNI"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("records 1 and 2"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("not an error"))) << said.toStdString();
    alumnos.close();
    EXPECT_EQ(pragmaValue(alumnos.path(), "user_version"), 0); // nothing rebuilt
}

TEST(FileOwnership, AFailedCreationNamesItsCause)
{
    test::TempFolder dir;
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, dir.path());
    {
        const test::FullDisk disk(0);
        EXPECT_FALSE(dict.kvseguir.access.open());
    }
    ASSERT_EQ(rec.presenter.titles(), (std::vector<QString> {QStringLiteral("File Creation Error")}));
    EXPECT_EQ(rec.presenter.messages[0].statement,
        QStringLiteral("Error: (database or disk is full) creating KVSEGUIR.TPS."));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()); // nothing left behind
}

TEST(FileOwnership, ALockIsWaitedForOnceThenReported)
{
    test::TempFolder dir;
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, dir.path());
    FileManager& alumnos = dict.kvaluap.access;
    ASSERT_TRUE(alumnos.open());
    alumnos.close();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(alumnos.path()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    constexpr std::chrono::milliseconds kWait(1000);
    alumnos.setLockWait(kWait);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(alumnos.open());
    const qint64 waited = timer.elapsed();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // One wait for the whole opening, not one for each statement it runs:
    // a second wait would take the total to twice the setting.
    EXPECT_GE(waited, kWait.count());
    EXPECT_LT(waited, kWait.count() * 2);
    ASSERT_EQ(rec.presenter.titles(), (std::vector<QString> {QStringLiteral("File Access Error")}));
    EXPECT_TRUE(rec.presenter.messages[0].statement.contains(QLatin1String("database is locked")));
    EXPECT_TRUE(alumnos.open()); // and once the lock is gone the file opens
}

} // namespace
} // namespace kv
