// The daily copy at start-up: made quietly, and a failure is a notice that
// lets the program go on.

#include "data/backup_folder.h"
#include "shell/app_state.h"
#include "shell/daily_copy.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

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

} // namespace
} // namespace kv
