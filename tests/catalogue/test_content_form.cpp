// The content form: new entries and their order numbers, changes (also one
// that meets another station's change), deletion without a window, the retry
// questions, the history copy behind Ctrl+H, and what the fields refuse.

#include "catalogue/content_form.h"
#include "catalogue/content_history.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "format/dialog_units.h"
#include "shell/text_rules.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kv {
namespace {

using Titles = std::vector<QString>;

// Ctrl+H where the focus is: the history copy's value of that field.
void recall()
{
    test::pressOnFocus(Qt::Key_H, Qt::ControlModifier);
}

// Each test gets a fresh temporary folder, an AppState over it, a recorder that takes the place of
// message windows, and a subject record standing for the one the list shows. The fixture also
// holds the request/entry pair a list would hand over, and runForm builds the form from that pair.
// A test must call askInsert or ask before runForm.
class ContentFormTest : public ::testing::Test {
protected:
    ContentFormTest()
    {
        // With the recorder as presenter, tests read the titles of the messages that were raised
        // and script their answers through recorder.answers, so no modal window blocks the run;
        // `Titles {}` means no message at all.
        app.errors.setPresenter(&recorder);
        // The subject the list shows.
        Record& m = shownSubject;
        // Number 7 is what the tests expect in COD_MATERIA of a new entry. Course 3 and teacher 77
        // come back as COD_CURSO and COD_DOCENTE, and the two texts below come back as MATERIAS
        // and DOCENTE.
        m.setInteger(KVM::NRO_REGISTRO, 7);
        m.setInteger(KVM::COD_CURSO, 3);
        m.setInteger(KVM::COD_PROFESOR, 77);
        m.setText(KVM::MATERIA, QStringLiteral("Matemática"));
        m.setText(KVM::PROFESOR, QStringLiteral("PÉREZ, ANA"));
    }

    // An entry stored by other means; returns its position.
    std::int64_t storeEntry(
        std::int32_t subject, const QString& content, std::int32_t nro = 0, std::int16_t order = 1)
    {
        // Starts from the file's own definition, cleared, so every field not set here keeps its
        // cleared value. With the defaults (nro 0, order 1), several stored entries share both
        // numbers. The returned position() is read right after the insert, and ask() hands it to
        // reget later.
        Record e(app.dict.kvaprende.access.def());
        e.clear();
        e.setInteger(KVAP::NRO_REGISTRO, nro);
        e.setInteger(KVAP::COD_MATERIA, subject);
        e.setInteger(KVAP::NRO_ORDEN, order);
        // setText and setMemo results are checked, so a value the field refuses fails the test
        // instead of quietly storing a different entry.
        EXPECT_TRUE(e.setText(KVAP::CONTENIDO_PRIORIZADO, content));
        EXPECT_TRUE(e.setMemo(KVAP::APRENDIZAJE_TRABAJO, QStringLiteral("Aprendizaje de ") + content));
        EXPECT_EQ(app.dict.kvaprende.access.insert(e), Status::Ok);
        return app.dict.kvaprende.access.position();
    }

    // What the list hands the form: the request and the entry (a blank one,
    // or the one at `position` read last).
    void askInsert()
    {
        request = Request::Insert;
        // A new Record over the file's definition is the blank entry an Insert request comes with.
        entry = Record(kvaprendeFile());
    }
    void ask(Request r, std::int64_t position)
    {
        // An ASSERT here returns only from this helper, not from the test, and leaves request as
        // it was, so a failed reget shows up as this failure plus whatever the form then does.
        ASSERT_EQ(app.dict.kvaprende.access.reget(position, entry), Status::Ok);
        request = r;
    }

    Response runForm(const std::function<void(ContentForm&)>& script)
    {
        // The form works on the fixture's entry and shownSubject. The script runs while runWindow
        // shows the window, so all key presses and clicks happen inside it; response() is read
        // once runWindow has returned.
        ContentForm form(app, request, entry, shownSubject);
        test::runWindow(form, [&] { script(form); });
        return form.response();
    }

