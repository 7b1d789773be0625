// The teacher in the tracking window: marks typed into the grade book and
// the tracking rows, and the keys that move between controls and rows.
// Which row a key highlighted is read back by editing that row and seeing
// which record changed.

#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/school_records.h"

#include <algorithm>
#include <map>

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

// A message answered with Enter gives the keyboard back to the window it
// spoke over, also with the mouse off every window and no window manager
// to hand it back: "Deshacer" with nothing to undo says so, and the mark
// typed next is stored.
TEST_F(Journey, AfterAMessageTheKeysGoBackToTheWindow)
{
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(walk(Steps {pointerAside(), keys(QStringLiteral("ctrl+z")), kEnter} + kEditGradeBookRow));
    const auto changed = changedRows(before.gradeBook, FirstSubject(*desktop, before).gradeBook, kLibretaId);
    EXPECT_EQ(changed.size(), 1u);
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
    Steps edit = {}; // none: "&Editar" or "&Modificar" edits the row
};

class HighlightJourney : public JourneyTable<HighlightRow> { };

TEST_P(HighlightJourney, EditsTheRowTheKeysHighlighted)
{
    const HighlightRow& row = GetParam();
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    const Steps& edit = !row.edit.empty() ? row.edit : row.gradeBook ? kEditGradeBookRow : kEditTrackingRow;
    ASSERT_TRUE(walk(row.steps + edit));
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
        // Tab leaves the student list, past "Contenidos" and "Modificar"
        // above it, for the tracking list, where Down moves to the student's
        // second row.
        HighlightRow {"TabFromStudentListToTrackingList",
            kOpenContenidosTab
                + Steps {click(tracking::kStudentList), keys(QStringLiteral("Tab Tab Tab")),
                    keys(QStringLiteral("Down"))},
            false, Expected::SecondTrackingRowOfItsStudent},
        // Enter on a highlighted row edits it from its first mark.
        HighlightRow {"EnterOnGradeBookRow", {click(tracking::kGradeBookList), keys(QStringLiteral("End"))},
            true, Expected::LastGradeBookRow, {kEnter, type(QStringLiteral("10")), kEnter}},
        // Ctrl+Tab from the grade book shows "Contenidos" with the focus in
        // the student list; Tab (three times, as drawn), Down and Enter edit
        // the second tracking row.
        HighlightRow {"CtrlTabThenEnterOnTrackingRow",
            {click(tracking::kGradeBookList), keys(QStringLiteral("ctrl+Tab")),
                keys(QStringLiteral("Tab Tab Tab")), keys(QStringLiteral("Down"))},
            false, Expected::SecondTrackingRowOfItsStudent,
            {kEnter, keys(QStringLiteral("Tab Tab Tab Tab")), type(QStringLiteral("revisar")), kEnter}}),
    rowName<HighlightRow>);

// The name's first letters as a person types them: small letters, without
// accents; nothing when one of them has no such form (Ñ).
QString typedBeginning(const QString& name, int letters)
{
    QString typed;
    for (const QChar c : name.left(letters).toLower().normalized(QString::NormalizationForm_D)) {
        if (c.unicode() < 0x80) {
            typed += c;
        } else if (c.category() != QChar::Mark_NonSpacing || c.unicode() == 0x0303) {
            return {}; // a letter of its own (ñ)
        }
    }
    const bool allLetters = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isLetter(); });
    return typed.size() == letters && allLetters ? typed : QString();
}

// Letters typed quickly in the student list find the student whose name
// begins with them, whose tracking row "&Modificar" then edits. The student
// is one that the first letter alone does not find, and whose letters typed
// one by one as steps would not reach either.
TEST_F(Journey, LettersTypedInTheStudentListFindTheStudent)
{
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    const auto students = before.courseStudents();
    const auto nameOf = [](const Fields& s) { return s.at(QStringLiteral("KVA:APELLIDO_NOMBRE")); };
    QString typed;
    QString legajo;
    for (std::size_t i = students.size(); i-- > 1 && typed.isEmpty();) {
        const QString three = typedBeginning(nameOf(students[i]), 3);
        const bool firstWithItsLetter = typedBeginning(nameOf(students[i - 1]), 1) != three.left(1);
        if (three.isEmpty() || firstWithItsLetter || three.mid(1).contains(three.at(0))) {
            continue;
        }
        const bool unique = std::count_if(students.begin(), students.end(), [&](const Fields& s) {
            return typedBeginning(nameOf(s), 3) == three;
        }) == 1;
        if (unique) {
            typed = three;
            legajo = students[i].at(QStringLiteral("KVA:LEGAJO"));
        }
    }
    ASSERT_FALSE(typed.isEmpty()) << "no student of the demo course to look for";
    ASSERT_TRUE(walk(kOpenContenidosTab
        + Steps {click(tracking::kStudentList), keys(QStringLiteral("Home")), type(typed),
            keys(QStringLiteral("Tab"))}
        + kEditTrackingRow));
    const auto changed = changedRows(before.tracking, FirstSubject(*desktop, before).tracking, kSeguirId);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].at(QStringLiteral("KVG:NRO_LEGAJO")), legajo) << "typed " << typed.toStdString();
}

