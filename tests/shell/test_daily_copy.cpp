// The daily copy at start-up: made quietly, and a failure is a notice that
// lets the program go on.

#include "data/backup/backup_folder.h"
#include "data/store/record_permissions.h"
#include "shell/app_state.h"
#include "shell/daily_copy.h"
#include "shell/startup.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kv {
namespace {

TEST(DailyCopyAtStart, IsMadeQuietlyAndAFailureIsOnlyANotice)
{
    for (const bool copiasIsAFile : {false, true}) {
        SCOPED_TRACE(copiasIsAFile ? "backups folder blocked" : "first start of the day");
        test::TempFolder folder;
        AppState app(folder.path());
        test::RecordingPresenter presenter;
        app.errors.setPresenter(&presenter);
        ASSERT_TRUE(app.dict.kvaluap.access.open()); // a data file to copy
        if (copiasIsAFile) {
            QFile blocker(backups::folder(folder.path()));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }

        makeDailyCopy(app, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        makeDailyCopy(app, QDateTime(QDate(2026, 3, 2), QTime(9, 0))); // a second start that day

        EXPECT_EQ(backups::list(folder.path()).size(), copiasIsAFile ? 0u : 1u);
        ASSERT_EQ(presenter.messages.size(), copiasIsAFile ? 2u : 0u);
        if (copiasIsAFile) {
            EXPECT_EQ(presenter.messages[0].title, QStringLiteral("Copy Not Made"));
            EXPECT_EQ(presenter.messages[0].kind, MsgKind::Notice);
        }
        app.errors.setPresenter(nullptr);
    }
}

// KVAPP takes the mode of what it writes from KVAPP.INI at start, before the
// daily copy: the copy, and the files it creates later, get it.
TEST(DailyCopyAtStart, FilesAndFoldersGetTheModeOfKvappIni)
{
    struct Case {
        const char* ini;
        unsigned file, folder;
    };
    const Case cases[] = {
        {"[Main]\r\nMaximize=No\r\n", 0600, 0700}, {"[Datos]\r\nPermisos=0660\r\n", 0660, 0770},
        {"[Datos]\r\nPermisos=0777\r\n", 0600, 0700}, // not a mode of files: owner only
    };
    const mode_t umaskBefore = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        test::TempFolder folder;
        QFile ini(folder.file(QStringLiteral("KVAPP.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.ini);
        ini.close();
        {
            test::RecordedErrors seed;
            Dictionary dict(seed.errors, folder.path());
            ASSERT_TRUE(dict.kvaluap.access.open()); // a data file to copy
        }
        AppState app(folder.path());
        startUp(app);
        ASSERT_TRUE(app.dict.kvseguir.access.open()); // a file KVAPP creates
        const auto copies = backups::list(folder.path());
        ASSERT_EQ(copies.size(), 1u);
        const auto mode = [](const QString& path) {
            struct stat info { };
            ::stat(QFile::encodeName(path).constData(), &info);
            return info.st_mode & 0777u;
        };
        EXPECT_EQ(mode(copies[0].path), c.folder);
        EXPECT_EQ(mode(copies[0].path + QStringLiteral("/KVAluAP.TPS")), c.file);
        EXPECT_EQ(mode(folder.file(QStringLiteral("KVSEGUIR.TPS"))), c.file);
    }
    ::umask(umaskBefore);
    permissions::setFileMode(permissions::kOwnerOnly);
}

} // namespace
} // namespace kv
