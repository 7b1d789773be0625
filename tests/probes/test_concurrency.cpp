// Two kvadmin processes at once on the same folder, many rounds: creating
// the same missing file, importing into it, synchronising. Nothing is lost,
// nothing is duplicated, nothing of the winner is deleted.

#include "tests/probes/probe_school.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace kv {
namespace {

QByteArrayList sortedRows(const QByteArray& csv)
{
    QByteArrayList rows = csv.split('\n');
    rows.removeFirst(); // header
    rows.removeAll(QByteArray());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QByteArray students(int first, int count)
{
    QByteArray csv = "KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:DNI\n";
    for (int i = first; i < first + count; ++i) {
        csv += QByteArray::number(i) + ",Alumno " + QByteArray::number(i) + ","
            + QByteArray::number(30000000 + i) + "\n";
    }
    return csv;
}

QByteArray trackingRows(int legajo, int count)
{
    QByteArray csv = "KVG:NRO_LEGAJO,KVG:COD_MATERIA\n";
    for (int i = 0; i < count; ++i) {
        csv += QByteArray::number(legajo) + ",101\n";
    }
    return csv;
}

QByteArray catalogueEntries(int round)
{
    return "KVAP:COD_MATERIA,KVAP:CONTENIDO_PRIORIZADO,KVAP:APRENDIZAJE_TRABAJO\n101,Ronda "
        + QByteArray::number(round) + ",Aprende algo\n";
}

// The tracking rows as (student, subject, content, learning): each at most once.
bool noTrackingRowTwice(const QString& dir)
{
    const QByteArray csv = probe::readBack(dir).at("KVSEGUIR");
    std::set<QByteArray> seen;
    for (const QByteArray& row : sortedRows(csv)) {
        const QByteArrayList cells = row.split(',');
        // registro, legajo, materia, orden, alumno, materias, contenido, ... ; the learning is the last memo
        const QByteArray identity
            = cells.value(1) + '|' + cells.value(2) + '|' + cells.value(6) + '|' + cells.last();
        if (!seen.insert(identity).second) {
            return false;
        }
    }
    return true;
}

struct Race {
    const char* name;
    bool inSchool;
    // The two commands of round r, with their inputs written into `inputs`.
    std::function<std::pair<QStringList, QStringList>(const QString& inputs, int round)> commands;
    // Checks the folder after both have ended with these exit statuses.
    std::function<void(const QString& dir, int a, int b, const probe::FolderRecords& school)> check;
};

const Race kRaces[] = {
    {"both create the missing student file and import", false,
        [](const QString& inputs, int) {
            return std::pair {
                QStringList {"import", "KVALUAP", probe::writeCsv(inputs, "a.csv", students(1, 20))},
                QStringList {"import", "KVALUAP", probe::writeCsv(inputs, "b.csv", students(21, 20))}};
        },
        [](const QString& dir, int a, int b, const probe::FolderRecords&) {
            EXPECT_EQ(a, 0);
            EXPECT_EQ(b, 0);
            QByteArrayList all = sortedRows(probe::readBack(dir).at("KVALUAP"));
            EXPECT_EQ(all.size(), 40) << "rows lost or duplicated";
        }},
    {"both create the missing tracking file and import numbered rows", false,
        [](const QString& inputs, int) {
            return std::pair {
                QStringList {"import", "KVSEGUIR", probe::writeCsv(inputs, "a.csv", trackingRows(1, 25))},
                QStringList {"import", "KVSEGUIR", probe::writeCsv(inputs, "b.csv", trackingRows(2, 25))}};
        },
        [](const QString& dir, int a, int b, const probe::FolderRecords&) {
            EXPECT_EQ(a, 0);
            EXPECT_EQ(b, 0);
            const QByteArrayList rows = sortedRows(probe::readBack(dir).at("KVSEGUIR"));
            std::set<int> numbers;
            int perStudent[3] = {0, 0, 0};
            for (const QByteArray& row : rows) {
                const QByteArrayList cells = row.split(',');
                numbers.insert(cells[0].toInt());
                perStudent[std::clamp(cells[1].toInt(), 0, 2)] += 1;
            }
            EXPECT_EQ(rows.size(), 50);
            EXPECT_EQ(numbers.size(), 50u) << "a number given twice";
            EXPECT_EQ(perStudent[1], 25);
            EXPECT_EQ(perStudent[2], 25);
        }},
    {"both synchronise the same subject", true,
        [](const QString&, int) {
            const QStringList sync {"sync", QString::number(probe::kSubject)};
            return std::pair {sync, sync};
        },
        [](const QString& dir, int a, int b, const probe::FolderRecords&) {
            EXPECT_EQ(a, 0);
            EXPECT_EQ(b, 0);
            EXPECT_TRUE(noTrackingRowTwice(dir));
        }},
    {"one adds a catalogue entry while the other synchronises", true,
        [](const QString& inputs, int round) {
            return std::pair {QStringList {"import", "KVAPRENDE",
                                  probe::writeCsv(inputs, "e.csv", catalogueEntries(round))},
                QStringList {"sync", QString::number(probe::kSubject)}};
        },
        [](const QString& dir, int a, int b, const probe::FolderRecords& school) {
            EXPECT_EQ(a, 0);
            EXPECT_EQ(b, 0);
            const probe::FolderRecords now = probe::readBack(dir);
            EXPECT_EQ(probe::rowCount(now, "KVAPRENDE"), probe::rowCount(school, "KVAPRENDE") + 1);
            EXPECT_TRUE(noTrackingRowTwice(dir));
        }},
};

TEST(TwoAtOnce, NothingLostNothingDuplicated)
{
    constexpr int kRounds = 12;
    test::TempFolder work;
    const probe::Workplace place = probe::setUpWorkplace(work.path());
    const QString& school = place.school;
    const QString& inputs = place.inputs;
    const probe::FolderRecords& schoolRecords = place.schoolRecords;

    const auto failures = [] {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    int rounds = 0, spoilt = 0;
    for (const Race& race : kRaces) {
        SCOPED_TRACE(race.name);
        for (int round = 0; round < kRounds; ++round, ++rounds) {
            SCOPED_TRACE(round);
            const int failuresBefore = failures();
            const QString dir = work.file(QStringLiteral("round"));
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
            if (race.inSchool) {
                probe::copyFolder(school, dir);
            }
            const auto [first, second] = race.commands(inputs, round);
            const pid_t a = probe::startKvadmin(dir, first);
            const pid_t b = probe::startKvadmin(dir, second);
            const int statusA = probe::waitFor(a);
            const int statusB = probe::waitFor(b);
            EXPECT_EQ(probe::integrity(dir), QStringLiteral("ok"));
            race.check(dir, statusA, statusB, schoolRecords);
            const QStringList leftovers
                = QDir(dir).entryList({QStringLiteral(".*new*")}, QDir::Files | QDir::Hidden);
            EXPECT_TRUE(leftovers.isEmpty()) << qPrintable(leftovers.join(' '));
            spoilt += failures() > failuresBefore;
        }
    }
    std::printf(
        "[ figures  ] %d concurrent rounds of two processes, %d with something lost, duplicated or left "
        "behind\n",
        rounds, spoilt);
}

} // namespace
} // namespace kv
