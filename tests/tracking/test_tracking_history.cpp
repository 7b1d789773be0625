// "Historial" and "Deshacer" in the tracking window, driven by keys as a
// teacher drives them, on a folder and on the school server: a mark typed
// in place shows in the row's history, Ctrl+Z puts it back, and a change
// someone else made since is not overwritten.

#include "data/access/history_undo.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvseguir.h"
#include "data/store/history.h"
#include "shell/browse_list.h"
#include "shell/edit_in_place.h"
#include "tests/data/storage_under_test.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"
#include "tracking/history_window.h"
#include "tracking/tracking_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace kv {
namespace {

// DNI of the teacher who owns subject 1 and opens the window. The history shows it as "(D.N.I.
// 100)".
constexpr int kTeacher = 100;

// This fixture runs once per storage kind through OnEitherStorage. `place` gives the window's
// storage choice and also opens further connections to the same data, which play the other
// station.
class TrackingHistory : public test::OnEitherStorage {
protected:
    // Seeds subject 1 of course 10, owned by kTeacher, and student 11's grade-book row with ETAPA
    // 1 "R". Every undo in these tests ends on that "R".
    TrackingHistory()
    {
        // Messages of the window's AppState go to `recorder`, so tests can check which ones were
        // shown (NothingToUndo, UndoRefused), or that none were.
        app.errors.setPresenter(&recorder);
        test::addRecord(app.dict.kvmaterias.access,
            {{"KVM:NRO_REGISTRO", 1}, {"KVM:MATERIA", "Matemática"}, {"KVM:COD_CURSO", 10},
                {"KVM:DNI_DOCENTE", kTeacher}});
        test::addRecord(app.dict.kvlibreta.access,
            {{"KVL:NRO_LEGAJO", 11}, {"KVL:ALUMNO", "BENÍTEZ, Ana"}, {"KVL:COD_MATERIA", 1},
                {"KVL:FINAL1", "R"}});
    }

    // Reads student 11's row of subject 1 through a fresh connection and Dictionary, so the result
    // is what was committed rather than the window's working copy. Errors on that connection land
    // in `recordedElsewhere`, not in `recorder`.
    Record storedGrade()
    {
        const std::unique_ptr<Storage> elsewhere = place->open();
        Dictionary other(recordedElsewhere.errors, *elsewhere);
        Record l(other.kvlibreta.access.def());
        l.setInteger(KVL::NRO_LEGAJO, 11);
        l.setInteger(KVL::COD_MATERIA, 1);
        // `l` is both the key (NRO_LEGAJO, COD_MATERIA) and the record the fetch fills in.
        EXPECT_EQ(other.kvlibreta.access.fetch(KVL::CLAVE_MATERIA_LEGAJOS, l, l), Status::Ok);
        return l;
    }

    // Another teacher, at another station, writes ETAPA 1.
    void otherTeacherWrites(const QString& mark)
    {
        // Keeps the current history author, so the update below is logged under another DNI and
        // program. The author is restored at the end, so later entries are again the teacher's.
        const HistoryAuthor mine = history::author();
        // This name and DNI are what the refusal message must quote, as "OTRA, Docente (D.N.I.
        // 20999888)".
        history::setAuthor(
            QStringLiteral("20999888"), QStringLiteral("OTRA, Docente"), QStringLiteral("kvapp"));
        const std::unique_ptr<Storage> elsewhere = place->open();
        Dictionary other(recordedElsewhere.errors, *elsewhere);
        Record l = storedGrade();
        l.setInteger(KVL::NRO_LEGAJO, 11);
        ASSERT_EQ(other.kvlibreta.access.fetch(KVL::CLAVE_MATERIA_LEGAJOS, l, l), Status::Ok);
        // Writing "S" over the teacher's "MB" makes the newest FINAL1 entry someone else's, so the
        // window's Ctrl+Z has a change since to refuse on.
        l.setText(KVL::FINAL1, mark);
        ASSERT_EQ(other.kvlibreta.access.update(l), Status::Ok);
        history::setAuthor(mine.dni, mine.name, mine.program);
    }

