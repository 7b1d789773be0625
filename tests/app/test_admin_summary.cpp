// kvadmin summary: a subject's figures as CSV, in both dialects, against
// counts made from kvadmin export of the same school.

#include "tests/support/admin_runner.h"
#include "tests/support/csv_table.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace kv;

namespace {

using Table = test::CsvTable;

// Runs demo, exports KVSEGUIR, and counts the marks of one subject here. It then checks that
// summary gives the same counts in both dialects.
TEST(AdminSummary, CountsEachMarkOfTheSubjectPerContentAndPerStudentInBothDialects)
{
    test::TempFolder dir;
    ASSERT_EQ(test::runAdmin(dir.path(), {"demo"}).code, 0);
    const test::AdminOutcome exported = test::runAdmin(dir.path(), {"export", "KVSEGUIR"});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();

    // Counted here: the first subject with rows, each row under the column holding its X.
    const Table rows = test::csvRowsByLabel(exported.out);
    ASSERT_FALSE(rows.empty());
    // The subject is taken from the first exported row, so the subject tested always has rows.
    const QString subject = rows.front().at("KVG:COD_MATERIA");
    // Each pair maps an export column to its summary column; note "EN PROCESO" has a space.
    // Because the loop breaks at the first "X", this order decides the mark of a row with more
    // than one X.
    const std::pair<const char*, const char*> columns[] = {{"KVG:LOGRADO", "LOGRADO"},
        {"KVG:PENDIENTE", "PENDIENTE"}, {"KVG:ENPROCESO", "EN PROCESO"}, {"KVG:PPI", "PPI"}};
    std::map<QString, std::map<QString, int>> perContent, perStudent;
    for (const auto& r : rows) {
        if (r.at("KVG:COD_MATERIA") != subject) {
            continue;
        }
        // A row with no "X" in any of the four columns counts as SIN MARCAR.
        QString mark = "SIN MARCAR";
        for (const auto& [field, name] : columns) {
            if (r.at(field).trimmed() == "X") {
                mark = name;
                break;
            }
        }
        perContent[r.at("KVG:CONTENIDO_PRIORIZADO")][mark]++;
        perStudent[r.at("KVG:NRO_LEGAJO")][mark]++;
    }

    // The --excel dialect starts with the UTF-8 byte order mark and separates with semicolons. The
    // plain one has no mark and uses commas, and the same reader parses both.
    for (const bool excel : {false, true}) {
        SCOPED_TRACE(excel ? "--excel" : "plain");
        QStringList args {"summary", subject};
        if (excel) {
            args << "--excel";
        }
        const test::AdminOutcome summary = test::runAdmin(dir.path(), args);
        ASSERT_EQ(summary.code, 0) << summary.err.toStdString();
        EXPECT_EQ(summary.out.startsWith("\xEF\xBB\xBF"), excel);
        EXPECT_TRUE(summary.out.contains(excel ? ";LOGRADO;" : ",LOGRADO,"));
        int contents = 0, students = 0;
        for (const auto& r : test::csvRowsByLabel(summary.out)) {
            const bool content = r.at("kind") == "content";
            // Content rows are matched by their name, student rows by their legajo.
            std::map<QString, int>& expected
                = content ? perContent[r.at("name")] : perStudent[r.at("legajo")];
            (content ? contents : students)++;
            for (const char* mark : {"LOGRADO", "EN PROCESO", "PENDIENTE", "PPI", "SIN MARCAR"}) {
                EXPECT_EQ(r.at(mark).toInt(), expected[mark]) << r.at("name").toStdString() << " " << mark;
            }
        }
        // The summary must give one row for each content and for each student counted from the
        // export.
        EXPECT_EQ(contents, static_cast<int>(perContent.size()));
        EXPECT_EQ(students, static_cast<int>(perStudent.size()));
    }
}

TEST(AdminSummary, ASubjectWithoutRowsGivesTheHeaderAloneAndAWordIsRefused)
{
    test::TempFolder dir; // no data files at all: nothing is created
    const test::AdminOutcome empty = test::runAdmin(dir.path(), {"summary", "5"});
    EXPECT_EQ(empty.code, 0) << empty.err.toStdString();
    // After trimming there is no newline left, so the output is the header line alone.
    EXPECT_EQ(empty.outText().trimmed().count('\n'), 0);
    EXPECT_TRUE(empty.out.startsWith("kind,legajo,name"));
    // No data files existed, and the summary run must not create any.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    const test::AdminOutcome word = test::runAdmin(dir.path(), {"summary", "matematica"});
    EXPECT_NE(word.code, 0);
    EXPECT_TRUE(word.err.contains("summary needs a subject number")) << word.err.toStdString();
}

} // namespace
