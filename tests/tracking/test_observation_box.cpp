// The PPI observation box of the tracking window: a typed observation is
// stored whichever way its row is left, or kept when it cannot be; the box
// takes what the file stores and counts down to it; cut texts of the lists
// read whole in their tooltips.

#include "data/files/kvaluap.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "shell/browse_list.h"
#include "shell/text_room_label.h"
#include "shell/text_rules.h"
#include "tests/support/gui_support.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"
#include "tests/tracking/stored_tracking.h"
#include "tracking/tracking_window.h"

#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

namespace kv {
namespace {

// Stored as each subject's KVM:DNI_DOCENTE and given to the Teacher the window runs for.
constexpr int kTeacher = 100;
// Each leaving appends its own name, so a value stored by an earlier pass cannot pass a later
// check.
const QString kTyped = QStringLiteral("Lee con apoyo de imágenes");

class ObservationTest : public ::testing::Test {
protected:
    ObservationTest()
    {
        // The app's messages go to recorder, which the tests expect to stay empty or hold exactly
        // one.
        app.errors.setPresenter(&recorder);
        // Two subjects of one course; the first student's first two rows are PPI.
        addSubject(1, QStringLiteral("Matemática"), 10);
        addSubject(2, QStringLiteral("Lengua"), 10);
        addStudent(11, QStringLiteral("ACOSTA, Luis"));
        addStudent(12, QStringLiteral("BENÍTEZ, Ana"));
        addTracking(11, 1, 1, QStringLiteral("Números"), QStringLiteral("X"));
        // This row's observation is set beforehand so the test can see it is not overwritten.
        addTracking(11, 1, 2, QStringLiteral("Fracciones"), QStringLiteral("X"), QStringLiteral("anterior"));
        addTracking(11, 2, 1, QStringLiteral("Lectura"), QString());
        // The second student's row in the same subject, checked to stay empty.
        addTracking(12, 1, 1, QStringLiteral("Números"), QStringLiteral("X"));
    }

    void addSubject(int code, const QString& name, int course)
    {
        test::addRecord(app.dict.kvmaterias.access,
            {{"KVM:NRO_REGISTRO", code}, {"KVM:MATERIA", name}, {"KVM:COD_CURSO", course},
                {"KVM:DNI_DOCENTE", kTeacher}});
    }
    void addStudent(int legajo, const QString& name)
    {
        test::addRecord(app.dict.kvaluap.access,
            {{"KVA:LEGAJO", legajo}, {"KVA:APELLIDO_NOMBRE", name}, {"KVA:COD_CURSO", 10}});
    }
    void addTracking(int legajo, int subject, int order, const QString& content, const QString& ppi,
        const QString& observation = {}, const QString& learning = {})
    {
        test::addRecord(app.dict.kvseguir.access,
            {{"KVG:NRO_LEGAJO", legajo}, {"KVG:COD_MATERIA", subject}, {"KVG:NRO_ORDEN", order},
                {"KVG:CONTENIDO_PRIORIZADO", content}, {"KVG:PPI", ppi}, {"KVG:OBSPPI", observation},
                {"KVG:APRENDIZAJE_TRABAJO", learning}});
    }

    // The observation the file holds for a tracking row, read through a second connection.
    QString storedObservation(int legajo, int subject, int order)
    {
        // Read with elsewhere's error service, so the second connection's messages never reach
        // recorder.
        return test::storedTrackingRow(elsewhere.errors, folder.path(), legajo, subject, order)
            .memo(KVG::OBSPPI);
    }

    // Every write to the tracking file fails, as on a failing disk.
    void failWrites()
    {
        // The trigger aborts every UPDATE of KVSEGUIR, whichever connection makes it.
        test::execSql(app.dict.kvseguir.access.path(),
            "CREATE TRIGGER refuse BEFORE UPDATE ON KVSEGUIR BEGIN SELECT RAISE(ABORT, 'disk failure'); END");
    }
    void allowWrites() { test::execSql(app.dict.kvseguir.access.path(), "DROP TRIGGER refuse"); }

