// The weekly share of LOGRADO, replayed from small histories against shares
// worked out by hand, and read through the history of a folder and a server.

#include "data/access/weekly_logrado.h"
#include "data/files/kvseguir.h"
#include "tests/data/storage_under_test.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <vector>

namespace kv {
namespace {

constexpr int kSubject = 101;
const QDate kToday(2026, 12, 13); // a Sunday; its week began on 7 December

// One entry: a row added or deleted (with its LOGRADO mark), or a mark changed.
struct Step {
    const char* day;
    HistoryEntry::Kind kind;
    int student;
    const char* field; // "KVG:LOGRADO", "KVG:PENDIENTE"; ignored for a whole row
    const char* before;
    const char* after;
    int subject = kSubject;
};

HistoryEntry entryOf(const Step& s)
{
    HistoryEntry e;
    e.file = QStringLiteral("KVSEGUIR");
    e.local = QString::fromLatin1(s.day) + QStringLiteral(" 10:00:00");
    e.kind = s.kind;
    e.student = s.student;
    e.subject = s.subject;
    if (s.kind == HistoryEntry::Kind::Changed) {
        e.field = QString::fromLatin1(s.field);
        e.before = QString::fromLatin1(s.before);
        e.after = QString::fromLatin1(s.after);
        return e;
    }
    Record row(kvseguirFile());
    row.clear();
    row.setInteger(KVG::NRO_LEGAJO, s.student);
    row.setInteger(KVG::COD_MATERIA, s.subject);
    row.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Números"));
    row.setText(KVG::LOGRADO, QString::fromLatin1(s.kind == HistoryEntry::Kind::Added ? s.after : s.before));
    e.field = QString::fromLatin1(history::kWholeRecord);
    (s.kind == HistoryEntry::Kind::Added ? e.after : e.before) = history::wholeRecordText(row);
    return e;
}

using K = HistoryEntry::Kind;

void expectWeeks(const std::vector<WeekShare>& got, const std::vector<WeekShare>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].week.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(got[i].week, expected[i].week);
        EXPECT_NEAR(got[i].classShare, expected[i].classShare, 1e-9);
        EXPECT_NEAR(got[i].studentShare, expected[i].studentShare, 1e-9);
    }
}

