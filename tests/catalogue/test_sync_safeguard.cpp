// The copy the synchronisation makes before it deletes tracking rows that
// hold marks: made only then, holding those rows, and no row deleted without it.

#include "catalogue/sync/content_sync.h"
#include "data/backup/backup_folder.h"
#include "data/files/kvseguir.h"
#include "tests/catalogue/catalogue_files.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kv {
namespace {

using test::CatalogueFiles;

// The subject code used for the catalogue entry, the students' rows and every sync call below.
constexpr std::int32_t kSubject = 7;
const QString kOld = QStringLiteral("Fracciones");
// Changing the entry from kOld to kNew leaves the three rows made for kOld without a matching
// entry, so the next sync must delete three rows and create three.
const QString kNew = QStringLiteral("Fracciones equivalentes");
const QString kLearning = QStringLiteral("Compara y ordena fracciones.");

// Three students with a blank row each for one entry, whose wording then changes.
void threeRowsThenNewWording(CatalogueFiles& f, bool markOne)
{
    f.subject(kSubject, 3);
    for (int i = 1; i <= 3; ++i) {
        // Students are numbered 101 to 103, each with its own blank row after the first sync.
        f.student(100 + i, QStringLiteral("ALUMNO %1").arg(i), 3);
    }
    f.entry({kSubject, kOld, kLearning});
    // The first sync makes one tracking row per student: three students, one entry, three rows.
    ASSERT_EQ(f.sync(kSubject).created, 3);
    if (markOne) {
        FileManager& seguir = f.dict.kvseguir.access;
        Record row(seguir.def());
        // Record order has to be set before nextInRecordOrder. The first record in that order
        // becomes the one row that holds marks: an X under PPI and a memo.
        seguir.setRecordOrder();
        ASSERT_EQ(seguir.nextInRecordOrder(row), Status::Ok);
        row.setText(KVG::PPI, QStringLiteral("X"));
        ASSERT_TRUE(row.setMemo(KVG::OBSPPI, QStringLiteral("Trabaja con apoyo.")));
        ASSERT_EQ(seguir.update(row), Status::Ok);
    }
    f.changeEntryContent(kSubject, kOld, kNew);
}

TEST(SyncSafeguard, RowsWithMarksAreCopiedBeforeTheyAreDeleted)
{
    // synced is whether the sync should succeed. copied is whether exactly one backup copy should
    // exist afterwards.
    struct Case {
        const char* name;
        bool markOne;
        bool copyImpossible;
        bool synced;
        bool copied;
    };
    const Case cases[] = {
        {"blank rows go without a copy", false, false, true, false},
        {"a marked row is copied first", true, false, true, true},
        {"without the copy nothing is deleted", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        CatalogueFiles f(folder.path());
        threeRowsThenNewWording(f, c.markOne);
        if (c.copyImpossible) {
            // A plain file created at the path of the backups folder takes the place the copy
            // needs, so the copy cannot be made.
            QFile blocker(backups::folder(folder.path()));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        // Taken before the sync: the whole dictionary for the refused case, and the tracking rows
        // to compare with the copy.
        const std::vector<std::string> before = test::dumpAll(f.dict);
        const std::vector<std::string> rowsBefore = test::dump(f.dict.kvseguir.access);

        const SyncResult result = f.sync(kSubject);

        EXPECT_EQ(result.ok, c.synced) << result.error.toStdString();
        EXPECT_EQ(result.deleted, c.synced ? 3 : 0);
        EXPECT_EQ(result.created, c.synced ? 3 : 0);
        const std::vector<backups::Copy> copies = backups::list(folder.path());
        ASSERT_EQ(copies.size(), c.copied ? 1u : 0u);
        // copyBeforeDeleting is empty exactly when no copy was made.
        EXPECT_EQ(result.copyBeforeDeleting.isEmpty(), !c.copied);
        if (c.copied) {
            EXPECT_EQ(result.copyBeforeDeleting, copies.front().path);
            // The copy holds the rows of the old wording, the marked one with its marks.
            CatalogueFiles copy(copies.front().path);
            EXPECT_EQ(test::dump(copy.dict.kvseguir.access), rowsBefore);
        }
        if (!c.synced) {
            EXPECT_TRUE(result.error.contains(QLatin1String("copy"))) << result.error.toStdString();
            // A refused sync must leave every file as it was, not only the tracking rows.
            EXPECT_EQ(test::dumpAll(f.dict), before);
        }
    }
}

} // namespace
} // namespace kv
