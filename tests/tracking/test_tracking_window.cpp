// The tracking window over real files: the lists follow the highlighted
// subject and student, marks are typed in place with their rules.

#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/sqlite/sqlite_db.h"
#include "shell/browse_combo.h"
#include "shell/browse_delegate.h"
#include "shell/browse_list.h"
#include "shell/edit_in_place.h"
#include "shell/text_rules.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"
#include "tests/tracking/stored_tracking.h"
#include "tracking/summary_view.h"
#include "tracking/tracking_lists.h"
#include "tracking/tracking_window.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace kv {
namespace {

constexpr int kTeacher = 100;

class TrackingTest : public ::testing::Test {
protected:
    TrackingTest()
    {
        app.errors.setPresenter(&recorder);
        // Teacher 100: two subjects of course 10 and one of course 20 (no students).
        addSubject(1, QStringLiteral("Matemática"), 10, kTeacher, QStringLiteral("Segundo Ciclo"),
            QStringLiteral("Educación Primaria"));
        addSubject(99, QStringLiteral("Otra docente"), 10, 555);
        addSubject(2, QStringLiteral("Lengua"), 10, kTeacher);
        addSubject(3, QStringLiteral("Música"), 20, kTeacher);
        addStudent(11, QStringLiteral("BENÍTEZ, Ana"), 10);
        addStudent(12, QStringLiteral("acosta, Luis"), 10);
        addGrade(11, QStringLiteral("BENÍTEZ, Ana"), 1, QString(), QStringLiteral("mb"));
        addGrade(12, QStringLiteral("acosta, Luis"), 1, QStringLiteral("R"), QString());
        addGrade(11, QStringLiteral("BENÍTEZ, Ana"), 2, QString(), QString());
        // Ana (listed second: "acosta" sorts first, capitals and small letters alike).
        addTracking(11, 1, 1, QStringLiteral("Números"), QStringLiteral("X"));
        addTracking(11, 1, 2, QStringLiteral("Fracciones"), QString());
        addTracking(11, 2, 1, QStringLiteral("Lectura"), QString());
        addTracking(12, 1, 1, QStringLiteral("Números"), QString());
    }

    void addSubject(int code, const QString& name, int course, int dni, const QString& cycle = {},
        const QString& speciality = {})
    {
        test::addRecord(app.dict.kvmaterias.access,
            {{"KVM:NRO_REGISTRO", code}, {"KVM:MATERIA", name}, {"KVM:COD_CURSO", course},
                {"KVM:DNI_DOCENTE", dni}, {"KVM:CICLO", cycle}, {"KVM:CURSO", 4}, {"KVM:DIVISION", "A"},
                {"KVM:ESPECIALIDAD", speciality}});
    }
    void addStudent(int legajo, const QString& name, int course)
    {
        test::addRecord(app.dict.kvaluap.access,
            {{"KVA:LEGAJO", legajo}, {"KVA:APELLIDO_NOMBRE", name}, {"KVA:COD_CURSO", course}});
    }
    void addGrade(int legajo, const QString& name, int subject, const QString& final1, const QString& anual)
    {
        test::addRecord(app.dict.kvlibreta.access,
            {{"KVL:NRO_LEGAJO", legajo}, {"KVL:ALUMNO", name}, {"KVL:COD_MATERIA", subject},
                {"KVL:FINAL1", final1}, {"KVL:FINALANUAL", anual}, {"KVL:OBSERVACION15", "kept"}});
    }
    void addTracking(int legajo, int subject, int order, const QString& content, const QString& logrado,
        const QString& learning = {}, const QString& observation = {})
    {
        test::addRecord(app.dict.kvseguir.access,
            {{"KVG:NRO_LEGAJO", legajo}, {"KVG:COD_MATERIA", subject}, {"KVG:NRO_ORDEN", order},
                {"KVG:CONTENIDO_PRIORIZADO", content}, {"KVG:LOGRADO", logrado},
                {"KVG:APRENDIZAJE_TRABAJO", learning}, {"KVG:OBSPPI", observation}});
    }

    // What the file holds for a tracking row, read through a second connection.
    Record storedTracking(int legajo, int subject, int order)
    {
        return test::storedTrackingRow(recordedElsewhere.errors, folder.path(), legajo, subject, order);
    }
    // Another program writes Luis's grade-book row of subject 1 (SEXO "M").
    void otherProgramChangesLuisGrades()
    {
        Dictionary other(recordedElsewhere.errors, folder.path());
        Record l(other.kvlibreta.access.def());
        l.setInteger(KVL::NRO_LEGAJO, 12);
        l.setInteger(KVL::COD_MATERIA, 1);
        ASSERT_EQ(other.kvlibreta.access.fetch(KVL::CLAVE_MATERIA_LEGAJOS, l, l), Status::Ok);
        l.setText(KVL::SEXO, QStringLiteral("M"));
        ASSERT_EQ(other.kvlibreta.access.update(l), Status::Ok);
    }
    Record storedGrade(int legajo, int subject)
    {
        Dictionary other(recordedElsewhere.errors, folder.path());
        Record l(other.kvlibreta.access.def());
        l.setInteger(KVL::NRO_LEGAJO, legajo);
        l.setInteger(KVL::COD_MATERIA, subject);
        EXPECT_EQ(other.kvlibreta.access.fetch(KVL::CLAVE_MATERIA_LEGAJOS, l, l), Status::Ok);
        return l;
    }

    QStringList column(BrowseList& list, int column)
    {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) {
            out << list.model().data(list.model().index(r, column), Qt::DisplayRole).toString();
        }
        return out;
    }

