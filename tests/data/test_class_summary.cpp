// The figures of a subject at a glance against counts made here from the
// files' CSV export, over small schools on a folder and on the server.

#include "data/access/class_summary.h"
#include "data/csv/csv_export.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvseguir.h"
#include "tests/data/storage_under_test.h"
#include "tests/support/csv_table.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace kv {
namespace {

// kOtherSubject's entries, rows and grades are placed beside kSubject's, and must stay out of its
// figures.
constexpr int kSubject = 7;
constexpr int kOtherSubject = 8;

// One catalogue entry in KVAPRENDE. order is stored as NRO_ORDEN.
struct Entry {
    int subject;
    int order;
    const char16_t* content;
    const char16_t* learning;
};
// One tracking row in KVSEGUIR, with its four mark columns.
struct Row {
    int legajo;
    const char16_t* name;
    int subject;
    const char16_t* content;
    const char16_t* learning;
    const char16_t* marks[4]; // LOGRADO, PENDIENTE, EN PROCESO, PPI as stored
};
// One grade-book row in KVLIBRETA. fill stores marks as FINAL1, FINAL2 and FINALANUAL, in that
// order.
struct Grades {
    int legajo;
    const char16_t* name;
    int subject;
    const char16_t* marks[3];
};
struct School {
    const char* what;
    std::vector<Entry> catalogue;
    std::vector<Row> rows;
    std::vector<Grades> gradeBook;
    // contentOrder is the exact order the summary must list contents in, not only the set.
    std::vector<QString> contentOrder; // the summary's contents, in order
};

// Rows as the tracking window leaves them.
constexpr const char16_t* kLogrado[4] = {u"X", u"-", u"-", u"-"};
// Each mark constant puts its X in a different column, in the order LOGRADO, PENDIENTE, EN
// PROCESO, PPI.
constexpr const char16_t* kPendiente[4] = {u"-", u"X", u"-", u"-"};
constexpr const char16_t* kEnProceso[4] = {u"-", u"-", u"X", u"-"};
constexpr const char16_t* kPpi[4] = {u"-", u"-", u"-", u"X"};
constexpr const char16_t* kBlank[4] = {u"", u"", u"", u""};

// Every row gets the learning text "aprender". The subject is kSubject unless one is given.
Row row(int legajo, const char16_t* name, const char16_t* content, const char16_t* const (&marks)[4],
    int subject = kSubject)
{
    return {legajo, name, subject, content, u"aprender", {marks[0], marks[1], marks[2], marks[3]}};
}

// The expected orders show how the summary must order contents. With no students, FRACCIONES
// (order 2) and NÚMEROS (order 1) come out as NÚMEROS, FRACCIONES, so entries with no rows still
// appear, by NRO_ORDEN. In the last school, NÚMEROS is catalogued twice but listed once. ÁLGEBRA
// has rows but no entry, and comes last. DÍAZ has grades but no tracking rows.
std::vector<School> schools()
{
    return {
        {"an empty subject", {{kOtherSubject, 1, u"OTRA", u"aprender"}},
            {row(1, u"ACUÑA", u"OTRA", kLogrado, kOtherSubject)}, {}, {}},
        {"a subject without students",
            {{kSubject, 2, u"FRACCIONES", u"aprender"}, {kSubject, 1, u"NÚMEROS", u"aprender"}}, {}, {},
            {"NÚMEROS", "FRACCIONES"}},
        {"all marks blank", {{kSubject, 1, u"NÚMEROS", u"aprender"}},
            {row(1, u"ACUÑA", u"NÚMEROS", kBlank), row(2, u"BENÍTEZ", u"NÚMEROS", kBlank)},
            {{1, u"ACUÑA", kSubject, {u"", u"", u""}}, {2, u"BENÍTEZ", kSubject, {u"", u"", u""}}},
            {"NÚMEROS"}},
        {"every mark, another subject beside it, an entry twice and one gone from the catalogue",
            {{kSubject, 3, u"GEOMETRÍA", u"aprender"}, {kSubject, 1, u"NÚMEROS", u"aprender"},
                {kSubject, 2, u"FRACCIONES", u"aprender"}, {kSubject, 4, u"NÚMEROS", u"aprender"},
                {kOtherSubject, 1, u"NÚMEROS", u"aprender"}},
            {row(1, u"ACUÑA", u"NÚMEROS", kLogrado), row(1, u"ACUÑA", u"FRACCIONES", kPendiente),
                row(1, u"ACUÑA", u"GEOMETRÍA", kPendiente), row(2, u"BENÍTEZ", u"NÚMEROS", kEnProceso),
                row(2, u"BENÍTEZ", u"FRACCIONES", kPpi), row(2, u"BENÍTEZ", u"GEOMETRÍA", kBlank),
                row(3, u"CÁCERES", u"NÚMEROS", kLogrado), row(3, u"CÁCERES", u"FRACCIONES", kLogrado),
                row(3, u"CÁCERES", u"ÁLGEBRA", kPendiente), row(1, u"ACUÑA", u"NÚMEROS", kPpi, kOtherSubject),
                // marks typed by another program: small letters, two X
                {2, u"BENÍTEZ", kSubject, u"ÁLGEBRA", u"aprender", {u"x", u"", u"", u""}},
                {1, u"ACUÑA", kSubject, u"ÁLGEBRA", u"aprender", {u"", u"X", u"X", u""}}},
            {{1, u"ACUÑA", kSubject, {u"B", u"MB", u""}}, {2, u"BENÍTEZ", kSubject, {u"B", u"R", u""}},
                {3, u"CÁCERES", kSubject, {u"MB", u"MB", u"E"}},
                {1, u"ACUÑA", kOtherSubject, {u"R", u"", u""}}, {4, u"DÍAZ", kSubject, {u"R", u"", u""}}},
            {"NÚMEROS", "FRACCIONES", "GEOMETRÍA", "ÁLGEBRA"}},
    };
}

// The file's export as rows of cells by field label.
test::CsvTable exported(FileManager& file)
{
    QByteArray bytes;
    // The sink appends every block and returns true so the export goes on. Any export error fails
    // the test before the bytes are parsed.
    EXPECT_EQ(csv::exportCsv(file, std::nullopt,
                  [&](const QByteArray& b) {
                      bytes += b;
                      return true;
                  })
                  .error,
        std::nullopt);
    return test::csvRowsByLabel(bytes);
}

// Counted here from the export: which column of a row holds an X.
int markIndex(const std::map<QString, QString>& r)
{
    // The first column, in this order, whose trimmed and uppercased value is X decides the state.
    // So {"", "X", "X", ""} counts as Pendiente, "x" counts, and blanks or "-" count as SinMarcar.
    // The Learning value cast to int indexes LearningCounts::of.
    const char* order[] = {"KVG:LOGRADO", "KVG:PENDIENTE", "KVG:ENPROCESO", "KVG:PPI"};
    const Learning states[] = {Learning::Logrado, Learning::Pendiente, Learning::EnProceso, Learning::Ppi};
    for (int i = 0; i < 4; ++i) {
        if (r.at(order[i]).trimmed().toUpper() == "X") {
            return static_cast<int>(states[i]);
        }
    }
    return static_cast<int>(Learning::SinMarcar);
}

// NRO_REGISTRO is numbered from 1 separately in each file: number is reset before the grade book.
void fill(Dictionary& dict, const School& school)
{
    {
        for (const Entry& e : school.catalogue) {
            test::addRecord(dict.kvaprende.access,
                {{"KVAP:COD_MATERIA", e.subject}, {"KVAP:NRO_ORDEN", e.order},
                    {"KVAP:CONTENIDO_PRIORIZADO", QString::fromUtf16(e.content)},
                    {"KVAP:APRENDIZAJE_TRABAJO", QString::fromUtf16(e.learning)}});
        }
        int number = 0;
        for (const Row& r : school.rows) {
            test::addRecord(dict.kvseguir.access,
                {{"KVG:NRO_REGISTRO", ++number}, {"KVG:NRO_LEGAJO", r.legajo},
                    {"KVG:ALUMNO", QString::fromUtf16(r.name)}, {"KVG:COD_MATERIA", r.subject},
                    {"KVG:CONTENIDO_PRIORIZADO", QString::fromUtf16(r.content)},
                    {"KVG:APRENDIZAJE_TRABAJO", QString::fromUtf16(r.learning)},
                    {"KVG:LOGRADO", QString::fromUtf16(r.marks[0])},
                    {"KVG:PENDIENTE", QString::fromUtf16(r.marks[1])},
                    {"KVG:ENPROCESO", QString::fromUtf16(r.marks[2])},
                    {"KVG:PPI", QString::fromUtf16(r.marks[3])}});
        }
        number = 0;
        for (const Grades& g : school.gradeBook) {
            test::addRecord(dict.kvlibreta.access,
                {{"KVL:NRO_REGISTRO", ++number}, {"KVL:NRO_LEGAJO", g.legajo},
                    {"KVL:ALUMNO", QString::fromUtf16(g.name)}, {"KVL:COD_MATERIA", g.subject},
                    {"KVL:FINAL1", QString::fromUtf16(g.marks[0])},
                    {"KVL:FINAL2", QString::fromUtf16(g.marks[1])},
                    {"KVL:FINALANUAL", QString::fromUtf16(g.marks[2])}});
        }
    }
}

class ClassSummaryFigures : public ::testing::TestWithParam<test::StorageKind> { };
// Runs each test of this fixture once on a folder and once on the server.
KV_ON_EITHER_STORAGE(ClassSummaryFigures);

TEST_P(ClassSummaryFigures, MatchTheCountsOfTheExport)
{
    for (const School& school : schools()) {
        SCOPED_TRACE(school.what);
        // Each school on a place of its own.
        const std::unique_ptr<test::StoragePlace> place = test::makePlace(GetParam());
        const std::unique_ptr<Storage> storage = place->open();
        test::RecordedErrors rec;
        Dictionary dict(rec.errors, *storage);
        fill(dict, school);

        // Counted here, from the exports.
        std::map<QString, LearningCounts> perContent;
        std::map<int, LearningCounts> perStudent;
        for (const auto& r : exported(dict.kvseguir.access)) {
            if (r.at("KVG:COD_MATERIA").toInt() != kSubject) {
                continue;
            }
            perContent[r.at("KVG:CONTENIDO_PRIORIZADO")].of[markIndex(r)]++;
            perStudent[r.at("KVG:NRO_LEGAJO").toInt()].of[markIndex(r)]++;
        }
        // For each stage: how many kSubject grade rows hold each trimmed mark, the empty mark
        // included.
        std::array<std::map<QString, int>, kStages> stages;
        std::map<int, std::array<QString, kStages>> studentMarks;
        const char* stageLabels[] = {"KVL:FINAL1", "KVL:FINAL2", "KVL:FINALANUAL"};
        for (const auto& r : exported(dict.kvlibreta.access)) {
            if (r.at("KVL:COD_MATERIA").toInt() != kSubject) {
                continue;
            }
            for (int s = 0; s < kStages; ++s) {
                stages[s][r.at(stageLabels[s]).trimmed()]++;
                studentMarks[r.at("KVL:NRO_LEGAJO").toInt()][s] = r.at(stageLabels[s]).trimmed();
            }
        }

        ClassSummary summary;
        ASSERT_EQ(readClassSummary(dict, kSubject, summary), Status::Ok);
        std::vector<QString> order;
        for (const ContentFigures& c : summary.contents) {
            order.push_back(c.content);
            // operator[] gives zero counts to a content that has no rows, as the subject without
            // students needs. erase then removes it, so anything left at the end is a content the
            // summary omitted.
            EXPECT_EQ(c.counts, perContent[c.content]) << c.content.toStdString();
            perContent.erase(c.content);
        }
        EXPECT_EQ(order, school.contentOrder);
        EXPECT_TRUE(perContent.empty()) << "contents with rows the summary left out";
        for (const StudentFigures& s : summary.students) {
            // The same erase-and-check scheme as contents, applied per student to counts and to
            // stage marks.
            EXPECT_EQ(s.counts, perStudent[s.legajo]) << s.name.toStdString();
            EXPECT_EQ(s.stageMarks, studentMarks[s.legajo]) << s.name.toStdString();
            perStudent.erase(s.legajo);
            studentMarks.erase(s.legajo);
        }
        EXPECT_TRUE(perStudent.empty()) << "students with rows the summary left out";
        EXPECT_TRUE(studentMarks.empty()) << "students with grades the summary left out";
        EXPECT_EQ(summary.stages, stages);
        // Reading the summary must report nothing through the recorded errors.
        EXPECT_TRUE(rec.presenter.messages.empty());
    }
}

TEST(ClassSummaryOrder, StudentsWhoNeedAttentionComeFirst)
{
    // Only the Logrado and Pendiente counts are set. The other states stay at zero.
    auto student = [](const char* name, int logrado, int pendiente) {
        StudentFigures s;
        s.name = QString::fromUtf8(name);
        s.counts[Learning::Logrado] = logrado;
        s.counts[Learning::Pendiente] = pendiente;
        return s;
    };
    // The expected order: the student with more Pendiente comes first, CÁCERES (0, 3) and BENÍTEZ
    // (1, 3). For equal Pendiente, fewer Logrado comes first. ÁLVAREZ and DÍAZ, both (2, 0), are
    // ordered by name with Á placed as A, then ACUÑA with 5 Logrado.
    const std::vector<StudentFigures> sorted = byAttention({student("ACUÑA", 5, 0), student("BENÍTEZ", 1, 3),
        student("CÁCERES", 0, 3), student("DÍAZ", 2, 0), student("ÁLVAREZ", 2, 0)});
    std::vector<QString> names;
    for (const StudentFigures& s : sorted) {
        names.push_back(s.name);
    }
    EXPECT_EQ(names, (std::vector<QString> {"CÁCERES", "BENÍTEZ", "ÁLVAREZ", "DÍAZ", "ACUÑA"}));
}

TEST(ClassSummaryOrder, ARowCountsUnderTheColumnThatHoldsTheX)
{
    struct Case {
        const char16_t* marks[4];
        Learning expected;
    };
    // These cases pin down the rule markIndex copies: the first column holding X, in either case,
    // wins; anything else, such as "B" or "-", counts as unmarked.
    const Case cases[] = {
        {{u"X", u"-", u"-", u"-"}, Learning::Logrado},
        {{u"-", u"X", u"-", u"-"}, Learning::Pendiente},
        {{u"-", u"-", u"X", u"-"}, Learning::EnProceso},
        {{u"-", u"-", u"-", u"x"}, Learning::Ppi},
        {{u"", u"", u"", u""}, Learning::SinMarcar},
        {{u"-", u"-", u"-", u"-"}, Learning::SinMarcar},
        {{u"B", u"", u"", u""}, Learning::SinMarcar},
        {{u"", u"X", u"X", u""}, Learning::Pendiente},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(learningOf(c.marks[0], c.marks[1], c.marks[2], c.marks[3]), c.expected);
    }
}

} // namespace
} // namespace kv
