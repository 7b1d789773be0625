// kvadmin backup, backups and restore on the demo school: last week's marks
// got back from a copy, and the refusals that leave the files alone.

#include "data/backup/backup_folder.h"
#include "tests/support/admin_runner.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

test::AdminOutcome kvadmin(const test::TempFolder& dir, const QStringList& args)
{
    return test::runAdmin(dir.path(), args);
}

// The marks as the export of KVSEGUIR prints them, compared whole before and after.
QString marks(const test::TempFolder& dir)
{
    return kvadmin(dir, {QStringLiteral("export"), QStringLiteral("KVSEGUIR")}).outText();
}

TEST(AdminBackup, ACopyIsListedAndRestoredByName)
{
    test::TempFolder dir;
    ASSERT_EQ(kvadmin(dir, {QStringLiteral("demo")}).code, 0);
    const QString before = marks(dir);

    const test::AdminOutcome backup = kvadmin(dir, {QStringLiteral("backup")});
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    // The backup's output names the files it copied.
    EXPECT_TRUE(backup.outText().contains(QLatin1String("KVSEGUIR.TPS"))) << backup.outText().toStdString();
    const std::vector<backups::Copy> copies = backups::list(dir.path());
    ASSERT_EQ(copies.size(), 1u);

    const test::AdminOutcome listed = kvadmin(dir, {QStringLiteral("backups")});
    EXPECT_EQ(listed.code, 0);
    EXPECT_TRUE(listed.outText().contains(copies.front().name)) << listed.outText().toStdString();
    // The listing gives each copy's name and its files, checked here by the exact text for the
    // demo's students file.
    EXPECT_TRUE(listed.outText().contains(QLatin1String("KVAluAP.TPS 85"))) << listed.outText().toStdString();

    // The marks are lost: every tracking row of the school deleted.
    test::execSql(dir.file(QStringLiteral("KVSEGUIR.TPS")), "DELETE FROM KVSEGUIR");
    ASSERT_NE(marks(dir), before);

    // restore takes the copy's name as the listing gives it.
    const test::AdminOutcome restored = kvadmin(dir, {QStringLiteral("restore"), copies.front().name});
    ASSERT_EQ(restored.code, 0) << restored.err.toStdString();
    EXPECT_EQ(marks(dir), before);
    // The files as they were before the restore are a copy of their own.
    ASSERT_EQ(backups::list(dir.path()).size(), 2u);
    EXPECT_TRUE(restored.outText().contains(backups::list(dir.path()).back().name));
}

TEST(AdminBackup, RefusalsNameTheProblemAndChangeNothing)
{
    struct Case {
        QStringList args;
        int code;
        const char* error;
    };
    // Exit code 2 for arguments wrong as given, and 1 for a request refused after looking at the
    // folders.
    const Case cases[] = {
        {{QStringLiteral("restore"), QStringLiteral("no-such-copy")}, 2, "no such folder"},
        {{QStringLiteral("restore")}, 2, "restore needs the folder"},
        {{QStringLiteral("backup"), QStringLiteral(".")}, 1, "folder of the data files itself"},
        {{QStringLiteral("backup"), QStringLiteral("a"), QStringLiteral("b")}, 2, "at most one folder"},
        {{QStringLiteral("restore"), QStringLiteral("Copias/empty")}, 1, "holds no KVLIBRETA.TPS"},
    };
    test::TempFolder dir;
    ASSERT_EQ(kvadmin(dir, {QStringLiteral("demo")}).code, 0);
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("Copias/empty"))));
    const QString before = marks(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args = c.args;
        // "." becomes the data folder itself, and names under Copias/ become paths inside the test
        // folder, so the refusals meet real folders.
        if (args.size() == 2 && args[1] == QLatin1String(".")) {
            args[1] = dir.path();
        } else if (args.size() == 2 && args[1].startsWith(QLatin1String("Copias/"))) {
            args[1] = dir.file(args[1]);
        }
        const test::AdminOutcome outcome = kvadmin(dir, args);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_TRUE(outcome.err.contains(QLatin1String(c.error))) << outcome.err.toStdString();
    }
    // None of the refusals changed the marks or made a copy. The empty folder under Copias is not
    // listed as one.
    EXPECT_EQ(marks(dir), before);
    EXPECT_TRUE(backups::list(dir.path()).empty());
    EXPECT_TRUE(kvadmin(dir, {QStringLiteral("backups")}).outText().contains(QLatin1String("no copies")));
}

} // namespace