    // Types content and learning and presses "Aceptar".
    Response addEntry(const QString& content, const QString& learning)
    {
        // The content field has the focus when the form opens (the layout test checks this), so
        // the first text goes there and Tab moves on to the learning text.
        askInsert();
        return runForm([&](ContentForm& f) {
            test::typeIntoFocus(content);
            test::pressOnFocus(Qt::Key_Tab);
            test::typeIntoFocus(learning);
            test::clickAt(f.okButton());
        });
    }

    // setRecordOrder restarts the walk and nextInRecordOrder fills e until it stops returning Ok.
    // The result holds entries of every subject, and is empty for an empty file. The first test
    // relies on back() being the entry just added.
    std::vector<Record> entries()
    {
        std::vector<Record> out;
        FileManager& aprende = app.dict.kvaprende.access;
        Record e(aprende.def());
        aprende.setRecordOrder();
        while (aprende.nextInRecordOrder(e) == Status::Ok) {
            out.push_back(e);
        }
        return out;
    }

    // Runs SQL on KVAPRENDE.TPS as another program would.
    void runOnKvaprende(const std::string& sql)
    {
        // A second sqlite3 connection on the same path, apart from the FileManager's own. The
        // open() call first makes sure the file and its KVAPRENDE table exist. Result rows are
        // ignored (null callback); a failing statement only fails the EXPECT.
        ASSERT_TRUE(app.dict.kvaprende.access.open()); // made when missing
        sqlite3* other = nullptr;
        ASSERT_EQ(
            sqlite3_open(QFile::encodeName(app.dict.kvaprende.access.path()).constData(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }

    // A failure planted in the file, as a damaged disk or another program might cause.
    void refuseInKvaprende(const char* operation)
    {
        // A BEFORE trigger ending in RAISE(ABORT) makes every statement of that kind on KVAPRENDE
        // fail, from any connection, for the rest of the test. Tests therefore store their entries
        // first and plant the refusal afterwards.
        runOnKvaprende(std::string("CREATE TRIGGER refuse BEFORE ") + operation
            + " ON KVAPRENDE BEGIN SELECT RAISE(ABORT, 'disk failure'); END");
    }

    // Members are built in this order, so the folder exists before AppState opens files in it, and
    // they are destroyed in reverse, so app goes before the folder is removed.
    test::TempFolder folder;
    test::RecordingPresenter recorder;
    AppState app {folder.path()};
    Record shownSubject {kvmateriasFile()};
    Request request = Request::Insert;
    Record entry {kvaprendeFile()};
};

// With no other entries the new one gets order 1. With 12 entries spread over other subjects it
// gets 13, so the number counts the whole file, not subject 7 alone. The record number stays 0.
TEST_F(ContentFormTest, ANewEntryGetsTheSubjectAndTheNextOrderNumberOfTheWholeFile)
{
    struct {
        int existing;
        std::int32_t order;
    } const cases[] = {{0, 1}, {12, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        // Emptying the table through SQL resets each case. Otherwise the second case would also
        // count the entry added by the first and expect 14, not 13.
        runOnKvaprende("DELETE FROM KVAPRENDE");
        for (int i = 0; i < c.existing; ++i) {
            // i % 3 spreads the entries over subjects 1, 2 and 3, none of them the shown subject
            // 7.
            storeEntry(1 + i % 3, QStringLiteral("Contenido %1").arg(i)); // entries of any subjects
        }
        EXPECT_EQ(addEntry(QStringLiteral("Fracciones"), QStringLiteral("Compara fracciones.")),
            Response::Completed);
        // Reading the record at the file's current position after the form has finished checks
        // where the form leaves the file: on the record it inserted.
        Record current(kvaprendeFile());
        ASSERT_EQ(app.dict.kvaprende.access.reget(app.dict.kvaprende.access.position(), current), Status::Ok);
        const Record stored = entries().back();
        EXPECT_EQ(stored.integer(KVAP::NRO_ORDEN), c.order);
        EXPECT_EQ(stored.integer(KVAP::NRO_REGISTRO), 0);
        EXPECT_EQ(stored.integer(KVAP::COD_MATERIA), 7);
        EXPECT_EQ(stored.integer(KVAP::COD_CURSO), 3);
        EXPECT_EQ(stored.integer(KVAP::COD_DOCENTE), 77);
        EXPECT_EQ(stored.text(KVAP::MATERIAS), QStringLiteral("Matemática"));
        EXPECT_EQ(stored.text(KVAP::DOCENTE), QStringLiteral("PÉREZ, ANA"));
        EXPECT_EQ(stored.text(KVAP::CONTENIDO_PRIORIZADO), QStringLiteral("Fracciones"));
        EXPECT_EQ(stored.memo(KVAP::APRENDIZAJE_TRABAJO), QStringLiteral("Compara fracciones."));
        EXPECT_EQ(current, stored); // the file's current record is the entry as stored
    }
    EXPECT_EQ(recorder.titles(), Titles {});
}

// Three inserts in a row, each with record number 0. They must raise no message, and their orders
// must run 1, 2, 3 in record order.
TEST_F(ContentFormTest, NewEntriesAreAllStoredWithNumberZeroWithoutDuplicateKeyMessages)
{
    for (const char* content : {"Uno", "Dos", "Tres"}) {
        EXPECT_EQ(addEntry(QString::fromUtf8(content), QStringLiteral("Algo")), Response::Completed);
    }
    const std::vector<Record> stored = entries();
    ASSERT_EQ(stored.size(), 3u);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].integer(KVAP::NRO_REGISTRO), 0);
        EXPECT_EQ(stored[i].integer(KVAP::NRO_ORDEN), static_cast<std::int32_t>(i + 1));
    }
    EXPECT_EQ(recorder.titles(), Titles {});
}

TEST_F(ContentFormTest, LeavingWithoutAceptarStoresNothingAndAsksNothing)
{
    // Three ways out: the Cancelar button, Escape, and closing the window directly. Each must hide
    // the form and answer Cancelled, even though both fields hold typed text.
    const std::function<void(ContentForm&)> ways[] = {
        [](ContentForm& f) { test::clickAt(f.cancelButton()); },
        [](ContentForm&) { test::pressOnFocus(Qt::Key_Escape); },
        [](ContentForm& f) { f.close(); },
    };
    for (const auto& leave : ways) {
        askInsert();
        const Response response = runForm([&](ContentForm& f) {
            test::typeIntoFocus(QStringLiteral("Fracciones"));
            test::pressOnFocus(Qt::Key_Tab);
            test::typeIntoFocus(QStringLiteral("Compara fracciones."));
            leave(f);
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(response, Response::Cancelled);
    }
    EXPECT_EQ(app.dict.kvaprende.access.recordCount(), 0);
    EXPECT_EQ(recorder.titles(), Titles {});
}

// Enter in the one-line content accepts the form as "Aceptar" does; in the
// learning text it starts a new line.
TEST_F(ContentFormTest, EnterInTheContentAcceptsTheForm)
{
    // Return in the learning text adds a line break and leaves the form open. Shift+Backtab goes
    // back to the content entry, and the keypad Enter (KeypadModifier) accepts the form there.
    // That is why the memo is stored with "\n" between the two typed parts.
    askInsert();
    const Response response = runForm([](ContentForm& f) {
        test::typeIntoFocus(QStringLiteral("Fracciones"));
        test::pressOnFocus(Qt::Key_Tab);
        test::typeIntoFocus(QStringLiteral("Compara"));
        test::pressOnFocus(Qt::Key_Return);
        test::typeIntoFocus(QStringLiteral("fracciones."));
        EXPECT_TRUE(f.isVisible());
        test::pressOnFocus(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), f.contentEntry());
        test::pressOnFocus(Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(response, Response::Completed);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries().front().text(KVAP::CONTENIDO_PRIORIZADO), QStringLiteral("Fracciones"));
    EXPECT_EQ(entries().front().memo(KVAP::APRENDIZAJE_TRABAJO), QStringLiteral("Compara\nfracciones."));
    EXPECT_EQ(recorder.titles(), Titles {});
}

TEST_F(ContentFormTest, CtrlHRecallsTheLastCompletedContentAndNeverTouchesTheLearning)
{
    // Before any form has completed, Ctrl+H puts an empty history value into the content entry,
    // replacing what was typed. In the learning text it leaves the text as typed.
    askInsert();
    runForm([](ContentForm& f) {
        test::typeIntoFocus(QStringLiteral("a medio escribir"));
        recall();
        EXPECT_EQ(f.contentEntry()->text(), QString()); // nothing completed since the start
        test::pressOnFocus(Qt::Key_Tab);
        test::typeIntoFocus(QStringLiteral("Lo aprendido"));
        recall();
        EXPECT_EQ(f.learningText()->toPlainText(), QStringLiteral("Lo aprendido"));
    });
    ASSERT_EQ(
        addEntry(QStringLiteral("Fracciones"), QStringLiteral("Compara fracciones.")), Response::Completed);

    // Kept from one call of the form to the next.
    askInsert();
    // After addEntry completed "Fracciones", a new form recalls it. The history therefore outlives
    // each ContentForm object.
    runForm([](ContentForm& f) {
        recall();
        EXPECT_EQ(f.contentEntry()->text(), QStringLiteral("Fracciones"));
        test::pressOnFocus(Qt::Key_Tab);
        test::typeIntoFocus(QStringLiteral("Otro aprendizaje"));
        recall();
        EXPECT_EQ(f.learningText()->toPlainText(), QStringLiteral("Otro aprendizaje"));
    });
}

// Stored as record 55, order 4, under subject code 7 but with course 1, teacher 5 and older names.
// Accepting it unchanged must keep the record number and order and take course, teacher and both
// names from shownSubject.
TEST_F(ContentFormTest, AnEntryAcceptedUntouchedIsRewrittenWithTheCurrentSubject)
{
    // Stored under the subject's former name, course and teacher.
    Record e(app.dict.kvaprende.access.def());
    e.clear();
    e.setInteger(KVAP::NRO_REGISTRO, 55);
    e.setInteger(KVAP::COD_MATERIA, 7);
    e.setInteger(KVAP::COD_CURSO, 1);
    e.setInteger(KVAP::COD_DOCENTE, 5);
    e.setInteger(KVAP::NRO_ORDEN, 4);
    e.setText(KVAP::MATERIAS, QStringLiteral("Matemática I"));
    e.setText(KVAP::DOCENTE, QStringLiteral("GÓMEZ, LUIS"));
    e.setText(KVAP::CONTENIDO_PRIORIZADO, QStringLiteral("Fracciones"));
    // The hard space (U+00A0) and the line break check that the round trip through the learning
    // field gives back the exact memo.
    const QString learning = QStringLiteral("Compara\u00A0fracciones:\nmedios y cuartos.");
    e.setMemo(KVAP::APRENDIZAJE_TRABAJO, learning);
    ASSERT_EQ(app.dict.kvaprende.access.insert(e), Status::Ok);
    ask(Request::Change, app.dict.kvaprende.access.position());

    EXPECT_EQ(runForm([](ContentForm& f) { test::clickAt(f.okButton()); }), Response::Completed);
    const Record stored = entries().front();
    EXPECT_EQ(stored.integer(KVAP::NRO_REGISTRO), 55);
    EXPECT_EQ(stored.integer(KVAP::NRO_ORDEN), 4);
    EXPECT_EQ(stored.integer(KVAP::COD_CURSO), 3);
    EXPECT_EQ(stored.integer(KVAP::COD_DOCENTE), 77);
    EXPECT_EQ(stored.text(KVAP::MATERIAS), QStringLiteral("Matemática"));
    EXPECT_EQ(stored.text(KVAP::DOCENTE), QStringLiteral("PÉREZ, ANA"));
    EXPECT_EQ(stored.text(KVAP::CONTENIDO_PRIORIZADO), QStringLiteral("Fracciones"));
    EXPECT_EQ(stored.memo(KVAP::APRENDIZAJE_TRABAJO), learning); // line break and hard space kept
    EXPECT_EQ(recorder.titles(), Titles {});
}

// After one stored entry, inserts are refused. Aceptar then shows "Record Insert Error", the form
// stays open with the focus back on the content, and Cancelar closes it with Cancelled. The file
// still holds only the first entry.
TEST_F(ContentFormTest, AFailedInsertIsReportedAndTheFormStaysOpen)
{
    storeEntry(7, QStringLiteral("Decimales"));
    refuseInKvaprende("INSERT");
    askInsert();
    const Response response = runForm([&](ContentForm& f) {
        test::typeIntoFocus(QStringLiteral("Fracciones"));
        test::pressOnFocus(Qt::Key_Tab);
        test::clickAt(f.okButton());
        EXPECT_EQ(recorder.titles(), Titles {QStringLiteral("Record Insert Error")});
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), f.contentEntry());
        test::clickAt(f.cancelButton());
    });
    EXPECT_EQ(response, Response::Cancelled);
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(ContentFormTest, AChangeThatMeetsAnotherStationsChangeShowsItAndCtrlHBringsTheContentBack)
{
    const std::int64_t position = storeEntry(7, QStringLiteral("Fracciones"));
    ask(Request::Change, position);
    const Response response = runForm([&](ContentForm& f) {
        // Ctrl+A selects the loaded content, so the typed text replaces it rather than adding to
        // it.
        test::pressOnFocus(Qt::Key_A, Qt::ControlModifier);
        test::typeIntoFocus(QStringLiteral("Fracciones equivalentes"));

        // Meanwhile another program changes the same entry.
        test::RecordedErrors otherErrors;
        // A second Dictionary over the same folder plays another station. Its own error sink keeps
        // its messages out of the recorder, so the title checks count only the form's. Its update
        // lands between the form's read and its Aceptar.
        Dictionary other(otherErrors.errors, folder.path());
        Record theirs(other.kvaprende.access.def());
        ASSERT_EQ(other.kvaprende.access.reget(position, theirs), Status::Ok);
        theirs.setText(KVAP::CONTENIDO_PRIORIZADO, QStringLiteral("Fracciones y decimales"));
        theirs.setMemo(KVAP::APRENDIZAJE_TRABAJO, QStringLiteral("Lo que escribió otro."));
        ASSERT_EQ(other.kvaprende.access.update(theirs), Status::Ok);

        test::clickAt(f.okButton());
        EXPECT_EQ(recorder.titles(), Titles {QStringLiteral("Record Was Not Updated")});
        ASSERT_TRUE(f.isVisible());
        // After the clash, the form shows the other station's content and learning. Ctrl+H then
        // brings back the content typed before, which was never stored. The second Aceptar stores
        // that content together with the other station's learning, with one message in all.
        EXPECT_EQ(f.contentEntry()->text(), QStringLiteral("Fracciones y decimales"));
        EXPECT_EQ(f.learningText()->toPlainText(), QStringLiteral("Lo que escribió otro."));
        EXPECT_EQ(QApplication::focusWidget(), f.contentEntry());
        recall();
        EXPECT_EQ(f.contentEntry()->text(), QStringLiteral("Fracciones equivalentes"));
        test::clickAt(f.okButton());
    });
    EXPECT_EQ(response, Response::Completed);
    const Record stored = entries().front();
    EXPECT_EQ(stored.text(KVAP::CONTENIDO_PRIORIZADO), QStringLiteral("Fracciones equivalentes"));
    EXPECT_EQ(stored.memo(KVAP::APRENDIZAJE_TRABAJO), QStringLiteral("Lo que escribió otro."));
    EXPECT_EQ(recorder.titles().size(), 1u);
}

TEST_F(ContentFormTest, AChangeToAnEntryAnotherStationDeletedIsNotWrittenBack)
{
    const std::int64_t position = storeEntry(7, QStringLiteral("Fracciones"));
    storeEntry(7, QStringLiteral("Decimales"));
    ask(Request::Change, position);
    const Response response = runForm([&](ContentForm& f) {
        // The typed text goes in at the cursor; the only check on it is that it never reaches the
        // file.
        test::typeIntoFocus(QStringLiteral(" comunes"));
        test::RecordedErrors otherErrors;
        Dictionary other(otherErrors.errors, folder.path());
        Record theirs(other.kvaprende.access.def());
        ASSERT_EQ(other.kvaprende.access.reget(position, theirs), Status::Ok);
        // deleteRecord removes the record the second station read last, the one at position.
        ASSERT_EQ(other.kvaprende.access.deleteRecord(), Status::Ok);
        test::clickAt(f.okButton());
    });
    // Aceptar on a vanished entry shows "Record Retrieval Error" and closes with Cancelled. The
    // remaining entry, "Decimales", comes through untouched, so the change was not written to
    // another record either.
    EXPECT_EQ(response, Response::Cancelled);
    EXPECT_EQ(recorder.titles(), Titles {QStringLiteral("Record Retrieval Error")});
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries().front().text(KVAP::CONTENIDO_PRIORIZADO), QStringLiteral("Decimales"));
}

TEST_F(ContentFormTest, AFailedChangeAsksWhetherToSaveAgain)
{
    const QString notice = QStringLiteral("Record was not updated");
    const QString question = QStringLiteral("Record Update Error");
    struct {
        const char* name;
        // Every failed update first shows the notice "Record was not updated", answered Ok, then
        // the question "Record Update Error". No closes the form, Cancel returns to it, and Yes
        // saves again, which fails again and so repeats both.
        std::vector<Answer> answers; // the notices are answered "OK"
        Titles titles;
        bool stillOpen; // "Cancel": back to the content entry
    } const cases[] = {
        {"No", {Answer::Ok, Answer::No}, {notice, question}, false},
        {"Cancel", {Answer::Ok, Answer::Cancel}, {notice, question}, true},
        {"YesThenNo", {Answer::Ok, Answer::Yes, Answer::Ok, Answer::No}, {notice, question, notice, question},
            false},
    };
    const std::int64_t position = storeEntry(7, QStringLiteral("Fracciones"));
    // The refusal is planted once for all cases; each case still starts from the stored
    // "Fracciones", since no update ever succeeds.
    refuseInKvaprende("UPDATE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is cleared and refilled per case, and the answers are used up in order by
        // the notices and questions.
        recorder.clear();
        recorder.answers.assign(c.answers.begin(), c.answers.end());
        ask(Request::Change, position);
        const Response response = runForm([&](ContentForm& f) {
            test::typeIntoFocus(QStringLiteral(" comunes"));
            test::clickAt(f.okButton());
            EXPECT_EQ(f.isVisible(), c.stillOpen);
            if (c.stillOpen) {
                EXPECT_EQ(QApplication::focusWidget(), f.contentEntry());
            }
        });
        // Every case ends Cancelled, including the one that leaves the form open when the script
        // ends.
        EXPECT_EQ(response, Response::Cancelled);
        EXPECT_EQ(recorder.titles(), c.titles);
        EXPECT_EQ(entries().front().text(KVAP::CONTENIDO_PRIORIZADO), QStringLiteral("Fracciones"));
    }
}

TEST_F(ContentFormTest, DeleteRemovesTheEntryWithoutWindowOrQuestion)
{
    const std::int64_t first = storeEntry(7, QStringLiteral("Fracciones"));
    storeEntry(7, QStringLiteral("Decimales"));
    // A Delete request goes through runContentForm rather than a ContentForm object, so it needs
    // no script.
    ask(Request::Delete, first);
    app.errors.setProcedureName(QStringLiteral("ABM_CONTENIDOS"));

    bool windowShown = false;
    // The timer is tied to guard, so its lambda cannot run after guard goes out of scope. With
    // delay 0 it fires on the first event-loop turn, the moment a modal window would be waiting.
    QObject guard; // a window would block: close it and say so
    QTimer::singleShot(0, &guard, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            windowShown = true;
            modal->close();
        }
    });
    const Response response = runContentForm(app, request, entry, shownSubject);