    static void clickRow(QTableView* view, int row)
    {
        test::clickAt(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
    }

    // "Contenidos" clicked: the first student's first row is highlighted, its box shown and
    // clicked, its text selected to be typed over.
    static void intoObservationBox(TrackingWindow& w)
    {
        // Tab 1 is "Contenidos".
        test::clickAt(w.tabs(), w.tabs()->tabRect(1).center());
        ASSERT_FALSE(w.observationBox()->isHidden());
        test::clickAt(w.observationBox());
        ASSERT_EQ(QApplication::focusWidget(), w.observationBox());
        // Select all, so the typed text replaces what the box held.
        test::pressOnFocus(Qt::Key_A, Qt::ControlModifier);
    }

    // Members are built in declaration order: folder must exist before app takes its path, and app
    // is destroyed before folder is removed.
    test::TempFolder folder;
    test::RecordingPresenter recorder;
    test::RecordedErrors elsewhere;
    AppState app {folder.path()};
    const Teacher teacher {kTeacher, QStringLiteral("DOCENTE, Prueba")};
};

// The ways a teacher leaves the row whose observation was typed.
struct Leaving {
    const char* name;
    std::function<void(TrackingWindow&)> leave;
};

void otherRow(TrackingWindow& w)
{
    // Row 1 of the tracking list is the first student's second row.
    test::clickAt(w.trackingList()->viewport(),
        w.trackingList()->visualRect(w.trackingList()->model()->index(1, 0)).center());
}
void otherStudent(TrackingWindow& w)
{
    test::clickAt(w.studentList()->viewport(),
        w.studentList()->visualRect(w.studentList()->model()->index(1, 0)).center());
}
void otherSubject(TrackingWindow& w)
{
    // Down then Return picks the next subject in the list.
    test::clickAt(w.subjectList());
    test::pressOnFocus(Qt::Key_Down);
    test::pressOnFocus(Qt::Key_Return);
    // Lets the change of subject take effect before the script goes on.
    QCoreApplication::processEvents();
}
void otherTab(TrackingWindow& w)
{
    test::clickAt(w.tabs(), w.tabs()->tabRect(0).center());
}
void salir(TrackingWindow& w)
{
    test::clickAt(w.exitButton());
}
// What the desktop sends when its close button or key is used.
void closeRequest(TrackingWindow& w)
{
    w.close();
}

// Every test below runs once per entry.
const Leaving kLeavings[] = {
    {"another tracking row", otherRow},
    {"another student", otherStudent},
    {"another subject", otherSubject},
    {"the other tab", otherTab},
    {"Salir", salir},
    {"a close request", closeRequest},
};

TEST_F(ObservationTest, ATypedObservationIsStoredWhenItsRowIsLeft)
{
    for (const Leaving& l : kLeavings) {
        SCOPED_TRACE(l.name);
        const QString typed = kTyped + QStringLiteral(" (") + QString::fromUtf8(l.name) + QLatin1Char(')');
        // A fresh window per pass; each pass stores a different text.
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            intoObservationBox(w);
            test::typeIntoFocus(typed);
            l.leave(w);
        });
        EXPECT_EQ(storedObservation(11, 1, 1), typed);
        // titles().front() is evaluated only when the check fails, that is when a message exists.
        EXPECT_TRUE(recorder.messages.empty()) << qPrintable(recorder.titles().front());
        // The row left behind is the only one changed.
        EXPECT_EQ(storedObservation(11, 1, 2), QStringLiteral("anterior"));
        EXPECT_EQ(storedObservation(12, 1, 1), QString());
    }
}

TEST_F(ObservationTest, AnObservationThatCannotBeStoredStaysWithItsRow)
{
    for (const Leaving& l : kLeavings) {
        SCOPED_TRACE(l.name);
        const QString typed = kTyped + QStringLiteral(" (") + QString::fromUtf8(l.name) + QLatin1Char(')');
        // Cleared each pass, as each pass expects exactly one message.
        recorder.clear();
        TrackingWindow w(app, teacher);
        test::runWindow(w, [&] {
            intoObservationBox(w);
            test::typeIntoFocus(typed);
            // Installed only after typing, so only the save made on leaving meets it.
            failWrites();
            l.leave(w);
            // Lets queued handling of the leave run before the checks.
            QCoreApplication::processEvents();

            // Told, and back at the row with the text as typed.
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].id, Msg::UpdateFailed);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.tabs()->currentIndex(), 1);
            EXPECT_EQ(w.subjects().currentRow(), 0);
            EXPECT_EQ(w.students().currentRow(), 0);
            EXPECT_EQ(w.tracking().currentRow(), 0);
            EXPECT_FALSE(w.observationBox()->isHidden());
            EXPECT_EQ(w.observationBox()->storableText(), typed);
            EXPECT_FALSE(w.observationRoom()->isHidden());
            EXPECT_TRUE(w.observationRoom()->text().contains(QStringLiteral("no se guardó")));

            // Once the file takes writes again, the same row gets it.
            allowWrites();
            test::clickAt(w.saveObservationButton());
        });
        EXPECT_EQ(storedObservation(11, 1, 1), typed);
        EXPECT_EQ(storedObservation(12, 1, 1), QString());
    }
}