    void doubleClickCell(QTableView* view, int row, int col)
    {
        const QPoint p = view->visualRect(view->model()->index(row, col)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
    }

    // A click on a row of a list, at `x` in the list (the middle of its first column by default).
    static void clickRow(QTableView* view, int row, int x = -1)
    {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        test::clickAt(view->viewport(), QPoint(x < 0 ? cell.center().x() : x, cell.center().y()));
    }

    // The drop-down opened by a click, the next subject taken with Down and Enter.
    static void chooseNextSubject(TrackingWindow& w)
    {
        test::clickAt(w.subjectList());
        ASSERT_TRUE(w.subjectList()->view()->isVisible());
        test::pressOnFocus(Qt::Key_Down);
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_FALSE(w.subjectList()->view()->isVisible());
    }

    // The tab "Contenidos" clicked, then a student.
    static void contentsTab(TrackingWindow& w, int studentRow)
    {
        test::clickAt(w.tabs(), w.tabs()->tabRect(1).center());
        clickRow(w.studentList(), studentRow);
    }

    test::TempFolder folder;
    test::RecordingPresenter recorder;
    test::RecordedErrors recordedElsewhere;
    AppState app {folder.path()};
    const Teacher teacher {kTeacher, QStringLiteral("DOCENTE, Prueba")};
};

TEST_F(TrackingTest, SubjectsOfTheTeacherAndListsFollowTheHighlightedSubject)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("MIRADEL - Nivel Divodade 2025"));
        EXPECT_EQ(w.teacherName()->text(), QStringLiteral("DOCENTE, Prueba"));
        EXPECT_EQ(QApplication::focusWidget(), w.subjectList());
        EXPECT_EQ(column(w.subjects(), 0), (QStringList {"Matemática", "Lengua", "Música"}));
        EXPECT_EQ(column(w.grades(), 1), (QStringList {"acosta, Luis", "BENÍTEZ, Ana"}));
        EXPECT_EQ(column(w.students(), 0), (QStringList {"acosta, Luis", "BENÍTEZ, Ana"}));
        contentsTab(w, 1);
        EXPECT_EQ(column(w.tracking(), 0), (QStringList {"Números", "Fracciones"}));

        // Same course: the same students, other grade book and other tracking rows.
        chooseNextSubject(w);
        EXPECT_EQ(w.subjectName()->text(), QStringLiteral("Lengua"));
        EXPECT_EQ(column(w.grades(), 1), (QStringList {"BENÍTEZ, Ana"}));
        EXPECT_EQ(column(w.students(), 0), (QStringList {"acosta, Luis", "BENÍTEZ, Ana"}));
        EXPECT_EQ(column(w.tracking(), 0), (QStringList {"Lectura"}));
        EXPECT_TRUE(w.editTrackingButton()->isEnabled());

        // A course without students: empty lists, cleared working copy, disabled commands.
        chooseNextSubject(w);
        EXPECT_EQ(w.students().rowCount(), 0);
        EXPECT_EQ(w.students().highlighted().integer(KVA::LEGAJO), 0);
        EXPECT_EQ(w.tracking().rowCount(), 0);
        EXPECT_EQ(w.grades().rowCount(), 0);
        EXPECT_FALSE(w.editTrackingButton()->isEnabled());
        EXPECT_FALSE(w.editGradesButton()->isEnabled());
    });
    EXPECT_TRUE(recorder.messages.empty());
}

// The cycle shows its first 11 characters and the drop-down's box the
// columns it has room for; what they cut is whole under the pointer and
// for a screen reader, which also hears the rest of the subject's row.
TEST_F(TrackingTest, TextsCutByTheirRoomAreWholeUnderThePointer)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        const auto tooltipOf = [](QWidget* widget) {
            QToolTip::hideText();
            const QPoint at = widget->rect().center();
            QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
            QApplication::sendEvent(widget, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        EXPECT_EQ(w.cycleText()->text(), QStringLiteral("Segundo Cic"));
        EXPECT_EQ(w.cycleText()->toolTip(), QStringLiteral("Segundo Ciclo"));
        EXPECT_EQ(w.cycleText()->accessibleName(), QStringLiteral("Segundo Ciclo"));
        const auto shown = static_cast<BrowseComboBox*>(w.subjectList())->shownColumns();
        ASSERT_GE(shown.size(), 5u);
        EXPECT_EQ(shown[4].whole, QStringLiteral("Educación Primaria"));
        EXPECT_TRUE(shown[4].shown.endsWith(QChar(0x2026))) << qPrintable(shown[4].shown);
        EXPECT_EQ(tooltipOf(w.subjectList()),
            QStringLiteral("Matemática · Segundo Ciclo · 4 · A · Educación Primaria"));
        EXPECT_EQ(w.subjectList()->accessibleDescription(),
            QStringLiteral("Segundo Ciclo, 4, A, Educación Primaria"));

        // Nothing cut, nothing to add.
        chooseNextSubject(w);
        EXPECT_EQ(w.cycleText()->toolTip(), QString());
        EXPECT_EQ(w.cycleText()->accessibleName(), QString());
        EXPECT_EQ(tooltipOf(w.subjectList()), QString());
        EXPECT_EQ(w.subjectList()->accessibleDescription(), QStringLiteral("4, A"));
    });
}

TEST_F(TrackingTest, GradeMarksAreStoredInCapitalsAndOnlyWhenChanged)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        // "b" into ETAPA 1 of a row whose ANUAL holds "mb".
        doubleClickCell(w.gradeBook(), 1, 2);
        ASSERT_TRUE(w.gradeEditor().isEditing());
        test::typeIntoFocus(QStringLiteral("b"));
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_FALSE(w.gradeEditor().isEditing());
        EXPECT_EQ(w.grades().currentRow(), 1);

        // Four characters do not fit a mark.
        test::clickAt(w.editGradesButton());
        ASSERT_TRUE(w.gradeEditor().isEditing());
        test::typeIntoFocus(QStringLiteral("abcd"));
        EXPECT_EQ(w.gradeEditor().editor()->text(), QStringLiteral("abc"));
        test::pressOnFocus(Qt::Key_Escape); // abandoned: nothing written
    });
    const Record ana = storedGrade(11, 1);
    EXPECT_EQ(ana.text(KVL::FINAL1), QStringLiteral("B"));
    EXPECT_EQ(ana.text(KVL::FINALANUAL), QStringLiteral("MB"));
    EXPECT_EQ(ana.text(KVL::OBSERVACION15), QStringLiteral("kept"));
}

TEST_F(TrackingTest, NothingIsWrittenWhenARowIsLeftUnchangedOrAbandoned)
{
    // Another connection sees every commit to the grade book as a new data version.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(app.dict.kvlibreta.access.path()).constData(), &raw), SQLITE_OK);
    sql::Database watcher(raw);
    auto version = [&watcher] {
        sql::StatementUse use(*watcher.cached("PRAGMA data_version"));
        use->step();
        return use->columnInt(0);
    };
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        clickRow(w.gradeBook(), 0);
        const auto before = version();
        test::clickAt(w.editGradesButton());
        test::pressOnFocus(Qt::Key_Return); // "R" stays "R": no change
        test::clickAt(w.editGradesButton());
        test::typeIntoFocus(QStringLiteral("mb"));
        test::pressOnFocus(Qt::Key_Escape);
        EXPECT_EQ(version(), before);

        // A change meets another program's write made while the row was open:
        // reported, and the other program's data is not overwritten.
        test::clickAt(w.editGradesButton());
        ASSERT_NO_FATAL_FAILURE(otherProgramChangesLuisGrades());
        test::typeIntoFocus(QStringLiteral("s"));
        test::pressOnFocus(Qt::Key_Return);
        // The list shows what the file holds now.
        EXPECT_EQ(w.grades().model().record(0).text(KVL::SEXO), QStringLiteral("M"));
    });
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].title, QStringLiteral("Record Retrieval Error"));
    const Record luis = storedGrade(12, 1);
    EXPECT_EQ(luis.text(KVL::FINAL1), QStringLiteral("R"));
    EXPECT_EQ(luis.text(KVL::SEXO), QStringLiteral("M"));
}