    EXPECT_FALSE(windowShown);
    EXPECT_EQ(response, Response::Completed);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries().front().text(KVAP::CONTENIDO_PRIORIZADO), QStringLiteral("Decimales"));
    EXPECT_EQ(recorder.titles(), Titles {});
    // Besides removing the first entry, the delete must write no "Cargar_Contenido" setting, leave
    // the procedure name set above, and end with the relate use count at 0.
    EXPECT_FALSE(app.ini.fetch(QStringLiteral("Cargar_Contenido"), false).has_value());
    EXPECT_EQ(app.errors.procedureName(), QStringLiteral("ABM_CONTENIDOS"));
    EXPECT_EQ(app.dict.kvaprende.relate.useCount(), 0);
}

TEST_F(ContentFormTest, AFailedDeleteIsTriedAgainForAsLongAsTheAnswerIsYes)
{
    const std::int64_t position = storeEntry(7, QStringLiteral("Fracciones"));
    refuseInKvaprende("DELETE");
    // The answers, in order: Ok to the notice, Yes to try again, Ok to the second notice, No to
    // stop. That makes two rounds of notice and question.
    recorder.answers = {Answer::Ok, Answer::Yes, Answer::Ok, Answer::No};
    ask(Request::Delete, position);
    const Response response = runContentForm(app, request, entry, shownSubject);

    const QString notice = QStringLiteral("Record was not deleted");
    const QString question = QStringLiteral("Record Delete Error");
    EXPECT_EQ(recorder.titles(), (Titles {notice, question, notice, question}));
    EXPECT_EQ(response, Response::Cancelled);
    EXPECT_EQ(entries().size(), 1u);
}

