// The teacher in the tracking window: marks typed into the grade book and
// the tracking rows, and the keys that move between controls and rows.
// Which row a key highlighted is read back by editing that row and seeing
// which record changed.

#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/school_records.h"

namespace kv::journey {
namespace {

using journey::PrintTo;

const QString kLibretaId = QStringLiteral("KVL:NRO_REGISTRO");
const QString kSeguirId = QStringLiteral("KVG:NRO_REGISTRO");
const Step kEnter = keys(QStringLiteral("Return"));

// "&Editar" edits the highlighted grade-book row from its first mark.
const Steps kEditGradeBookRow {keys(QStringLiteral("alt+e")), type(QStringLiteral("10")), kEnter};
// "&Modificar" edits the highlighted tracking row; four Tabs reach OBSPPI.
const Steps kEditTrackingRow {keys(QStringLiteral("alt+m")), keys(QStringLiteral("Tab Tab Tab Tab")),
    type(QStringLiteral("revisar")), kEnter};

const Steps kOpenContenidosTab {click(tracking::kContenidosTab)};

TEST_F(Journey, GradeBookMarkTypedIntoADoubleClickedCellIsStored)
{
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(walk({doubleClick(tracking::kGradeBookEtapa2), type(QStringLiteral("mb")), kEnter}));
    const auto changed = changedRows(before.gradeBook, FirstSubject(*desktop, before).gradeBook, kLibretaId);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].at(QStringLiteral("KVL:FINAL2")), QStringLiteral("MB"));
    EXPECT_EQ(changed[0].at(QStringLiteral("KVL:COD_MATERIA")), kFirstSubject);
}

// The subject drop-down has the focus when the window opens; Down chooses
// the next subject, whose grade book "&Editar" then edits.
TEST_F(Journey, NextSubjectChosenByKeyboardHasItsGradeBookEdited)
{
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(walk(Steps {keys(QStringLiteral("Down"))} + kEditGradeBookRow));
    const auto changed = changedRows(before.gradeBook, FirstSubject(*desktop, before).gradeBook, kLibretaId);
    ASSERT_EQ(changed.size(), 1u);
    const QString second = QStringLiteral("102");
    EXPECT_EQ(changed[0].at(QStringLiteral("KVL:COD_MATERIA")), second);
    EXPECT_EQ(changed[0].at(kLibretaId),
        rowsWhere(before.gradeBook, QStringLiteral("KVL:COD_MATERIA"), second).front().at(kLibretaId));
}

// Where the edited row must be, given the lists as exported before.
enum class Expected {
    FirstGradeBookRow,
    LastGradeBookRow,
    FirstStudent,
    LastStudent,
    FirstTrackingRow,
    LastTrackingRow,
    SecondTrackingRowOfItsStudent
};

struct HighlightRow {
    std::string name;
    Steps steps; // after the login, up to the row to edit
    bool gradeBook; // edit the grade-book row, else the tracking row
    Expected expected;
};

class HighlightJourney : public JourneyTable<HighlightRow> { };