// The colour most of the student list's row at the place clicked is painted in.
QColor studentRowColour(Desktop& desktop)
{
    const auto window = desktop.waitFor(kTracking);
    if (!window) {
        return {};
    }
    const QImage screen = desktop.screenshot();
    const DialogRect& list = tracking_layout::kStudents;
    const int y = window->at(0, tracking::kStudentList.yDu).y();
    std::map<QRgb, int> counts;
    for (int x = window->at(list.x + 2, 0).x(); x < window->at(list.x + list.width - 12, 0).x(); ++x) {
        ++counts[screen.pixel(x, y)];
    }
    if (counts.empty()) {
        return {};
    }
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first);
}

// On "Contenidos" the highlighted student shows in full colour while the
// student list holds the focus, and lighter once the tracking list has it.
TEST_F(Journey, OnlyTheFocusedListShowsItsHighlightInFullColour)
{
    ASSERT_TRUE(walk(logInByEnter() + kOpenContenidosTab + Steps {click(tracking::kStudentList)}));
    EXPECT_EQ(studentRowColour(*desktop), QColor(0, 128, 255));
    ASSERT_TRUE(walk({keys(QStringLiteral("Tab"))}));
    EXPECT_EQ(studentRowColour(*desktop), QColor(185, 209, 234));
}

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

namespace kv::journey {
namespace {

// The sheet's area of the tracking window as the screen shows it.
QImage sheetArea(Desktop& desktop)
{
    const auto window = desktop.waitFor(kTracking);
    if (!window) {
        return {};
    }
    const DialogRect& area = tracking_layout::kGradeBook;
    return desktop.screenshot().copy(
        QRect(window->at(area.x, area.y), window->at(area.x + area.width, area.y + area.height)));
}

// How many pixels of the area show the fill of PPI's part of a bar.
int ppiPixels(const QImage& area)
{
    const QRgb ppi = QColor(204, 121, 167).rgb();
    int n = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            n += (area.pixel(x, y) | 0xff000000) == ppi;
        }
    }
    return n;
}

// "Resumen" (the third tab, Ctrl+Tab twice from the first) draws the first
// subject's bars; an X typed on "Contenidos" (PPI of the highlighted row,
// through "&Modificar") is stored, and the PPI parts of the bars as shown
// (the content's and the student's) grow with it.
TEST_F(Journey, AMarkTypedOnContenidosChangesTheBarsOfResumen)
{
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(walk({keys(QStringLiteral("ctrl+Tab ctrl+Tab"))}));
    const QImage shown = sheetArea(*desktop);
    ASSERT_FALSE(shown.isNull());

    ASSERT_TRUE(walk({keys(QStringLiteral("ctrl+Prior alt+m")), keys(QStringLiteral("Tab Tab Tab")),
        type(QStringLiteral("x")), kEnter}));
    const auto changed = changedRows(before.tracking, FirstSubject(*desktop, before).tracking, kSeguirId);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].at(QStringLiteral("KVG:PPI")), QStringLiteral("X"));

    ASSERT_TRUE(walk({keys(QStringLiteral("ctrl+Tab"))}));
    const QImage after = sheetArea(*desktop);
    EXPECT_GT(ppiPixels(after), ppiPixels(shown)) << "the bars of Resumen did not follow the mark";
}

// A mark typed into the grade book, its row's "Historial" (Ctrl+H) shown
// and closed with Esc, then "Deshacer" (Ctrl+Z): the mark stored before is
// stored again. The window is kept as a picture for the record.
TEST_F(Journey, AMarkTypedThenUndoneIsStoredAsItWasAndHistorialShowsIt)
{
    ASSERT_TRUE(walk(logInByEnter()));
    const FirstSubject before(*desktop);
    ASSERT_TRUE(walk({doubleClick(tracking::kGradeBookEtapa2), type(QStringLiteral("mb")), kEnter}));
    const FirstSubject typed(*desktop, before);
    const auto changed = changedRows(before.gradeBook, typed.gradeBook, kLibretaId);
    ASSERT_EQ(changed.size(), 1u);
    const QString row = changed[0].at(kLibretaId);
    const QString old = rowsWhere(before.gradeBook, kLibretaId, row).front().at(QStringLiteral("KVL:FINAL2"));
    ASSERT_NE(old, QStringLiteral("MB"));

    // The mouse aside: "Deshacer" then reaches the window because the
    // closed "Historial" gave the keyboard back.
    ASSERT_TRUE(walk({pointerAside(), keys(QStringLiteral("ctrl+h")), shown(kHistory)}));
    EXPECT_TRUE(desktop->saveWindowShot(kHistory, shotPath(QStringLiteral("historial"))));
    ASSERT_TRUE(walk({keys(QStringLiteral("Escape")), gone(kHistory), keys(QStringLiteral("ctrl+z"))}));
    const FirstSubject undone(*desktop, typed);
    EXPECT_EQ(rowsWhere(undone.gradeBook, kLibretaId, row).front().at(QStringLiteral("KVL:FINAL2")), old);
}

} // namespace
} // namespace kv::journey