// The content takes up to 255 characters and the learning up to 1000, and only characters
// Windows-1252 can hold. Each refusal starts from `before`, then types or pastes `entered`. The
// field must keep `before`, and inputRefused must fire once with a reason naming the limit or the
// character in «».
TEST_F(ContentFormTest, FieldsRefuseWhatCannotBeStoredAndSayWhy)
{
    const QString content255(255, QLatin1Char('c'));
    // 998 'a' plus two characters make exactly 1000, the learning limit. € and … exist in
    // Windows-1252, so the text sits at the limit with no foreign character.
    const QString learning1000 = QString(998, QLatin1Char('a')) + QStringLiteral("€…"); // in Windows-1252
    askInsert();
    const Response response = runForm([&](ContentForm& f) {
        // What a person does: click into the field, select all, type over it.
        auto retype = [](QWidget* field, const QString& t) {
            test::clickAt(field);
            test::pressOnFocus(Qt::Key_A, Qt::ControlModifier);
            test::typeIntoFocus(t);
        };
        auto setContent = [&](const QString& t) { retype(f.contentEntry(), t); };
        auto setLearning = [&](const QString& t) { retype(f.learningText(), t); };
        auto content = [&] { return f.contentEntry()->text(); };
        auto learning = [&] { return f.learningText()->toPlainText(); };
        struct {
            const char* name;
            std::function<void(const QString&)> set;
            std::function<QString()> get;
            QWidget* field;
            QString before;
            QString entered;
            bool pasted;
            const char* reason; // part of the reason shown
        } const refusals[] = {
            {"content too long", setContent, content, f.contentEntry(), content255, "x", false, "255"},
            {"content character", setContent, content, f.contentEntry(), "Fracciones", "中", false, "«中»"},
            {"content pasted with a foreign character", setContent, content, f.contentEntry(), "Fracciones",
                " y más 中 texto", true, "«中»"},
            {"learning too long", setLearning, learning, f.learningText(), learning1000, "x", false, "1000"},
            {"learning character", setLearning, learning, f.learningText(), "Lee", "😀", false, "«😀»"},
            {"learning pasted with a foreign character", setLearning, learning, f.learningText(), "Lee",
                " cuentos ✓ breves", true, "«✓»"},
        };
        for (const auto& r : refusals) {
            SCOPED_TRACE(r.name);
            r.set(r.before);
            // The spy is made after `before` is in place, so only the refusal of `entered` can
            // count.
            QSignalSpy refused(&f, &ContentForm::inputRefused);
            if (r.pasted) {
                // A paste holding one foreign character among allowed ones is refused whole; the
                // allowed part is not kept.
                QApplication::clipboard()->setText(r.entered);
                test::pressOnFocus(Qt::Key_V, Qt::ControlModifier);
            } else {
                test::typeIntoFocus(r.entered);
            }
            EXPECT_EQ(r.get(), r.before); // refused whole, never cut
            ASSERT_EQ(refused.count(), 1);
            // The first argument of the first emission is the reason text.
            const QString why = refused.front().front().toString();
            EXPECT_TRUE(why.contains(QString::fromUtf8(r.reason))) << qPrintable(why);
        }
        // Up to the limits, all is taken.
        setContent(content255);
        setLearning(learning1000);
        // Both fields filled exactly to their limits are accepted and stored unchanged.
        test::clickAt(f.okButton());
    });
    EXPECT_EQ(response, Response::Completed);
    const Record stored = entries().front();
    EXPECT_EQ(stored.text(KVAP::CONTENIDO_PRIORIZADO), content255);
    EXPECT_EQ(stored.memo(KVAP::APRENDIZAJE_TRABAJO), learning1000);
}