TEST_P(HighlightJourney, EditsTheRowTheKeysHighlighted)
{
    const HighlightRow& row = GetParam();
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(walk(row.steps + (row.gradeBook ? kEditGradeBookRow : kEditTrackingRow)));
    const FirstSubject after(*desktop, before);

    const auto changed = row.gradeBook ? changedRows(before.gradeBook, after.gradeBook, kLibretaId)
                                       : changedRows(before.tracking, after.tracking, kSeguirId);
    ASSERT_EQ(changed.size(), 1u) << "exactly one row is edited";
    const Fields& edited = changed[0];
    const auto students = before.courseStudents();
    const auto firstStudentRows = before.trackingRowsOf(students.front().at(QStringLiteral("KVA:LEGAJO")));
    const auto ownRows = before.trackingRowsOf(edited.count(QStringLiteral("KVG:NRO_LEGAJO"))
            ? edited.at(QStringLiteral("KVG:NRO_LEGAJO"))
            : QString());
    switch (row.expected) {
    case Expected::FirstGradeBookRow:
        EXPECT_EQ(edited.at(kLibretaId), before.gradeBookRows().front().at(kLibretaId));
        break;
    case Expected::LastGradeBookRow:
        EXPECT_EQ(edited.at(kLibretaId), before.gradeBookRows().back().at(kLibretaId));
        break;
    case Expected::FirstStudent:
        EXPECT_EQ(
            edited.at(QStringLiteral("KVG:NRO_LEGAJO")), students.front().at(QStringLiteral("KVA:LEGAJO")));
        break;
    case Expected::LastStudent:
        EXPECT_EQ(
            edited.at(QStringLiteral("KVG:NRO_LEGAJO")), students.back().at(QStringLiteral("KVA:LEGAJO")));
        break;
    case Expected::FirstTrackingRow:
        EXPECT_EQ(edited.at(kSeguirId), firstStudentRows.front().at(kSeguirId));
        break;
    case Expected::LastTrackingRow:
        EXPECT_EQ(edited.at(kSeguirId), firstStudentRows.back().at(kSeguirId));
        break;
    case Expected::SecondTrackingRowOfItsStudent:
        ASSERT_GE(ownRows.size(), 2u);
        EXPECT_EQ(edited.at(kSeguirId), ownRows[1].at(kSeguirId));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, HighlightJourney,
    ::testing::Values(
        HighlightRow {"HomeInGradeBook", {click(tracking::kGradeBookList), keys(QStringLiteral("Home"))},
            true, Expected::FirstGradeBookRow},
        HighlightRow {"EndInGradeBook", {click(tracking::kGradeBookList), keys(QStringLiteral("End"))}, true,
            Expected::LastGradeBookRow},
        HighlightRow {"HomeInStudentList",
            kOpenContenidosTab + Steps {click(tracking::kStudentList), keys(QStringLiteral("Home"))}, false,
            Expected::FirstStudent},
        HighlightRow {"EndInStudentList",
            kOpenContenidosTab + Steps {click(tracking::kStudentList), keys(QStringLiteral("End"))}, false,
            Expected::LastStudent},
        HighlightRow {"HomeInTrackingList",
            kOpenContenidosTab + Steps {click(tracking::kTrackingList), keys(QStringLiteral("Home"))}, false,
            Expected::FirstTrackingRow},
        HighlightRow {"EndInTrackingList",
            kOpenContenidosTab + Steps {click(tracking::kTrackingList), keys(QStringLiteral("End"))}, false,
            Expected::LastTrackingRow},
        // Tab leaves the student list for the tracking list, where Down
        // moves to the student's second row.
        HighlightRow {"TabFromStudentListToTrackingList",
            kOpenContenidosTab
                + Steps {click(tracking::kStudentList), keys(QStringLiteral("Tab")),
                    keys(QStringLiteral("Down"))},
            false, Expected::SecondTrackingRowOfItsStudent}),
    rowName<HighlightRow>);

struct MarkRow {
    std::string name;
    int tabs; // Tabs from "LOGRADO" to the column marked
    QString observation; // typed into the PPI box and stored, if any
};

class MarkJourney : public JourneyTable<MarkRow> { };

const QString kMarkColumns[] = {QStringLiteral("KVG:LOGRADO"), QStringLiteral("KVG:PENDIENTE"),
    QStringLiteral("KVG:ENPROCESO"), QStringLiteral("KVG:PPI")};

// An "x" typed into a mark column of the first student's first row is
// stored as "X" with "-" in the other three; a PPI observation typed into
// the box below is stored by "Grabar Observacion PPI".
TEST_P(MarkJourney, MarkIsStored)
{
    const MarkRow& row = GetParam();
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    const auto students = before.courseStudents();
    const QString rowId
        = before.trackingRowsOf(students.front().at(QStringLiteral("KVA:LEGAJO"))).front().at(kSeguirId);

    Steps steps = kOpenContenidosTab + Steps {keys(QStringLiteral("alt+m"))};
    for (int i = 0; i < row.tabs; ++i) {
        steps.push_back(keys(QStringLiteral("Tab")));
    }
    steps = steps + Steps {type(QStringLiteral("x")), kEnter};
    if (!row.observation.isEmpty()) {
        steps = steps
            + Steps {
                click(tracking::kObservationBox), type(row.observation), click(tracking::kGrabarObservacion)};
    }
    ASSERT_TRUE(walk(steps));

    const auto stored = rowsWhere(FirstSubject(*desktop, before).tracking, kSeguirId, rowId);
    ASSERT_EQ(stored.size(), 1u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(stored[0].at(kMarkColumns[c]), c == row.tabs ? QStringLiteral("X") : QStringLiteral("-"))
            << kMarkColumns[c].toStdString();
    }
    if (!row.observation.isEmpty()) {
        EXPECT_EQ(stored[0].at(QStringLiteral("KVG:OBSPPI")), row.observation);
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, MarkJourney,
    ::testing::Values(MarkRow {"XInEnProceso", 2, {}},
        MarkRow {"PpiWithObservation", 3, QStringLiteral("Lee con apoyo de imágenes.")}),
    rowName<MarkRow>);

struct LeaveObservationRow {
    std::string name;
    Steps leave; // from the PPI box, away from its row
};

class LeaveObservationJourney : public JourneyTable<LeaveObservationRow> { };

// An observation typed into the PPI box and never stored by its button is
// stored all the same when the teacher goes on elsewhere.
TEST_P(LeaveObservationJourney, ObservationIsStored)
{
    const LeaveObservationRow& row = GetParam();
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    const auto students = before.courseStudents();
    const QString rowId
        = before.trackingRowsOf(students.front().at(QStringLiteral("KVA:LEGAJO"))).front().at(kSeguirId);
    const QString observation = QStringLiteral("Escribe oraciones con ayuda.");

    ASSERT_TRUE(walk(kOpenContenidosTab
        + Steps {keys(QStringLiteral("alt+m")), keys(QStringLiteral("Tab Tab Tab")),
            type(QStringLiteral("x")), kEnter, click(tracking::kObservationBox), type(observation)}
        + row.leave));

    const auto stored = rowsWhere(FirstSubject(*desktop, before).tracking, kSeguirId, rowId);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at(QStringLiteral("KVG:OBSPPI")), observation);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveObservationJourney,
    ::testing::Values(
        // Shift+Tab goes back to the tracking list, where Down highlights the next row.
        LeaveObservationRow {"DownInTrackingList", {keys(QStringLiteral("shift+Tab Down"))}},
        LeaveObservationRow {"OtherStudentClicked", {click(tracking::kStudentList)}},
        LeaveObservationRow {"OtherTabClicked", {click(tracking::kGradeBookTab)}},
        LeaveObservationRow {"Salir", {click(tracking::kSalir), gone(kTracking)}}),
    rowName<LeaveObservationRow>);

} // namespace
} // namespace kv::journey