// A real message box takes the focus from the cell being edited while it is
// shown; the refused save is told once, not again by the editor losing its
// focus to the box.
TEST_F(TrackingTest, ARefusedSaveIsToldOnceWhileItsBoxTakesTheFocus)
{
    class FocusTakingPresenter : public test::RecordingPresenter {
    public:
        Answer present(const Message& message) override
        {
            QWidget box;
            box.show();
            box.activateWindow();
            box.setFocus(Qt::ActiveWindowFocusReason);
            QCoreApplication::processEvents();
            return RecordingPresenter::present(message);
        }
    } boxes;
    app.errors.setPresenter(&boxes);
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        test::clickAt(w.editGradesButton());
        ASSERT_NO_FATAL_FAILURE(otherProgramChangesLuisGrades());
        test::typeIntoFocus(QStringLiteral("s"));
        test::pressOnFocus(Qt::Key_Return);
    });
    ASSERT_EQ(boxes.titles(), std::vector<QString> {QStringLiteral("Record Retrieval Error")});
    // What the other program stored is said.
    EXPECT_TRUE(
        boxes.messages[0].statement.contains(QStringLiteral("Record changed: KVL:SEXO \"M\" (was \"")))
        << boxes.messages[0].statement.toStdString();
}

TEST_F(TrackingTest, AnXInOneMarkPutsDashesInTheOtherThree)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 1);
        // "x" in PENDIENTE of the row whose LOGRADO holds "X".
        doubleClickCell(w.trackingList(), 0, 3);
        ASSERT_TRUE(w.trackingEditor().isEditing());
        EXPECT_EQ(w.trackingEditor().editedColumn(), 3);
        test::typeIntoFocus(QStringLiteral("x"));
        test::pressOnFocus(Qt::Key_Return);
    });
    Record g = storedTracking(11, 1, 1);
    EXPECT_EQ(g.text(KVG::PENDIENTE), QStringLiteral("X"));
    EXPECT_EQ(g.text(KVG::LOGRADO), QStringLiteral("-"));
    EXPECT_EQ(g.text(KVG::ENPROCESO), QStringLiteral("-"));
    EXPECT_EQ(g.text(KVG::PPI), QStringLiteral("-"));

    // A "-" over the X leaves no X and the others as they were.
    TrackingWindow again(app, teacher);
    test::runWindow(again, [&] {
        contentsTab(again, 1);
        doubleClickCell(again.trackingList(), 0, 3);
        test::typeIntoFocus(QStringLiteral("-"));
        test::pressOnFocus(Qt::Key_Return);
    });
    g = storedTracking(11, 1, 1);
    EXPECT_EQ(g.text(KVG::PENDIENTE), QStringLiteral("-"));
    EXPECT_EQ(g.text(KVG::LOGRADO), QStringLiteral("-"));
}

TEST_F(TrackingTest, EnteringAnXCellAndLeavingWithTabMarksTheOthers)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 1);
        clickRow(w.trackingList(), 0);
        test::clickAt(w.editTrackingButton()); // starts in LOGRADO, which holds "X"
        EXPECT_EQ(w.trackingEditor().editedColumn(), 2);
        // The mark columns are centred, and so is the text being typed.
        const auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        test::pressOnFocus(Qt::Key_Tab);
        EXPECT_EQ(w.trackingEditor().editedColumn(), 3);
        test::pressOnFocus(Qt::Key_Return);
    });
    const Record g = storedTracking(11, 1, 1);
    EXPECT_EQ(g.text(KVG::LOGRADO), QStringLiteral("X"));
    EXPECT_EQ(g.text(KVG::PENDIENTE), QStringLiteral("-"));
    EXPECT_EQ(g.text(KVG::PPI), QStringLiteral("-"));
}

TEST_F(TrackingTest, KeysMoveAsEachListSays)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        // Grade book: Tab in ANUAL ends editing; Down goes on in the next row, same column.
        test::clickAt(w.editGradesButton());
        test::pressOnFocus(Qt::Key_Tab);
        test::pressOnFocus(Qt::Key_Tab);
        EXPECT_EQ(w.gradeEditor().editedColumn(), 4);
        test::pressOnFocus(Qt::Key_Backtab);
        EXPECT_EQ(w.gradeEditor().editedColumn(), 3);
        test::pressOnFocus(Qt::Key_Down);
        EXPECT_TRUE(w.gradeEditor().isEditing());
        EXPECT_EQ(w.grades().currentRow(), 1);
        EXPECT_EQ(w.gradeEditor().editedColumn(), 3);
        test::pressOnFocus(Qt::Key_Tab);
        test::pressOnFocus(Qt::Key_Tab);
        EXPECT_FALSE(w.gradeEditor().isEditing());

        // Tracking rows: Tab in OBSPPI goes on in the next row's first mark.
        contentsTab(w, 1);
        clickRow(w.trackingList(), 0);
        test::clickAt(w.editTrackingButton());
        for (int i = 0; i < 4; ++i) {
            test::pressOnFocus(Qt::Key_Tab);
        }
        EXPECT_EQ(w.trackingEditor().editedColumn(), 6);
        test::pressOnFocus(Qt::Key_Tab);
        EXPECT_TRUE(w.trackingEditor().isEditing());
        EXPECT_EQ(w.tracking().currentRow(), 1);
        EXPECT_EQ(w.trackingEditor().editedColumn(), 2);
        test::pressOnFocus(Qt::Key_Up);
        EXPECT_EQ(w.tracking().currentRow(), 0);
        EXPECT_EQ(w.trackingEditor().editedColumn(), 2);
        test::pressOnFocus(Qt::Key_Escape);
        EXPECT_FALSE(w.trackingEditor().isEditing());
        // Esc never closes the window.
        test::pressOnFocus(Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
    });
}