    // Another teacher, at another station, undoes the newest change of ETAPA 1.
    void otherTeacherUndoesTheNewestChange()
    {
        const HistoryAuthor mine = history::author();
        history::setAuthor(
            QStringLiteral("20999888"), QStringLiteral("OTRA, Docente"), QStringLiteral("kvadmin"));
        const std::unique_ptr<Storage> elsewhere = place->open();
        Dictionary other(recordedElsewhere.errors, *elsewhere);
        // Asks for FINAL1 entries, newest first, at most one: the teacher's "R → MB" just typed.
        HistoryFilter newest;
        newest.field = QStringLiteral("KVL:FINAL1");
        newest.newestFirst = true;
        newest.limit = 1;
        std::optional<HistoryEntry> entry;
        // The callback copies the entry it is handed. The read must report Ok and have delivered
        // one entry.
        ASSERT_EQ(other.kvlibreta.access.store()->readHistory(newest,
                      [&](const HistoryEntry& e) {
                          entry = e;
                          return false;
                      }),
            Status::Ok);
        ASSERT_TRUE(entry.has_value());
        // Undoing by history entry writes "R" back and logs its own entry, marked as an undo. The
        // window later meets that entry as a change since.
        EXPECT_EQ(undoHistoryEntry(other.kvlibreta.access, *entry).result, UndoOutcome::Result::Done);
        history::setAuthor(mine.dni, mine.name, mine.program);
    }

    // ETAPA 1 of the highlighted row typed over with `mark`, as the teacher does.
    static void typeMark(TrackingWindow& w, const QString& mark)
    {
        // Focus on the grade book first, so "Editar" edits its highlighted row, starting in ETAPA
        // 1.
        w.gradeBook()->setFocus();
        test::clickAt(w.editGradesButton());
        ASSERT_TRUE(w.gradeEditor().isEditing());
        // Typed in small letters. The mark is stored in capitals, hence the "MB" and "B" expected
        // below.
        test::typeIntoFocus(mark);
        // Return saves the row and ends editing. The ASSERT confirms the save path ran rather than
        // the edit being left open.
        test::pressOnFocus(Qt::Key_Return);
        ASSERT_FALSE(w.gradeEditor().isEditing());
    }

    // The rows the history window shows when Ctrl+H opens it; Esc closes it.
    static std::vector<QStringList> historyShown(TrackingWindow& w)
    {
        // Ctrl+H opens the history window modally, so pressOnFocus does not return while it is up.
        // The zero-delay timer runs inside that modal loop, copies the table and closes it with
        // Esc.
        std::vector<QStringList> rows;
        bool opened = false;
        QTimer::singleShot(0, &w, [&] {
            auto* h = qobject_cast<HistoryWindow*>(QApplication::activeModalWidget());
            // If no HistoryWindow is modal when the timer fires, nothing is read and `opened`
            // stays false, so the EXPECT after the key press fails.
            if (!h) {
                return;
            }
            opened = true;
            // The history window is made active so the Esc sent to the focus widget reaches it. It
            // must have given the focus to its changes table on opening.
            QApplication::setActiveWindow(h);
            EXPECT_EQ(QApplication::focusWidget(), h->changes());
            for (int r = 0; r < h->changes()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < h->changes()->columnCount(); ++c) {
                    // Each row is kept as its cells' texts, left to right. Callers index them,
                    // e.g. [2] for the field column.
                    cells << h->changes()->item(r, c)->text();
                }
                rows.push_back(cells);
            }
            test::pressOnFocus(Qt::Key_Escape);
        });
        test::pressOnFocus(Qt::Key_H, Qt::ControlModifier);
        EXPECT_TRUE(opened);
        // Back in the tracking window, as the desktop gives it back.
        QApplication::setActiveWindow(&w);
        // The focus returns to the grade book, so the next Ctrl+Z or Ctrl+H is handled by the
        // tracking window rather than by a cell.
        w.gradeBook()->setFocus();
        return rows;
    }

    test::RecordingPresenter recorder;
    // Collects errors of the extra connections opened by storedGrade and the other teacher.
    test::RecordedErrors recordedElsewhere;
    // Built on this run's storage choice, so the window and `place->open()` reach the same data.
    AppState app {place->choice()};
    const Teacher teacher {kTeacher, QStringLiteral("DOCENTE, Prueba")};
};
// Instantiates every TEST_P below once per storage kind.
KV_ON_EITHER_STORAGE(TrackingHistory);