TEST(WeeklyLogrado, ReplaysSmallHistoriesIntoTheSharesOfEachWeek)
{
    const QDate w1(2026, 11, 16), w2(2026, 11, 23), w3(2026, 11, 30), w4(2026, 12, 7);
    struct Case {
        const char* name;
        std::vector<Step> steps;
        LogradoCounts today;
        int student;
        std::vector<WeekShare> expected;
    };
    // Back and forth: rows A and B of student 7 and C of student 8 come in
    // by an import (C marked); A is marked, unmarked and marked again, B is
    // marked, C is deleted. By hand, at each week's end: W1 C of A B C (1/3),
    // 7 has none of 2; W2 A C (2/3), 7 has 1/2; W3 B C (2/3), 1/2; W4 A B of
    // A B (2/2), 2/2.
    const std::vector<Step> backAndForth = {
        {"2026-11-17", K::Added, 7, "", "", ""},
        {"2026-11-17", K::Added, 7, "", "", ""},
        {"2026-11-17", K::Added, 8, "", "", "X"},
        {"2026-11-25", K::Changed, 7, "KVG:LOGRADO", "", "X"},
        {"2026-12-01", K::Changed, 7, "KVG:LOGRADO", "X", ""},
        {"2026-12-01", K::Changed, 7, "KVG:LOGRADO", "", "X"},
        {"2026-12-01", K::Changed, 7, "KVG:PENDIENTE", "X", "-"}, // not a LOGRADO: no change
        {"2026-12-08", K::Deleted, 8, "", "X", ""},
        {"2026-12-08", K::Changed, 7, "KVG:LOGRADO", "", "X"},
    };
    const Case cases[] = {
        {"no entries", {}, {10, 5, 0, 0}, 0, {}},
        {"one week: today's counts, rows from before the history counted as they stand",
            {{"2026-12-08", K::Changed, 7, "KVG:LOGRADO", "", "X"}}, {10, 4, 2, 1}, 7, {{w4, 0.4, 0.5}}},
        {"back and forth, for student 7", backAndForth, {2, 2, 2, 2}, 7,
            {{w1, 1.0 / 3, 0}, {w2, 2.0 / 3, 0.5}, {w3, 2.0 / 3, 0.5}, {w4, 1, 1}}},
        {"back and forth, for student 8, whose row is gone", backAndForth, {2, 2, 0, 0}, 8,
            {{w1, 1.0 / 3, 1}, {w2, 2.0 / 3, 1}, {w3, 2.0 / 3, 1}, {w4, 1, -1}}},
        {"a quiet week between two, and the class alone",
            {{"2026-11-24", K::Changed, 7, "KVG:LOGRADO", "", "X"},
                {"2026-12-09", K::Changed, 8, "KVG:LOGRADO", "", "X"}},
            {4, 3, 0, 0}, 0, {{w2, 0.5, -1}, {w3, 0.5, -1}, {w4, 0.75, -1}}},
        {"entries before the school year and of another file are passed over",
            {{"2026-02-27", K::Added, 7, "", "", "X"}, {"2026-12-08", K::Added, 7, "", "", "X"}},
            {2, 2, 0, 0}, 0, {{w4, 1, -1}}},
        {"a subject whose rows are all gone", {{"2026-12-02", K::Deleted, 7, "", "X", ""}}, {0, 0, 0, 0}, 0,
            {{w3, 0, -1}, {w4, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeeklyReplay replay(c.student, schoolYearStart(kToday));
        for (const Step& s : c.steps) {
            replay.take(entryOf(s));
        }
        HistoryEntry otherFile = entryOf({"2026-12-08", K::Added, 7, "", "", "X"});
        otherFile.file = QStringLiteral("KVLIBRETA");
        replay.take(otherFile);
        expectWeeks(replay.weeks(c.today, kToday), c.expected);
    }
}

TEST(WeeklyLogrado, TheSchoolYearBeginsOnTheFirstOfMarch)
{
    EXPECT_EQ(schoolYearStart(QDate(2026, 12, 13)), QDate(2026, 3, 1));
    EXPECT_EQ(schoolYearStart(QDate(2026, 3, 1)), QDate(2026, 3, 1));
    EXPECT_EQ(schoolYearStart(QDate(2027, 2, 28)), QDate(2026, 3, 1));
}

class WeeklyLogradoStore : public test::OnEitherStorage {
protected:
    Record row(int legajo, const char* content, const char* logrado, int subject = kSubject)
    {
        Record r(dict.kvseguir.access.def());
        r.clear();
        r.setInteger(KVG::NRO_LEGAJO, legajo);
        r.setInteger(KVG::COD_MATERIA, subject);
        r.setText(KVG::CONTENIDO_PRIORIZADO, QString::fromLatin1(content));
        r.setText(KVG::LOGRADO, QString::fromLatin1(logrado));
        return r;
    }

    test::RecordedErrors rec;
    Dictionary dict {rec.errors, *storage};
};
KV_ON_EITHER_STORAGE(WeeklyLogradoStore);

// The subject's entries come from the store once, filtered by subject and
// school year; today's counts from the grouped read of the summary.
TEST_P(WeeklyLogradoStore, ReadsTheSubjectsEntriesOfTheSchoolYear)
{
    FileManager& seguir = dict.kvseguir.access;
    {
        const history::NotRecorded before; // rows kept from before the history
        for (Record r : {row(7, "Números", "X"), row(7, "Fracciones", ""), row(8, "Números", ""),
                 row(9, "Lectura", "X", kSubject + 1)}) {
            ASSERT_EQ(seguir.insert(r), Status::Ok);
        }
    }
    const std::vector<HistoryEntry> entries = {
        entryOf({"2026-02-20", K::Changed, 8, "KVG:LOGRADO", "", "X"}), // last school year
        entryOf({"2026-11-25", K::Changed, 7, "KVG:LOGRADO", "", "X"}),
        entryOf({"2026-11-26", K::Changed, 9, "KVG:LOGRADO", "", "X", kSubject + 1}),
    };
    ASSERT_TRUE(seguir.store()->beginBatch());
    ASSERT_EQ(seguir.store()->recordHistory(entries), Status::Ok);
    ASSERT_TRUE(seguir.store()->commitBatch());

    ClassSummary summary;
    ASSERT_EQ(readClassSummary(dict, kSubject, summary), Status::Ok);
    std::vector<WeekShare> weeks;
    ASSERT_EQ(readWeeklyLogrado(dict, kSubject, 7, summary, kToday, weeks), Status::Ok);
    // Today 1 of 3 rows, 7 has 1 of 2; before 25 November none.
    expectWeeks(weeks,
        {{QDate(2026, 11, 23), 1.0 / 3, 0.5}, {QDate(2026, 11, 30), 1.0 / 3, 0.5},
            {QDate(2026, 12, 7), 1.0 / 3, 0.5}});
}

} // namespace
} // namespace kv