// Each list moves its highlight by rows over its whole range (read a page at a
// time), never scrolls sideways, and Tab leaves it for the next control.
TEST_F(TrackingTest, ListsMoveTheirHighlightByRowsAndTabGoesOnToTheNextControl)
{
    for (int i = 1; i <= 45; ++i) {
        const QString name = QStringLiteral("ZZ %1").arg(i, 2, 10, QLatin1Char('0'));
        addStudent(200 + i, name, 10);
        addGrade(200 + i, name, 1, QString(), QString());
        addTracking(11, 1, 100 + i, QStringLiteral("Contenido %1").arg(i), QString());
    }
    using Pick = std::function<QWidget*(TrackingWindow&)>;
    struct Case {
        const char* name;
        int tab;
        Pick view;
        Pick next; // the control after the list in the tab order
        int lastRowField;
        QString lastRow;
    };
    const Case cases[] = {
        {"grade book", 0, [](TrackingWindow& w) { return w.gradeBook(); },
            [](TrackingWindow& w) { return w.subjectList(); }, KVL::ALUMNO, QStringLiteral("ZZ 45")},
        {"students", 1, [](TrackingWindow& w) { return w.studentList(); },
            [](TrackingWindow& w) { return w.contentsButton(); }, KVA::APELLIDO_NOMBRE,
            QStringLiteral("ZZ 45")},
        {"tracking rows", 1, [](TrackingWindow& w) { return w.trackingList(); },
            [](TrackingWindow& w) { return w.subjectList(); }, KVG::CONTENIDO_PRIORIZADO,
            QStringLiteral("Contenido 45")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            if (c.tab == 1) {
                test::clickAt(w.tabs(), w.tabs()->tabRect(1).center());
                clickRow(w.studentList(), 1); // Ana, whose tracking rows are listed
            }
            auto* view = static_cast<QTableView*>(c.view(w));
            auto& list = *static_cast<BrowseModel*>(view->model());
            // A click on the partly visible column at the right edge.
            clickRow(view, 0, view->viewport()->width() - 4);
            ASSERT_EQ(QApplication::focusWidget(), view);
            const auto sideways = [view] { return view->horizontalScrollBar()->value(); };
            EXPECT_EQ(sideways(), 0);

            test::pressOnFocus(Qt::Key_End);
            EXPECT_EQ(list.rowCount(), 47);
            EXPECT_EQ(view->currentIndex().row(), 46);
            EXPECT_EQ(list.record(view->currentIndex().row()).text(c.lastRowField), c.lastRow);
            EXPECT_EQ(sideways(), 0);
            test::pressOnFocus(Qt::Key_Home);
            EXPECT_EQ(view->currentIndex().row(), 0);
            for (int i = 0; i < 12; ++i) {
                test::pressOnFocus(Qt::Key_Right);
            }
            EXPECT_EQ(sideways(), 0);
            EXPECT_EQ(view->currentIndex().row(), 0);

            test::pressOnFocus(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), c.next(w));
            test::pressOnFocus(Qt::Key_Backtab);
            EXPECT_EQ(QApplication::focusWidget(), view);
            EXPECT_EQ(sideways(), 0);
        });
    }

    // The row End highlights is the one "Editar" then edits.
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        clickRow(w.gradeBook(), 0);
        test::pressOnFocus(Qt::Key_End);
        test::clickAt(w.editGradesButton());
        test::typeIntoFocus(QStringLiteral("mb"));
        test::pressOnFocus(Qt::Key_Return);
    });
    EXPECT_EQ(storedGrade(245, 1).text(KVL::FINAL1), QStringLiteral("MB"));
}

TEST_F(TrackingTest, ALineBreakInAOneLineCellIsShownAsASpaceAndStoredAsItIs)
{
    addTracking(11, 1, 3, QStringLiteral("Restas"), QString(), QStringLiteral("Suma\r\nresta"),
        QStringLiteral("uno\ndos"));
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        test::clickAt(w.tabs(), w.tabs()->tabRect(1).center());
        clickRow(w.studentList(), 1);
        EXPECT_EQ(column(w.tracking(), 1), (QStringList {QString(), QString(), "Suma resta"}));
        EXPECT_EQ(column(w.tracking(), 6), (QStringList {QString(), QString(), "uno dos"}));
        // The row edited through its observation cell: the texts stay as stored.
        clickRow(w.trackingList(), 2);
        test::clickAt(w.editTrackingButton());
        test::typeIntoFocus(QStringLiteral("x"));
        for (int i = 0; i < 4; ++i) {
            test::pressOnFocus(Qt::Key_Tab);
        }
        EXPECT_EQ(w.trackingEditor().editedColumn(), 6);
        test::pressOnFocus(Qt::Key_Return);
    });
    const Record stored = storedTracking(11, 1, 3);
    EXPECT_EQ(stored.text(KVG::LOGRADO), QStringLiteral("X"));
    EXPECT_EQ(stored.memo(KVG::APRENDIZAJE_TRABAJO), QStringLiteral("Suma\r\nresta"));
    EXPECT_EQ(stored.memo(KVG::OBSPPI), QStringLiteral("uno\ndos"));
}

TEST_F(TrackingTest, EveryHeaderOfAVisibleColumnFitsItsColumn)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        for (QTableView* view : {w.gradeBook(), w.studentList(), w.trackingList()}) {
            QHeaderView* header = view->horizontalHeader();
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < header->count(); ++c) {
                if (header->sectionViewportPosition(c) + header->sectionSize(c) > view->viewport()->width()) {
                    break; // beyond the visible width
                }
                const QString text = view->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_LE(header->fontMetrics().horizontalAdvance(text) + 2 * margin, header->sectionSize(c))
                    << qPrintable(text);
            }
        }
    });
}

// A label that names nothing in the file would leave its column blank without a word.
TEST_F(TrackingTest, EveryColumnAndRowFieldNamesSomethingOfItsFile)
{
    const struct {
        const FileDef& file;
        BrowseSetup setup;
    } lists[] = {{kvmateriasFile(), subjectListSetup()}, {kvlibretaFile(), gradeBookSetup()},
        {kvaluapFile(), studentListSetup()}, {kvseguirFile(), trackingListSetup()}};
    for (const auto& list : lists) {
        for (const BrowseColumn& c : browseColumns(list.file, list.setup.columns)) {
            EXPECT_TRUE(c.field >= 0 || c.memo >= 0) << c.format.source;
        }
        for (const char* field : list.setup.rowFields) {
            EXPECT_GE(list.file.fieldIndex(field), 0) << field;
        }
    }
}

