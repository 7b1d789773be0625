// kvadmin killed (SIGKILL) at many points of an import and of a
// synchronisation: afterwards every file passes SQLite's integrity check and
// holds either everything it held before or everything of the command, its
// history entries included.

#include "tests/probes/probe_school.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace kv {
namespace {

struct KilledCommand {
    const char* name;
    std::function<QStringList(const QString& inputs)> command;
    const char* file; // the file it changes
};

const KilledCommand kCommands[] = {
    {"import of 3000 numbered tracking rows",
        [](const QString& inputs) {
            QByteArray csv = "KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:CONTENIDO_PRIORIZADO,KVG:OBSPPI\n";
            for (int i = 0; i < 3000; ++i) {
                csv += QByteArray::number(7000 + i) + ",101,Importado " + QByteArray::number(i) + ","
                    + QByteArray(200, 'o') + "\n";
            }
            return QStringList {"import", "KVSEGUIR", probe::writeCsv(inputs, "g.csv", csv)};
        },
        "KVSEGUIR"},
    // Too many to hold their key rows in memory: they are made from the
    // records when the import ends, sorted by SQLite.
    {"import of 40000 tracking rows",
        [](const QString& inputs) {
            QByteArray csv
                = "KVG:NRO_REGISTRO,KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:ALUMNO,KVG:CONTENIDO_PRIORIZADO\n";
            for (int i = 0; i < 40000; ++i) {
                csv += QByteArray::number(100000 + i) + "," + QByteArray::number(7000 + i % 500) + ","
                    + QByteArray::number(101 + i % 7) + ",Alumno " + QByteArray::number(i % 500)
                    + ",Importado " + QByteArray::number(i) + "\n";
            }
            return QStringList {"import", "KVSEGUIR", probe::writeCsv(inputs, "big.csv", csv)};
        },
        "KVSEGUIR"},
    {"synchronisation",
        [](const QString&) {
            return QStringList {"sync", QString::number(probe::kSubject)};
        },
        "KVSEGUIR"},
};

TEST(KilledMidway, LeavesEveryFileWholeWithTheCountBeforeOrAfter)
{
    constexpr int kKills = 14;
    test::TempFolder work;
    const probe::Workplace place = probe::setUpWorkplace(work.path());
    const QString& school = place.school;
    const QString& inputs = place.inputs;
    const probe::FolderRecords& before = place.schoolRecords;
    const int entriesBefore = probe::historyEntries(school);

    std::mt19937 random(20261212); // fixed: the same kill points on every run
    int killed = 0, finished = 0;
    for (const KilledCommand& c : kCommands) {
        SCOPED_TRACE(c.name);
        const QStringList args = c.command(inputs);
        // The undisturbed run: its result, and how long it takes.
        const QString whole = work.file(QStringLiteral("whole"));
        probe::copyFolder(school, whole);
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(probe::waitFor(probe::startKvadmin(whole, args)), 0);
        const qint64 runMs = timer.elapsed();
        const probe::FolderRecords after = probe::readBack(whole);
        ASSERT_NE(probe::rowCount(after, c.file), probe::rowCount(before, c.file));
        const int entriesAfter = probe::historyEntries(whole);
        ASSERT_GT(entriesAfter, entriesBefore);
        QDir(whole).removeRecursively();

        // Kill points spread over the run, the start-up included.
        std::uniform_int_distribution<qint64> delayUs(0, runMs * 1000);
        for (int k = 0; k < kKills; ++k) {
            const QString dir = work.file(QStringLiteral("kill-%1").arg(k));
            probe::copyFolder(school, dir);
            const qint64 delay = delayUs(random);
            SCOPED_TRACE(QStringLiteral("killed after %1 µs").arg(delay).toStdString());
            const pid_t child = probe::startKvadmin(dir, args);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            ::kill(child, SIGKILL);
            const int status = probe::waitFor(child);
            (status == 128 + SIGKILL ? killed : finished) += 1;

            EXPECT_EQ(probe::integrity(dir), QStringLiteral("ok"));
            const probe::FolderRecords now = probe::readBack(dir);
            const int rows = probe::rowCount(now, c.file);
            EXPECT_TRUE(rows == probe::rowCount(before, c.file) || rows == probe::rowCount(after, c.file))
                << rows;
            EXPECT_TRUE(now == before || now == after) << "a file holds part of the command's changes";
            EXPECT_EQ(probe::historyEntries(dir), now == before ? entriesBefore : entriesAfter)
                << "the history does not match the records";
            QDir(dir).removeRecursively();
        }
    }
    std::printf("[ figures  ] %d runs killed midway, %d finished before the kill, %d failed checks\n", killed,
        finished, ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count());
}

} // namespace
} // namespace kv