TEST_P(TrackingHistory, HistorialShowsAMarkTypedAndDeshacerPutsItBack)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        typeMark(w, QStringLiteral("mb"));
        typeMark(w, QStringLiteral("b"));
        const std::vector<QStringList> shown = historyShown(w);
        // 3 = the row's creation by the fixture plus the two typed changes, "R → MB" and "MB → B".
        // mid(1) drops the first cell; mid(2) drops the author as well.
        ASSERT_EQ(shown.size(), 3u);
        // Newest first: who, which field, before and after; the row's own start last.
        EXPECT_EQ(shown[0].mid(1), (QStringList {"DOCENTE, Prueba (D.N.I. 100)", "ETAPA 1", "MB", "B"}));
        EXPECT_EQ(shown[1].mid(2), (QStringList {"ETAPA 1", "R", "MB"}));
        EXPECT_EQ(shown[2][2], QStringLiteral("Fila agregada"));

        // Ctrl+Z twice: each of the teacher's changes back in turn, shown at once.
        test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
        // The first Ctrl+Z takes back "MB → B". Both the stored row and the highlighted row read
        // "MB" with no reload.
        EXPECT_EQ(storedGrade().text(KVL::FINAL1), QStringLiteral("MB"));
        EXPECT_EQ(w.grades().highlighted().text(KVL::FINAL1), QStringLiteral("MB"));
        // The button does what Ctrl+Z does: the second undo brings back the seeded "R".
        test::clickAt(w.undoButton());
        EXPECT_EQ(storedGrade().text(KVL::FINAL1), QStringLiteral("R"));
        EXPECT_EQ(w.grades().highlighted().text(KVL::FINAL1), QStringLiteral("R"));
        EXPECT_TRUE(recorder.messages.empty());

        // The undone changes are entries too; nothing of the session is left to undo.
        w.gradeBook()->setFocus();
        const std::vector<QStringList> after = historyShown(w);
        // 5 = the three earlier entries plus one per undo. The newest is the second undo, labelled
        // "ETAPA 1 (deshecho)".
        ASSERT_EQ(after.size(), 5u);
        EXPECT_EQ(after[0][2], QStringLiteral("ETAPA 1 (deshecho)"));
        // Both typed changes are already undone, so a third Ctrl+Z reports NothingToUndo, the only
        // message of the test.
        test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].id, Msg::NothingToUndo);
    });
}

// The teacher types "MB", then another station writes "S". Ctrl+Z is refused, and the message
// names who changed the mark and how: "ETAPA 1: MB → S".
TEST_P(TrackingHistory, DeshacerIsRefusedWhenAnotherTeacherChangedTheMarkSince)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        typeMark(w, QStringLiteral("mb"));
        otherTeacherWrites(QStringLiteral("S"));
        w.gradeBook()->setFocus();
        test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].id, Msg::UndoRefused);
        EXPECT_TRUE(recorder.messages[0].text.contains(QStringLiteral("OTRA, Docente (D.N.I. 20999888)")));
        EXPECT_TRUE(recorder.messages[0].text.contains(QStringLiteral("ETAPA 1: MB → S")));
    });
    // Checked after the window has closed: the refused undo left the other teacher's "S" stored.
    EXPECT_EQ(storedGrade().text(KVL::FINAL1), QStringLiteral("S"));
}

// Someone else's "Deshacer" of the teacher's change is a change since too:
// it is named, and the teacher's next Ctrl+Z goes on to the change before.
TEST_P(TrackingHistory, DeshacerIsRefusedWhenAnotherTeacherUndidTheMarkSince)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        typeMark(w, QStringLiteral("mb"));
        // Another station's undo puts "R" back before the teacher presses Ctrl+Z.
        otherTeacherUndoesTheNewestChange();
        w.gradeBook()->setFocus();
        test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].id, Msg::UndoRefused);
        EXPECT_TRUE(recorder.messages[0].text.contains(QStringLiteral("OTRA, Docente (D.N.I. 20999888)")));
        EXPECT_TRUE(recorder.messages[0].text.contains(QStringLiteral("ETAPA 1 (deshecho): MB → R")))
            << recorder.messages[0].text.toStdString();
        // The highlighted row already shows the other station's "R", not the teacher's "MB".
        EXPECT_EQ(w.grades().highlighted().text(KVL::FINAL1), QStringLiteral("R"));
        // The teacher's one change of the session is not offered again, so the next Ctrl+Z reports
        // NothingToUndo.
        test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(recorder.messages.size(), 2u);
        EXPECT_EQ(recorder.messages[1].id, Msg::NothingToUndo);
    });
    EXPECT_EQ(storedGrade().text(KVL::FINAL1), QStringLiteral("R"));
}