TEST_F(TrackingTest, ThePpiObservationBoxFollowsTheHighlightedRow)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 1);
        EXPECT_TRUE(w.observationBox()->isHidden());
        clickRow(w.trackingList(), 1);
        test::clickAt(w.editTrackingButton());
        for (int i = 0; i < 3; ++i) {
            test::pressOnFocus(Qt::Key_Tab);
        }
        EXPECT_EQ(w.trackingEditor().editedColumn(), 5);
        test::typeIntoFocus(QStringLiteral("x"));
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_FALSE(w.observationBox()->isHidden());
        EXPECT_FALSE(w.saveObservationButton()->isHidden());

        test::clickAt(w.observationBox());
        test::typeIntoFocus(QString(1200, QLatin1Char('o')));
        // Tab leaves the box for its button, which Enter presses.
        test::pressOnFocus(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.saveObservationButton());
        test::pressOnFocus(Qt::Key_Return);
        clickRow(w.trackingList(), 0);
        EXPECT_TRUE(w.observationBox()->isHidden());
    });
    const Record g = storedTracking(11, 1, 2);
    EXPECT_EQ(g.text(KVG::PPI), QStringLiteral("X"));
    EXPECT_EQ(g.memo(KVG::OBSPPI), QString(1000, QLatin1Char('o')));
}

TEST_F(TrackingTest, SalirClosesAndAPendingEditIsSaved)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        test::clickAt(w.editGradesButton());
        test::typeIntoFocus(QStringLiteral("e"));
        test::clickAt(w.exitButton());
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(storedGrade(12, 1).text(KVL::FINAL1), QStringLiteral("E"));
    EXPECT_EQ(w.response(), Response::Cancelled);
    EXPECT_EQ(app.dict.kvseguir.relate.useCount(), 0);
}

TEST_F(TrackingTest, ContenidosRunsTheCatalogueThenGivesEveryStudentTheNewRows)
{
    // The catalogue window, as a stand-in: the teacher adds one entry to the subject shown.
    app.procedures.contentList = [](AppState& a, const Record& subject) {
        Record e(a.dict.kvaprende.access.def());
        e.clear();
        e.setInteger(KVAP::COD_MATERIA, subject.integer(KVM::NRO_REGISTRO));
        e.setInteger(KVAP::NRO_ORDEN, 5);
        e.setText(KVAP::CONTENIDO_PRIORIZADO, QStringLiteral("Geometría"));
        a.dict.kvaprende.access.insert(e);
    };
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 1);
        const QString student = w.students().model().record(1).text(KVA::APELLIDO_NOMBRE);
        test::clickAt(w.contentsButton());
        // Shown at once, the same student still highlighted. The rows that had
        // no catalogue entry are gone.
        EXPECT_EQ(w.students().currentRow(), 1);
        EXPECT_EQ(w.students().model().record(1).text(KVA::APELLIDO_NOMBRE), student);
        EXPECT_EQ(column(w.tracking(), 0), (QStringList {"Geometría"}));
    });
    EXPECT_TRUE(recorder.messages.empty());
    const Record luis = storedTracking(12, 1, 5);
    EXPECT_EQ(luis.text(KVG::CONTENIDO_PRIORIZADO), QStringLiteral("Geometría"));
    EXPECT_EQ(luis.text(KVG::LOGRADO), QString());
}

// A typed character moves the highlight to the next row beginning with that
// letter, in list order: accents do not count, Ñ is not N, and case counts
// only where the list respects it.
TEST_F(TrackingTest, TheStepLocatorFindsLettersAsTheListsOrderThem)
{
    addStudent(13, QStringLiteral("ÁLVAREZ, Teo"), 10);
    addStudent(14, QStringLiteral("ÑANDÚ, Eva"), 10);
    addStudent(15, QStringLiteral("NUNEZ, Rosa"), 10);
    addGrade(13, QStringLiteral("ÁLVAREZ, Teo"), 1, QString(), QString());
    using Pick = std::function<QTableView*(TrackingWindow&)>;
    const Pick students = [](TrackingWindow& w) { return w.studentList(); };
    const Pick grades = [](TrackingWindow& w) { return w.gradeBook(); };
    struct Case {
        const char* what;
        Pick view;
        int from;
        const char* typed;
        int row;
    };
    // Students (case ignored): acosta, ÁLVAREZ, BENÍTEZ, NUNEZ, ÑANDÚ.
    // Grade book (case respected): acosta, ÁLVAREZ, BENÍTEZ.
    const Case cases[] = {
        {"accented capital for a small letter", students, 0, "a", 1},
        {"around to the top", students, 1, "a", 0},
        {"Ñ", students, 0, "ñ", 4},
        {"N", students, 4, "n", 3},
        {"accented capital for a capital", grades, 0, "A", 1},
        {"small letter only", grades, 1, "a", 0},
        {"no row begins with a small b", grades, 0, "b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            if (c.view(w) == w.studentList()) {
                test::clickAt(w.tabs(), w.tabs()->tabRect(1).center());
            }
            QTableView* view = c.view(w);
            clickRow(view, c.from);
            ASSERT_EQ(view->currentIndex().row(), c.from);
            test::typeIntoFocus(QString::fromUtf8(c.typed));
            EXPECT_EQ(view->currentIndex().row(), c.row);
        });
    }
}

TEST_F(TrackingTest, PlanillaSavesTheRowBeingEditedAndIsGivenTheHighlightedSubject)
{
    int printedSubject = -1;
    QString printedMark;
    app.procedures.contentsSheet = [&](AppState&, const Record& subject) {
        printedSubject = subject.integer(KVM::NRO_REGISTRO);
        printedMark = storedTracking(11, 1, 2).text(KVG::ENPROCESO);
        return Response::Completed;
    };
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 1);
        clickRow(w.trackingList(), 1);
        test::clickAt(w.editTrackingButton());
        test::pressOnFocus(Qt::Key_Tab);
        test::pressOnFocus(Qt::Key_Tab);
        test::typeIntoFocus(QStringLiteral("x"));
        test::clickAt(w.printContentsButton());
        EXPECT_FALSE(w.trackingEditor().isEditing());
    });
    EXPECT_EQ(printedSubject, 1);
    EXPECT_EQ(printedMark, QStringLiteral("X"));
}

} // namespace
} // namespace kv