TEST_F(ObservationTest, TheBoxTakesWhatIsStoredAndCountsDownToIt)
{
    // The box's limit is the size the file defines for OBSPPI.
    const int limit = kvseguirFile().memos[KVG::OBSPPI].size;
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        intoObservationBox(w);
        StorableTextEdit* box = w.observationBox();
        TextRoomLabel* room = w.observationRoom();
        EXPECT_FALSE(room->accessibleName().isEmpty());

        // A line break is one character, as it is stored.
        test::typeIntoFocus(QString(limit - 102, QLatin1Char('a')));
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_TRUE(room->isHidden()) << "101 left";
        test::typeIntoFocus(QStringLiteral("b"));
        EXPECT_FALSE(room->isHidden());
        EXPECT_EQ(room->text(), QStringLiteral("Quedan 100 caracteres"));
        test::typeIntoFocus(QString(99, QLatin1Char('c')));
        EXPECT_EQ(room->text(), QStringLiteral("Queda 1 carácter"));
        test::typeIntoFocus(QStringLiteral("de"));
        EXPECT_EQ(box->storableText().size(), limit) << "the last key is refused";
        EXPECT_TRUE(room->text().contains(QString::number(limit))) << qPrintable(room->text());

        // A paste past the limit keeps what fits and says so.
        test::pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        test::pressOnFocus(Qt::Key_Backspace);
        EXPECT_TRUE(room->isHidden());
        // The CRLF becomes one line break, so "uno\ndos " is 8 characters and limit-8 "p" fit
        // after it.
        const QString pasted = QStringLiteral("uno\r\ndos ") + QString(1200, QLatin1Char('p'));
        QApplication::clipboard()->setText(pasted);
        test::pressOnFocus(Qt::Key_V, Qt::ControlModifier);
        const QString kept = QStringLiteral("uno\ndos ") + QString(limit - 8, QLatin1Char('p'));
        EXPECT_EQ(box->storableText(), kept);
        EXPECT_FALSE(room->isHidden());
        EXPECT_TRUE(room->text().contains(QStringLiteral("Se pegaron solo los primeros %1").arg(limit)))
            << qPrintable(room->text());
        test::clickAt(w.saveObservationButton());
        EXPECT_EQ(storedObservation(11, 1, 1), kept);
    });
}

TEST_F(ObservationTest, ACutTextReadsWholeInItsTooltip)
{
    // 300 letters after a line break make the text too long for its cell, so the view cuts it.
    const QString learning = QStringLiteral("Resolver problemas\r\n") + QString(300, QLatin1Char('l'));
    addTracking(11, 1, 3, QStringLiteral("Geometría"), QString(), {}, learning);
    TrackingWindow w(app, teacher);
    test::runWindow(w, [&] {
        test::clickAt(w.tabs(), w.tabs()->tabRect(1).center());
        QTableView* view = w.trackingList();
        // Row 2 is the row added above with order 3; column 1 shows its learning text.
        const QModelIndex cut = view->model()->index(2, 1);
        EXPECT_EQ(cut.data(Qt::ToolTipRole).toString(), learning);
        EXPECT_FALSE(view->model()->index(2, 3).data(Qt::ToolTipRole).isValid()) << "a mark column";

        const auto tooltipAt = [&](const QModelIndex& i) {
            // Hidden first, so that visibility afterwards comes only from this event.
            QToolTip::hideText();
            const QPoint at = view->visualRect(i).center();
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        EXPECT_EQ(tooltipAt(view->model()->index(2, 0)), QString()) << "\"Geometría\" is shown whole";
        const QString tip = tooltipAt(cut);
        // In the tooltip the stored CRLF reads as a single line break.
        EXPECT_TRUE(tip.contains(QStringLiteral("Resolver problemas\n") + QString(300, QLatin1Char('l'))))
            << qPrintable(tip);
    });
}

} // namespace
} // namespace kv