// "Deshacer" says what it would take back, and takes the teacher to what it
// put back, as an editor shows where its undo took place: a mark of another subject, or of another
// student's row on the other tab, is shown highlighted with its list
// focused, and what was undone is told at the row.
TEST_P(TrackingHistory, DeshacerShowsTheRowItPutBack)
{
    // A second subject of the same course, owned by the teacher, so nextSubject reaches it with a
    // single Down.
    test::addRecord(app.dict.kvmaterias.access,
        {{"KVM:NRO_REGISTRO", 2}, {"KVM:MATERIA", "Música"}, {"KVM:COD_CURSO", 10},
            {"KVM:DNI_DOCENTE", kTeacher}});
    // Both students of course 10 get one tracking row of subject 1: order 1, "Fracciones".
    for (const auto& [legajo, name] : {std::pair(11, "BENÍTEZ, Ana"), std::pair(12, "CASTRO, Luis")}) {
        test::addRecord(app.dict.kvaluap.access,
            {{"KVA:LEGAJO", legajo}, {"KVA:APELLIDO_NOMBRE", name}, {"KVA:COD_CURSO", 10}});
        test::addRecord(app.dict.kvseguir.access,
            {{"KVG:NRO_LEGAJO", legajo}, {"KVG:ALUMNO", name}, {"KVG:COD_MATERIA", 1}, {"KVG:NRO_ORDEN", 1},
                {"KVG:CONTENIDO_PRIORIZADO", "Fracciones"}});
    }
    // Opens the drop-down, takes the next subject with Down and Return, and asserts that it really
    // is "Música".
    const auto nextSubject = [](TrackingWindow& w) {
        test::clickAt(w.subjectList());
        test::pressOnFocus(Qt::Key_Down);
        test::pressOnFocus(Qt::Key_Return);
        ASSERT_EQ(w.subjectName()->text(), QStringLiteral("Música"));
    };
    const auto nextTab = [] { test::pressOnFocus(Qt::Key_Tab, Qt::ControlModifier); };
    // Each case gives a change and how the teacher then moves away. It then says where the undo
    // must land: tab, focused list, highlighted row of student 11, field restored to `putBack`,
    // and the list's description starting with `told`.
    struct Case {
        const char* what;
        std::function<void(TrackingWindow&)> change;
        std::function<void(TrackingWindow&)> goElsewhere;
        int tab;
        std::function<QTableView*(TrackingWindow&)> list;
        std::function<const Record&(TrackingWindow&)> row;
        int studentField;
        int field;
        const char* putBack;
        const char* told;
        // What "Deshacer" offers to take back: the change, then its row.
        const char* offered;
        const char* offeredRow;
    };
    // The undo button's description when there is nothing to take back. With a pending change it
    // reads "<purpose>: <offered> … (<offeredRow>)".
    const QString purpose = QStringLiteral("Deshacer su último cambio de esta sesión (Ctrl+Z)");
    // First case: a grade is typed, then another subject and tab. Second case: Ana's LOGRADO is
    // marked, then Luis (12) and Música. Undo must bring back Matemática, Ana and the old value.
    const Case cases[] = {
        {"a grade of the subject left", [](TrackingWindow& w) { typeMark(w, QStringLiteral("mb")); },
            [&](TrackingWindow& w) {
                nextSubject(w);
                nextTab();
            },
            0, [](TrackingWindow& w) { return w.gradeBook(); },
            [](TrackingWindow& w) -> const Record& { return w.grades().highlighted(); }, KVL::NRO_LEGAJO,
            KVL::FINAL1, "R", "Se deshizo su cambio: ETAPA 1 MB → R.", "ETAPA 1 R → MB",
            "BENÍTEZ, Ana · Matemática"},
        {"a tracking mark of the student left",
            [&](TrackingWindow& w) {
                // From the grade book, Ctrl+Tab turns to Contenidos. Return on Ana's tracking row
                // opens LOGRADO, and "x" is stored as "X".
                w.gradeBook()->setFocus();
                nextTab();
                w.trackingList()->setFocus();
                test::pressOnFocus(Qt::Key_Return);
                test::typeIntoFocus(QStringLiteral("x"));
                test::pressOnFocus(Qt::Key_Return);
                ASSERT_EQ(w.tracking().highlighted().text(KVG::LOGRADO), QStringLiteral("X"));
            },
            [&](TrackingWindow& w) {
                // Highlighting Luis (12) moves away from the edited student, so the undo must move
                // back to Ana.
                w.studentList()->setFocus();
                test::pressOnFocus(Qt::Key_Down);
                ASSERT_EQ(w.students().highlighted().integer(KVA::LEGAJO), 12);
                nextSubject(w);
            },
            1, [](TrackingWindow& w) { return w.trackingList(); },
            [](TrackingWindow& w) -> const Record& { return w.tracking().highlighted(); }, KVG::NRO_LEGAJO,
            KVG::LOGRADO, "", "Se deshizo su cambio: LOGRADO X → (vacío)", "LOGRADO (vacío) → X",
            "BENÍTEZ, Ana · Matemática · Fracciones"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            c.change(w);
            c.goElsewhere(w);
            // Before the undo, its button describes what it would take back, and the tooltip says
            // the same.
            const QString offered = w.undoButton()->accessibleDescription();
            EXPECT_TRUE(offered.startsWith(purpose + QStringLiteral(": ") + QString::fromUtf8(c.offered)))
                << offered.toStdString();
            EXPECT_TRUE(offered.endsWith(QStringLiteral(" (%1)").arg(QString::fromUtf8(c.offeredRow))))
                << offered.toStdString();
            EXPECT_EQ(w.undoButton()->toolTip(), offered);
            test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(w.undoButton()->accessibleDescription(), purpose); // nothing left to take back
            EXPECT_EQ(w.subjectName()->text(), QStringLiteral("Matemática"));
            EXPECT_EQ(w.tabs()->currentIndex(), c.tab);
            EXPECT_EQ(QApplication::focusWidget(), c.list(w));
            // The highlight is back on Ana's row even though the teacher had left it.
            EXPECT_EQ(c.row(w).integer(c.studentField), 11);
            EXPECT_EQ(c.row(w).text(c.field), QString::fromUtf8(c.putBack));
            EXPECT_TRUE(c.list(w)->accessibleDescription().startsWith(QString::fromUtf8(c.told)))
                << c.list(w)->accessibleDescription().toStdString();
        });
    }
    // Neither case showed any message.
    EXPECT_TRUE(recorder.messages.empty());
}

// While a cell is being edited, Ctrl+Z and Ctrl+H go to the cell's editor, not to the window's
// history commands.
TEST_P(TrackingHistory, CtrlHAndCtrlZInACellBelongToTheCell)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        typeMark(w, QStringLiteral("mb"));
        test::clickAt(w.editGradesButton());
        ASSERT_TRUE(w.gradeEditor().isEditing());
        test::typeIntoFocus(QStringLiteral("b"));
        test::pressOnFocus(Qt::Key_Z, Qt::ControlModifier); // the entry's own undo
        // Ctrl+Z undid the typed "b" inside the editor, leaving the text it opened with.
        EXPECT_EQ(w.gradeEditor().editor()->text(), QStringLiteral("MB"));
        test::pressOnFocus(Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(QApplication::activeModalWidget(), &w); // no history window
        EXPECT_TRUE(w.gradeEditor().isEditing());
        // Esc abandons the edit, so nothing new is written.
        test::pressOnFocus(Qt::Key_Escape);
    });
    // The stored mark is still the "MB" saved by typeMark.
    EXPECT_EQ(storedGrade().text(KVL::FINAL1), QStringLiteral("MB"));
    EXPECT_TRUE(recorder.messages.empty());
}

} // namespace
} // namespace kv