namespace kv {
namespace {

using Pick = std::function<QTableView*(TrackingWindow&)>;
const Pick kGradeBook = [](TrackingWindow& w) { return w.gradeBook(); };
const Pick kStudents = [](TrackingWindow& w) { return w.studentList(); };
const Pick kTrackingRows = [](TrackingWindow& w) { return w.trackingList(); };

// Enter on a highlighted row edits it from its first mark, as "&Editar" and
// "&Modificar" do; what is typed then is stored. Their Alt keys (Alt+E,
// Alt+M) open the cell at once: a teacher who types on straight away,
// without waiting for the button to look pressed, types into the cell.
TEST_F(TrackingTest, EnterOrTheEditKeyOnAHighlightedRowEditsItAtOnce)
{
    struct Case {
        const char* what;
        Pick view;
        std::function<EditInPlace&(TrackingWindow&)> editor;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
        std::function<QString()> stored;
        const char* expected;
    };
    const auto gradeEditor = [](TrackingWindow& w) -> EditInPlace& { return w.gradeEditor(); };
    const auto trackingEditor = [](TrackingWindow& w) -> EditInPlace& { return w.trackingEditor(); };
    const auto anasEtapa1 = [this] { return storedGrade(11, 1).text(KVL::FINAL1); };
    const auto anasLogrado = [this] { return storedTracking(11, 1, 2).text(KVG::LOGRADO); };
    const Case cases[] = {
        {"grade book, Enter (Ana's ETAPA 1)", kGradeBook, gradeEditor, Qt::Key_Return, Qt::NoModifier, "b",
            anasEtapa1, "B"},
        {"tracking rows, Enter (Ana's Fracciones, LOGRADO)", kTrackingRows, trackingEditor, Qt::Key_Return,
            Qt::NoModifier, "x", anasLogrado, "X"},
        {"grade book, Alt+E", kGradeBook, gradeEditor, Qt::Key_E, Qt::AltModifier, "b", anasEtapa1, "B"},
        {"tracking rows, Alt+M", kTrackingRows, trackingEditor, Qt::Key_M, Qt::AltModifier, "x", anasLogrado,
            "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            if (c.view(w) != w.gradeBook()) {
                contentsTab(w, 1);
            }
            clickRow(c.view(w), 1);
            test::pressOnFocus(c.key, c.modifiers);
            ASSERT_TRUE(c.editor(w).isEditing());
            EXPECT_EQ(c.editor(w).editedColumn(), 2);
            EXPECT_EQ(c.view(w)->currentIndex().row(), 1);
            test::typeIntoFocus(QString::fromUtf8(c.typed));
            test::pressOnFocus(Qt::Key_Return);
            EXPECT_FALSE(c.editor(w).isEditing());
        });
        EXPECT_EQ(c.stored(), QString::fromUtf8(c.expected));
    }
    // The student list is not edited: Enter there changes nothing.
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 1);
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.studentList());
        EXPECT_FALSE(w.trackingEditor().isEditing());
    });
}

// Ctrl+Tab and Ctrl+PgDn show the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the
// previous one (around at the ends), wherever the focus is; a list that had
// the focus hands it to the first list of the tab shown.
TEST_F(TrackingTest, CtrlTabAndCtrlPageKeysTurnTheTab)
{
    enum class From { SubjectList, GradeBook, StudentList, TrackingList, ContentsPlanilla, ObservationBox };
    struct Case {
        const char* what;
        From from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tab;
        std::function<QWidget*(TrackingWindow&)> focus; // null: the subject list keeps it
    };
    const auto kSummary = [](TrackingWindow& w) { return static_cast<QWidget*>(w.summaryView()); };
    const Case cases[] = {
        {"Ctrl+Tab in the subject list", From::SubjectList, Qt::Key_Tab, Qt::ControlModifier, 1, nullptr},
        {"Ctrl+PgDn in the grade book", From::GradeBook, Qt::Key_PageDown, Qt::ControlModifier, 1, kStudents},
        {"Ctrl+Shift+Tab in the tracking list", From::TrackingList, Qt::Key_Backtab,
            Qt::ControlModifier | Qt::ShiftModifier, 0, kGradeBook},
        {"Ctrl+PgUp in the student list", From::StudentList, Qt::Key_PageUp, Qt::ControlModifier, 0,
            kGradeBook},
        {"Ctrl+Tab on Contenidos", From::StudentList, Qt::Key_Tab, Qt::ControlModifier, 2, kSummary},
        {"Ctrl+Shift+Tab on the first tab", From::GradeBook, Qt::Key_Backtab,
            Qt::ControlModifier | Qt::ShiftModifier, 2, kSummary},
        {"Ctrl+Tab on the contents' Planilla", From::ContentsPlanilla, Qt::Key_Tab, Qt::ControlModifier, 2,
            kSummary},
        {"Ctrl+PgUp in the PPI observation box", From::ObservationBox, Qt::Key_PageUp, Qt::ControlModifier, 0,
            kGradeBook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            switch (c.from) {
            case From::SubjectList:
                break;
            case From::GradeBook:
                clickRow(w.gradeBook(), 0);
                break;
            case From::StudentList:
                contentsTab(w, 1);
                break;
            case From::TrackingList:
                contentsTab(w, 1);
                clickRow(w.trackingList(), 0);
                break;
            case From::ContentsPlanilla:
                contentsTab(w, 1);
                clickRow(w.trackingList(), 0);
                // On, past the last control of the tab, to the top band as drawn.
                test::pressOnFocus(Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), w.subjectList());
                test::pressOnFocus(Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), w.historyButton());
                test::pressOnFocus(Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), w.undoButton());
                test::pressOnFocus(Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), w.printContentsButton());
                break;
            case From::ObservationBox: // Fracciones marked PPI, its box clicked into
                contentsTab(w, 1);
                clickRow(w.trackingList(), 1);
                test::pressOnFocus(Qt::Key_Return);
                for (int i = 0; i < 3; ++i) {
                    test::pressOnFocus(Qt::Key_Tab); // on to PPI
                }
                test::typeIntoFocus(QStringLiteral("x"));
                test::pressOnFocus(Qt::Key_Return);
                test::clickAt(w.observationBox());
                ASSERT_EQ(QApplication::focusWidget(), w.observationBox());
                break;
            }
            const int rowBefore = w.tracking().currentRow();
            test::pressOnFocus(c.key, c.modifiers);
            EXPECT_EQ(w.tabs()->currentIndex(), c.tab);
            EXPECT_EQ(w.gradeBook()->isVisible(), c.tab == 0);
            EXPECT_EQ(
                QApplication::focusWidget(), c.focus ? static_cast<QWidget*>(c.focus(w)) : w.subjectList());
            EXPECT_EQ(w.tracking().currentRow(), rowBefore); // the key moved no highlight
        });
    }
}

// A tab clicked with the mouse while a list of the other tab has the focus
// hands the focus to the new tab's first list, never to a command button
// that Enter would then press.
TEST_F(TrackingTest, ATabClickedAwayFromTheFocusedListFocusesTheNewTabsFirstList)
{
    struct Case {
        const char* what;
        int tab; // clicked
        Pick focus;
    };
    const Case cases[] = {
        {"Contenidos from the grade book", 1, kStudents},
        {"Informe de Progreso from the tracking list", 0, kGradeBook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            if (c.tab == 0) {
                contentsTab(w, 1);
                clickRow(w.trackingList(), 0);
            } else {
                clickRow(w.gradeBook(), 0);
            }
            test::clickAt(w.tabs(), w.tabs()->tabRect(c.tab).center());
            EXPECT_EQ(w.tabs()->currentIndex(), c.tab);
            EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(c.focus(w)));
        });
    }
}