TEST_F(ContentFormTest, WindowFollowsItsLayout)
{
    askInsert();
    runForm([](ContentForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Actualización Aprendizajes ..."));
        // Sizes and places are given in dialog units and converted with the form's own font, so
        // the pixel checks hold for any font in use.
        const DialogUnits du(f.font());
        EXPECT_EQ(f.size(), du.toPixels(0, 0, 440, 120).size());
        EXPECT_EQ(f.palette().color(QPalette::Window), QColor(230, 230, 230));
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        struct {
            QWidget* w;
            QRect units;
        } const placed[] = {
            {f.contentEntry(), {136, 8, 300, 12}},
            {f.learningText(), {136, 24, 300, 56}},
            {f.okButton(), {244, 92, 92, 24}},
            {f.cancelButton(), {344, 92, 92, 24}},
        };
        for (const auto& p : placed) {
            EXPECT_EQ(
                p.w->geometry(), du.toPixels(p.units.x(), p.units.y(), p.units.width(), p.units.height()))
                << qPrintable(p.w->accessibleName());
        }
        // Only the positions of the two prompts are checked, not their sizes.
        EXPECT_EQ(f.contentPrompt()->pos(), du.toPixels(8, 8, 0, 0).topLeft());
        EXPECT_EQ(f.learningPrompt()->pos(), du.toPixels(8, 24, 0, 0).topLeft());
        EXPECT_TRUE(f.contentPrompt()->font().bold());
        EXPECT_EQ(f.okButton()->text(), QStringLiteral("Aceptar"));
        EXPECT_EQ(f.cancelButton()->text(), QStringLiteral("Cancelar"));
        // Tab order: content, learning, Aceptar, Cancelar.
        EXPECT_EQ(QApplication::focusWidget(), f.contentEntry());
        // Starting from the content entry, each Tab must move the focus to the next widget in this
        // list.
        for (QWidget* next : {static_cast<QWidget*>(f.learningText()), static_cast<QWidget*>(f.okButton()),
                 static_cast<QWidget*>(f.cancelButton())}) {
            test::pressOnFocus(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next);
        }
    });
}

} // namespace
} // namespace kv
