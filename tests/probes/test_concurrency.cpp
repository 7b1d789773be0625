// Two kvadmin processes at once on the same folder, many rounds: creating
// the same missing file, importing into it, synchronising, filling an empty
// folder with the demo school. Nothing is lost, nothing is duplicated,
// nothing of the winner is deleted, and the demo never mixes into records
// another program wrote.

#include "app/admin/demo_school.h"
#include "tests/probes/probe_school.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace kv {
namespace {

// Sorting makes two exports comparable whatever their record order. removeAll drops the empty
// piece after the final newline. Each row keeps its trailing '\r'.
QByteArrayList sortedRows(const QByteArray& csv)
{
    QByteArrayList rows = csv.split('\n');
    rows.removeFirst(); // header
    rows.removeAll(QByteArray());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing output file reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows cover student numbers first to first + count - 1; for example, students(21, 20) gives
// 21 to 40, which do not overlap students(1, 20).
QByteArray students(int first, int count)
{
    QByteArray csv = "KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:DNI\n";
    for (int i = first; i < first + count; ++i) {
        csv += QByteArray::number(i) + ",Alumno " + QByteArray::number(i) + ","
            + QByteArray::number(30000000 + i) + "\n";
    }
    return csv;
}

// None of these rows carries a row number, so the importing process has to assign each one; the
// numbered-rows race checks that no number is given out twice.
QByteArray trackingRows(int legajo, int count)
{
    QByteArray csv = "KVG:NRO_LEGAJO,KVG:COD_MATERIA\n";
    for (int i = 0; i < count; ++i) {
        csv += QByteArray::number(legajo) + ",101\n";
    }
    return csv;
}

// Each round adds exactly one catalogue entry for subject 101, named after the round.
QByteArray catalogueEntries(int round)
{
    return "KVAP:COD_MATERIA,KVAP:CONTENIDO_PRIORIZADO,KVAP:APRENDIZAJE_TRABAJO\n101,Ronda "
        + QByteArray::number(round) + ",Aprende algo\n";
}

// The tracking rows as (student, subject, content, learning): each at most once.
bool noTrackingRowTwice(const QString& dir)
{
    // The identity joins cells 1, 2 and 6 with the last cell. The first repeat ends the check with
    // false.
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

// How one of the two ended: its exit status and what it printed.
struct Ended {
    int status = 0;
    QByteArray out;
};

// What the demo school holds and prints, made once alone.
const admin::DemoSummary& demoAlone()
{
    // The lambda runs once per test process, in a folder of its own, so every round compares
    // against the same demo made with no rival.
    static const admin::DemoSummary summary = [] {
        test::TempFolder dir;
        admin::DemoSummary made;
        QString error;
        EXPECT_TRUE(admin::createDemoSchool(dir.path(), &made, &error)) << qPrintable(error);
        return made;
    }();
    return summary;
}

// The demo's files as a run that had the folder to itself leaves them;
// `students` are in KVALUAP besides the demo's.
void expectDemoFiles(const probe::FolderRecords& now, int students)
{
    // rowCount gives 0 for a missing file, so a demo that never wrote these files fails every one
    // of these counts.
    const admin::DemoSummary& demo = demoAlone();
    EXPECT_EQ(probe::rowCount(now, "KVMATERIAS"), demo.subjects);
    EXPECT_EQ(probe::rowCount(now, "KVALUAP"), demo.students + students);
    EXPECT_EQ(probe::rowCount(now, "KVLIBRETA"), demo.gradeRows);
    EXPECT_EQ(probe::rowCount(now, "KVAPRENDE"), demo.contents);
    EXPECT_EQ(probe::rowCount(now, "KVSEGUIR"), demo.trackingRows);
}

// A demo that succeeded filled a school that was empty when it looked, and
// says so with the counts of a demo made alone.
void expectDemoMadeAlone(const Ended& demo)
{
    // The printed summary has to equal the one a lone demo prints; a demo that counted another
    // process's records would print different numbers.
    EXPECT_EQ(QString::fromUtf8(demo.out), admin::describeDemo(demoAlone()));
}

constexpr int kImportedStudents = 200;

// When inSchool is true, each round starts from a copy of the probe school; otherwise it starts
// from an empty folder.
struct Race {
    const char* name;
    bool inSchool;
    // The two commands of round r, with their inputs written into `inputs`.
    std::function<std::pair<QStringList, QStringList>(const QString& inputs, int round)> commands;
    // Checks the folder after both have ended.
    std::function<void(
        const QString& dir, const Ended& a, const Ended& b, const probe::FolderRecords& school)>
        check;
};

// Six races, each run for kRounds rounds.
const Race kRaces[] = {
    {"both create the missing student file and import", false,
        [](const QString& inputs, int) {
            return std::pair {
                QStringList {"import", "KVALUAP", probe::writeCsv(inputs, "a.csv", students(1, 20))},
                QStringList {"import", "KVALUAP", probe::writeCsv(inputs, "b.csv", students(21, 20))}};
        },
        [](const QString& dir, const Ended& a, const Ended& b, const probe::FolderRecords&) {
            EXPECT_EQ(a.status, 0);
            EXPECT_EQ(b.status, 0);
            QByteArrayList all = sortedRows(probe::readBack(dir).at("KVALUAP"));
            // The two imports bring 20 students each, so anything other than 40 means a row was
            // lost or stored twice.
            EXPECT_EQ(all.size(), 40) << "rows lost or duplicated";
        }},
    {"both create the missing tracking file and import numbered rows", false,
        [](const QString& inputs, int) {
            return std::pair {
                QStringList {"import", "KVSEGUIR", probe::writeCsv(inputs, "a.csv", trackingRows(1, 25))},
                QStringList {"import", "KVSEGUIR", probe::writeCsv(inputs, "b.csv", trackingRows(2, 25))}};
        },
        [](const QString& dir, const Ended& a, const Ended& b, const probe::FolderRecords&) {
            EXPECT_EQ(a.status, 0);
            EXPECT_EQ(b.status, 0);
            const QByteArrayList rows = sortedRows(probe::readBack(dir).at("KVSEGUIR"));
            std::set<int> numbers;
            int perStudent[3] = {0, 0, 0};
            for (const QByteArray& row : rows) {
                const QByteArrayList cells = row.split(',');
                numbers.insert(cells[0].toInt());
                // The clamp sends any unexpected student number to slot 0, so it cannot index
                // outside the array and it does not count toward students 1 or 2.
                perStudent[std::clamp(cells[1].toInt(), 0, 2)] += 1;
            }
            // 50 rows with 50 distinct numbers, 25 for each student, means no row was lost,
            // doubled or renumbered onto another.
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
        [](const QString& dir, const Ended& a, const Ended& b, const probe::FolderRecords&) {
            EXPECT_EQ(a.status, 0);
            EXPECT_EQ(b.status, 0);
            // Both processes must succeed, and no tracking row may appear twice.
            EXPECT_TRUE(noTrackingRowTwice(dir));
        }},
    {"one adds a catalogue entry while the other synchronises", true,
        [](const QString& inputs, int round) {
            return std::pair {QStringList {"import", "KVAPRENDE",
                                  probe::writeCsv(inputs, "e.csv", catalogueEntries(round))},
                QStringList {"sync", QString::number(probe::kSubject)}};
        },
        [](const QString& dir, const Ended& a, const Ended& b, const probe::FolderRecords& school) {
            EXPECT_EQ(a.status, 0);
            EXPECT_EQ(b.status, 0);
            const probe::FolderRecords now = probe::readBack(dir);
            // The import must add exactly one entry to the catalogue the round started from,
            // whatever the synchronisation did.
            EXPECT_EQ(probe::rowCount(now, "KVAPRENDE"), probe::rowCount(school, "KVAPRENDE") + 1);
            EXPECT_TRUE(noTrackingRowTwice(dir));
        }},
    {"both fill the empty folder with the demo school", false,
        [](const QString&, int) {
            return std::pair {QStringList {"demo"}, QStringList {"demo"}};
        },
        [](const QString& dir, const Ended& a, const Ended& b, const probe::FolderRecords&) {
            // The sum of the two booleans must be 1: one demo fills the folder and the other
            // refuses.
            EXPECT_EQ((a.status == 0) + (b.status == 0), 1) << "exactly one fills the school";
            expectDemoMadeAlone(a.status == 0 ? a : b);
            expectDemoFiles(probe::readBack(dir), 0);
        }},
    {"the demo school while the real students are imported", false,
        [](const QString& inputs, int) {
            return std::pair {QStringList {"demo"},
                QStringList {"import", "KVALUAP",
                    probe::writeCsv(inputs, "real.csv", students(5000, kImportedStudents))}};
        },
        [](const QString& dir, const Ended& demo, const Ended& import, const probe::FolderRecords&) {
            const probe::FolderRecords now = probe::readBack(dir);
            // A failed import counts as no students imported.
            const int imported = import.status == 0 ? kImportedStudents : 0;
            if (demo.status == 0) {
                // The demo first, the import added to it afterwards.
                expectDemoMadeAlone(demo);
                expectDemoFiles(now, imported);
                return;
            }
            // The import first: the demo refused and wrote nothing.
            EXPECT_EQ(import.status, 0);
            // The demo refused, so the import must have succeeded, and KVALUAP holds only the
            // imported students.
            EXPECT_EQ(probe::rowCount(now, "KVALUAP"), imported);
            for (const char* label : {"KVMATERIAS", "KVLIBRETA", "KVAPRENDE", "KVSEGUIR"}) {
                // rowCount is 0 both when the file is missing and when it holds only a header.
                EXPECT_EQ(probe::rowCount(now, label), 0) << label;
            }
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

    // total_part_count counts the results recorded in the test so far. Comparing it before and
    // after a round tells whether that round added a failure.
    const auto failures = [] {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    int rounds = 0, spoilt = 0;
    for (const Race& race : kRaces) {
        SCOPED_TRACE(race.name);
        for (int round = 0; round < kRounds; ++round, ++rounds) {
            SCOPED_TRACE(round);
            const int failuresBefore = failures();
            // Every round uses the same folder, wiped and recreated first.
            const QString dir = work.file(QStringLiteral("round"));
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
            if (race.inSchool) {
                probe::copyFolder(school, dir);
            }
            // commands writes its input files into `inputs`, and the names a.csv, b.csv and so on
            // are reused from round to round.
            const auto [first, second] = race.commands(inputs, round);
            const QString outA = QDir(inputs).filePath(QStringLiteral("a.out"));
            const QString outB = QDir(inputs).filePath(QStringLiteral("b.out"));
            // Both children are started before either is waited on, so they run at the same time.
            // Their output files are truncated at each start.
            const pid_t a = probe::startKvadmin(dir, first, outA);
            const pid_t b = probe::startKvadmin(dir, second, outB);
            // Both children are reaped before any check reads the folder.
            const Ended endedA {probe::waitFor(a), readAll(outA)};
            const Ended endedB {probe::waitFor(b), readAll(outB)};
            EXPECT_EQ(probe::integrity(dir), QStringLiteral("ok"));
            race.check(dir, endedA, endedB, schoolRecords);
            const QStringList leftovers
                = QDir(dir).entryList({QStringLiteral(".*new*")}, QDir::Files | QDir::Hidden);
            EXPECT_TRUE(leftovers.isEmpty()) << qPrintable(leftovers.join(' '));
            // The bool adds 0 or 1, so a round counts once however many checks failed.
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