// A mark being typed when the tab is turned is saved first, as leaving the
// cell with Tab would.
TEST_F(TrackingTest, TurningTheTabSavesTheRowBeingEdited)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        test::clickAt(w.editGradesButton()); // acosta's ETAPA 1
        test::typeIntoFocus(QStringLiteral("mb"));
        test::pressOnFocus(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_FALSE(w.gradeEditor().isEditing());
        EXPECT_EQ(w.tabs()->currentIndex(), 1);

        clickRow(w.studentList(), 1);
        clickRow(w.trackingList(), 1);
        test::pressOnFocus(Qt::Key_Return);
        test::pressOnFocus(Qt::Key_Tab); // PENDIENTE
        test::typeIntoFocus(QStringLiteral("x"));
        test::pressOnFocus(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_FALSE(w.trackingEditor().isEditing());
        EXPECT_EQ(w.tabs()->currentIndex(), 0);
    });
    EXPECT_EQ(storedGrade(12, 1).text(KVL::FINAL1), QStringLiteral("MB"));
    EXPECT_EQ(storedTracking(11, 1, 2).text(KVG::PENDIENTE), QStringLiteral("X"));
}

// Letters typed in quick succession find the first name beginning with them,
// capitals and accents alike, over the whole list; after a pause the next
// letter starts again with the step locator.
TEST_F(TrackingTest, LettersTypedQuicklyFindTheNameBeginningWithThem)
{
    const QString names[] = {QStringLiteral("MARTÍNEZ, Ana"), QStringLiteral("MUÑOZ, Eva"),
        QStringLiteral("ÁLVAREZ, Teo"), QStringLiteral("AGUIRRE, Luz")};
    for (int i = 0; i < 4; ++i) {
        addStudent(21 + i, names[i], 10);
        addGrade(21 + i, names[i], 1, QString(), QString());
    }
    // Both lists: acosta, AGUIRRE, ÁLVAREZ, BENÍTEZ, MARTÍNEZ, MUÑOZ; the
    // grade book's step locator respects case, so a lone "m" finds nothing there.
    struct Case {
        const char* what;
        QStringList typed; // a pause between the parts
        int studentRow;
        int gradeRow;
    };
    const Case cases[] = {
        {"mu", {"mu"}, 5, 5},
        {"al", {"al"}, 2, 2},
        {"accents and capitals alike", {QStringLiteral("áL")}, 2, 2},
        {"letters no name begins with", {"mux"}, 5, 5},
        {"the same letter again", {"mm"}, 5, 0},
        {"a pause starts again", {"m", "u"}, 4, 0},
    };
    for (const Case& c : cases) {
        for (const bool students : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (students ? " (students)" : " (grade book)"));
            const Pick& view = students ? kStudents : kGradeBook;
            TrackingWindow w(app, teacher);
            test::runWindow(w, [&] {
                if (students) {
                    test::clickAt(w.tabs(), w.tabs()->tabRect(1).center());
                }
                clickRow(view(w), 0);
                for (int i = 0; i < c.typed.size(); ++i) {
                    if (i > 0) {
                        QTest::qWait(BrowseList::kTypingPause + 100);
                    }
                    test::typeIntoFocus(c.typed[i]);
                }
                EXPECT_EQ(
                    view(w)->currentIndex().row(), view(w) == w.studentList() ? c.studentRow : c.gradeRow);
            });
        }
    }

    // The student found is the one whose tracking rows are shown and edited.
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 0);
        test::typeIntoFocus(QStringLiteral("be"));
        EXPECT_EQ(w.students().highlighted().integer(KVA::LEGAJO), 11);
        EXPECT_EQ(column(w.tracking(), 0), (QStringList {"Números", "Fracciones"}));
    });
}

// The colour most of a row is painted in, as the list shows it now.
QColor rowColour(QTableView* view, int row)
{
    const QImage shot = view->viewport()->grab().toImage();
    const int y = view->visualRect(view->model()->index(row, 0)).center().y();
    std::map<QRgb, int> counts;
    for (int x = 0; x < shot.width(); ++x) {
        ++counts[shot.pixel(x, y)];
    }
    const auto most = std::max_element(
        counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return QColor(most->first);
}

// On "Contenidos" only the list that holds the focus (or whose cell is being
// edited) shows its highlight in full colour; the other one shows it lighter.
TEST_F(TrackingTest, OnlyTheListWithTheFocusShowsItsHighlightInFullColour)
{
    const QColor full(0, 128, 255);
    const QColor inactive = BrowseDelegate::kInactiveBackground;
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        contentsTab(w, 1);
        ASSERT_EQ(QApplication::focusWidget(), w.studentList());
        EXPECT_EQ(rowColour(w.studentList(), 1), full);
        EXPECT_EQ(rowColour(w.trackingList(), 0), inactive);

        for (int i = 0; i < 3; ++i) {
            test::pressOnFocus(Qt::Key_Tab); // past "Contenidos" and "Modificar", as drawn
        }
        ASSERT_EQ(QApplication::focusWidget(), w.trackingList());
        EXPECT_EQ(rowColour(w.studentList(), 1), inactive);
        EXPECT_EQ(rowColour(w.trackingList(), 0), full);

        test::pressOnFocus(Qt::Key_Return); // the cell editor has the focus now
        EXPECT_EQ(rowColour(w.trackingList(), 0), full);
        EXPECT_EQ(rowColour(w.studentList(), 1), inactive);
    });
}

// "Salir", "Planilla" and "Contenidos" answer to Alt keys that no other
// button shown with them uses.
TEST_F(TrackingTest, SalirPlanillaAndContenidosHaveAltKeysOfTheirOwn)
{
    int sheets = 0;
    int catalogues = 0;
    app.procedures.progressSheet = [&](AppState&, const Record&) {
        ++sheets;
        return Response::Completed;
    };
    app.procedures.contentsSheet = app.procedures.progressSheet;
    app.procedures.contentList = [&](AppState&, const Record&) { ++catalogues; };
    const auto altKey = [](QPushButton* b) { return QKeySequence::mnemonic(b->text()); };
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        EXPECT_EQ(altKey(w.exitButton()), QKeySequence(Qt::ALT | Qt::Key_S));
        EXPECT_EQ(altKey(w.printProgressButton()), QKeySequence(Qt::ALT | Qt::Key_P));
        EXPECT_EQ(altKey(w.printContentsButton()), QKeySequence(Qt::ALT | Qt::Key_P));
        EXPECT_EQ(altKey(w.contentsButton()), QKeySequence(Qt::ALT | Qt::Key_C));
        EXPECT_EQ(test::clashingAltKeys(&w), QStringList {});
        // An Alt key presses its button as a click does.
        test::pressOnFocus(Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheets == 1; }));

        contentsTab(w, 1);
        EXPECT_EQ(test::clashingAltKeys(&w), QStringList {});
        test::pressOnFocus(Qt::Key_P, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheets == 2; }));
        test::pressOnFocus(Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return catalogues == 1; }));
        test::pressOnFocus(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }));
    });
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// How many rows of a bar of the tab "Resumen" stand as `mark`, as a screen
// reader is told it ("Contenido Números: LOGRADO 1 (50 %), …").
int countOnSummary(TrackingWindow& w, const QString& bar, const QString& mark)
{
    const QRegularExpression line(
        QStringLiteral("^%1: .*\\b%2 (\\d+) ").arg(QRegularExpression::escape(bar), mark),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(w.summaryView()->describe());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(TrackingTest, TheSummaryFollowsAMarkAndABarOpensContenidosOnItsStudent)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        auto markFirstRow = [&](int column) {
            contentsTab(w, 1);
            clickRow(w.trackingList(), 0);
            test::pressOnFocus(Qt::Key_Return);
            for (int i = 0; i < column; ++i) {
                test::pressOnFocus(Qt::Key_Tab);
            }
            test::typeIntoFocus(QStringLiteral("x"));
            test::pressOnFocus(Qt::Key_Return);
            test::clickAt(w.tabs(), w.tabs()->tabRect(2).center());
            EXPECT_EQ(QApplication::focusWidget(), w.summaryView());
        };
        const QString numeros = QStringLiteral("Contenido Números");
        markFirstRow(0); // LOGRADO
        const int logrado = countOnSummary(w, numeros, QStringLiteral("LOGRADO"));
        const int pendiente = countOnSummary(w, numeros, QStringLiteral("PENDIENTE"));
        ASSERT_GE(logrado, 1);
        markFirstRow(1); // the same row now PENDIENTE
        EXPECT_EQ(countOnSummary(w, numeros, QStringLiteral("LOGRADO")), logrado - 1);
        EXPECT_EQ(countOnSummary(w, numeros, QStringLiteral("PENDIENTE")), pendiente + 1);

        // The first student's bar (who needs attention most); Enter opens "Contenidos" on them.
        const QStringList bars = w.summaryView()->describe().split(u'\n');
        const auto first = std::find_if(bars.begin(), bars.end(),
            [](const QString& b) { return b.startsWith(QStringLiteral("Alumno ")); });
        ASSERT_NE(first, bars.end());
        test::pressOnFocus(Qt::Key_Home);
        for (auto b = bars.begin(); b != first; ++b) {
            test::pressOnFocus(Qt::Key_Down);
        }
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_EQ(w.tabs()->currentIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), w.studentList());
        const QString last = *first;
        EXPECT_TRUE(last.startsWith(QStringLiteral("Alumno ")
            + w.students().highlighted().text(KVA::APELLIDO_NOMBRE) + QStringLiteral(":")))
            << last.toStdString();
    });
}

// A content's bar opens "Contenidos" on the highlighted student's row of
// that content (by a click or by Enter), a student's bar on that student;
// a content the student has no row of leaves the student's list in focus.
TEST_F(TrackingTest, ABarOfResumenOpensContenidosOnItsContentOrItsStudent)
{
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        const auto barOf = [&](const QString& what) {
            const QStringList bars = w.summaryView()->describe().split(u'\n');
            const auto at = std::find_if(
                bars.begin(), bars.end(), [&](const QString& b) { return b.startsWith(what + u':'); });
            EXPECT_NE(at, bars.end()) << what.toStdString();
            return static_cast<int>(at - bars.begin());
        };
        const auto openResumen = [&] {
            test::clickAt(w.tabs(), w.tabs()->tabRect(2).center());
            ASSERT_EQ(QApplication::focusWidget(), w.summaryView());
        };
        const auto highlightedContent
            = [&] { return w.tracking().highlighted().text(KVG::CONTENIDO_PRIORIZADO).trimmed(); };
        contentsTab(w, 1); // Ana: Números, then Fracciones
        ASSERT_EQ(highlightedContent(), QStringLiteral("Números"));

        openResumen();
        test::clickAt(w.summaryView(),
            w.summaryView()->barArea(barOf(QStringLiteral("Contenido Fracciones"))).center());
        EXPECT_EQ(w.tabs()->currentIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), w.trackingList());
        EXPECT_EQ(w.students().highlighted().integer(KVA::LEGAJO), 11);
        EXPECT_EQ(highlightedContent(), QStringLiteral("Fracciones"));

        openResumen();
        test::pressOnFocus(Qt::Key_Home);
        for (int i = 0; i < barOf(QStringLiteral("Contenido Números")); ++i) {
            test::pressOnFocus(Qt::Key_Down);
        }
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.trackingList());
        EXPECT_EQ(highlightedContent(), QStringLiteral("Números"));

        openResumen();
        test::clickAt(
            w.summaryView(), w.summaryView()->barArea(barOf(QStringLiteral("Alumno acosta, Luis"))).center());
        EXPECT_EQ(w.tabs()->currentIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), w.studentList());
        EXPECT_EQ(w.students().highlighted().integer(KVA::LEGAJO), 12);

        openResumen(); // Luis has no row of Fracciones
        test::clickAt(w.summaryView(),
            w.summaryView()->barArea(barOf(QStringLiteral("Contenido Fracciones"))).center());
        EXPECT_EQ(w.tabs()->currentIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), w.studentList());
        EXPECT_EQ(w.students().highlighted().integer(KVA::LEGAJO), 12);
    });
}

// Alt+P on "Resumen" prints its own sheet, of the subject chosen there.
TEST_F(TrackingTest, PlanillaOnResumenPrintsTheSummaryOfTheHighlightedSubject)
{
    std::vector<int> printed;
    app.procedures.summarySheet = [&](AppState&, const Record& subject) {
        printed.push_back(subject.integer(KVM::NRO_REGISTRO));
        return Response::Completed;
    };
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        chooseNextSubject(w);
        test::clickAt(w.tabs(), w.tabs()->tabRect(2).center());
        EXPECT_EQ(test::clashingAltKeys(&w), QStringList {});
        test::pressOnFocus(Qt::Key_P, Qt::AltModifier); // pressed as a click
        EXPECT_TRUE(QTest::qWaitFor([&] { return !printed.empty(); }));
        EXPECT_EQ(printed, std::vector<int> {w.subjects().highlighted().integer(KVM::NRO_REGISTRO)});
    });
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed.front(), 1);
}

} // namespace
} // namespace kv
