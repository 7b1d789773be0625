// Rewording or deleting a catalogue entry whose tracking rows hold marks:
// the form asks first, naming how many students have marks, and does what
// the answer says (the rows keep their marks under the new wording, start
// blank after a copy, or nothing is written). The question is answered
// with keys, as a person answers it; the synchronisation then runs as the
// tracking window runs it after the catalogue.

#include "catalogue/content_form.h"
#include "catalogue/content_history.h"
#include "catalogue/sync/content_sync.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "tests/catalogue/catalogue_files.h"
#include "tests/support/gui_support.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

namespace kv {
namespace {

constexpr std::int32_t kSubject = 7;
constexpr std::int32_t kCourse = 3;
const QString kContent = QStringLiteral("Escritura de textos narrativos");
const QString kLearning = QStringLiteral("Escribe un cuento con inicio, nudo y desenlace.");
const QString kOther = QStringLiteral("Lectura en voz alta");

// A tracking row as the teacher sees it.
struct SeenRow {
    std::int32_t number;
    QString content;
    QString marks; // the four marks, first characters
    QString observation;
    bool operator==(const SeenRow&) const = default;
};

void PrintTo(const SeenRow& r, std::ostream* os)
{
    *os << r.number << " " << r.content.toStdString() << " [" << r.marks.toStdString() << "] "
        << r.observation.toStdString();
}

using RowsByStudent = std::map<std::int32_t, std::vector<SeenRow>>;

// Answers the question box the next step brings up: `answer` gets it once
// it is the active modal window and presses keys on what has the focus.
// Waiting ends with `context`.
void answerQuestion(
    QObject* context, const std::function<void(QMessageBox&)>& answer, QString* text = nullptr)
{
    QTimer::singleShot(10, context, [context, answer, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            answerQuestion(context, answer, text); // not up yet
            return;
        }
        QApplication::setActiveWindow(box);
        if (text) {
            *text = box->text();
        }
        answer(*box);
    });
}

// Tab through the box's buttons to the one that reads `label`, then Space.
std::function<void(QMessageBox&)> pressButton(const QString& label)
{
    return [label](QMessageBox& box) {
        for (int i = 0; i < 8; ++i) {
            auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (b && b->text() == label) {
                test::pressOnFocus(Qt::Key_Space);
                return;
            }
            test::pressOnFocus(Qt::Key_Tab);
        }
        ADD_FAILURE() << "no button " << label.toStdString();
        box.reject();
    };
}

std::function<void(QMessageBox&)> pressKey(Qt::Key key)
{
    return [key](QMessageBox&) { test::pressOnFocus(key); };
}

class RewordingMarks : public ::testing::Test {
protected:
    RewordingMarks()
    {
        app.errors.setPresenter(&recorder);
        files.subject(kSubject, kCourse);
        for (int i = 0; i < 5; ++i) {
            files.student(100 + i, QStringLiteral("ALUMNO %1").arg(i), kCourse);
        }
        files.entry({kSubject, kContent, kLearning, 1});
        files.entry({kSubject, kOther, QStringLiteral("Lee con fluidez."), 2});
        EXPECT_TRUE(files.sync(kSubject).ok);
        // Three students have something for the entry: an X, an X with the
        // others "-", an observation; one has only "-" (nothing of a teacher).
        mark(100, "X", {});
        mark(101, "-X--", {});
        mark(102, "", QStringLiteral("Necesita ayuda con los conectores."));
        mark(103, "----", {});
        subject = files.subjectRecord(kSubject);
    }

    void mark(std::int32_t legajo, const char* marks, const QString& observation)
    {
        FileManager& seguir = files.dict.kvseguir.access;
        Record g(files.dict.kvseguir.access.def());
        seguir.setRecordOrder();
        while (seguir.nextInRecordOrder(g) == Status::Ok) {
            if (g.integer(KVG::NRO_LEGAJO) != legajo || g.text(KVG::CONTENIDO_PRIORIZADO) != kContent) {
                continue;
            }
            const int fields[] = {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI};
            for (int i = 0; i < 4; ++i) {
                ASSERT_TRUE(g.setText(fields[i], QString::fromLatin1(marks).mid(i, 1)));
            }
            ASSERT_TRUE(g.setMemo(KVG::OBSPPI, observation));
            ASSERT_EQ(seguir.update(g), Status::Ok);
            return;
        }
        ADD_FAILURE() << "no row of " << legajo;
    }

    // The rows of the subject, read through a connection of their own.
    RowsByStudent rows()
    {
        test::RecordedErrors quiet;
        Dictionary reader(quiet.errors, folder.path());
        RowsByStudent out;
        FileManager& seguir = reader.kvseguir.access;
        Record g(reader.kvseguir.access.def());
        seguir.setRecordOrder();
        while (seguir.nextInRecordOrder(g) == Status::Ok) {
            if (g.integer(KVG::COD_MATERIA) != kSubject || g.text(KVG::CONTENIDO_PRIORIZADO) == kOther) {
                continue;
            }
            QString marks;
            for (const int f : {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI}) {
                marks += g.text(f).left(1).leftJustified(1);
            }
            out[g.integer(KVG::NRO_LEGAJO)].push_back({g.integer(KVG::NRO_REGISTRO),
                g.text(KVG::CONTENIDO_PRIORIZADO), marks, g.memo(KVG::OBSPPI)});
        }
        return out;
    }

    std::vector<QString> contents()
    {
        std::vector<QString> out;
        FileManager& aprende = app.dict.kvaprende.access;
        Record e(aprende.def());
        aprende.setRecordOrder();
        while (aprende.nextInRecordOrder(e) == Status::Ok) {
            out.push_back(e.text(KVAP::CONTENIDO_PRIORIZADO));
        }
        return out;
    }

    // The first entry, as the list hands it to the form.
    Record listedEntry()
    {
        FileManager& aprende = app.dict.kvaprende.access;
        Record e(aprende.def());
        aprende.setRecordOrder();
        EXPECT_EQ(aprende.nextInRecordOrder(e), Status::Ok);
        return e;
    }

    // Opens the form on the first entry, adds a full stop to its content,
    // presses "Aceptar" and answers the question with `answer`.
    Response retype(const std::function<void(QMessageBox&)>& answer, QString* question,
        const std::function<void(ContentForm&)>& afterwards = {})
    {
        ContentForm form(app, Request::Change, listedEntry(), subject);
        test::runWindow(form, [&] {
            test::pressOnFocus(Qt::Key_End);
            test::typeIntoFocus(QStringLiteral("."));
            answerQuestion(&form, answer, question);
            test::clickAt(form.okButton());
            if (afterwards) {
                afterwards(form);
            }
        });
        return form.response();
    }

    test::TempFolder folder;
    test::CatalogueFiles files {folder.path()};
    test::RecordingPresenter recorder;
    AppState app {folder.path()};
    Record subject {kvmateriasFile()};
};

TEST_F(RewordingMarks, KeepingTheMarksGivesTheRowsTheNewWordingAndTheSyncLeavesThem)
{
    const RowsByStudent before = rows();
    QString question;
    // The default answer: Enter.
    EXPECT_EQ(retype(pressKey(Qt::Key_Return), &question), Response::Completed);
    EXPECT_EQ(question, QStringLiteral("3 alumnos tienen marcas u observaciones en este contenido."));

    const SyncResult sync = synchroniseContents(app.dict, subject);
    ASSERT_TRUE(sync.ok) << sync.error.toStdString();
    EXPECT_EQ(sync.created, 0);
    EXPECT_EQ(sync.deleted, 0);
    EXPECT_TRUE(sync.copyBeforeDeleting.isEmpty());

    RowsByStudent expected = before;
    for (auto& [legajo, studentRows] : expected) {
        for (SeenRow& r : studentRows) {
            r.content = kContent + u'.';
        }
    }
    EXPECT_EQ(rows(), expected); // same numbers, marks and observations
    EXPECT_EQ(contents(), (std::vector<QString> {kContent + u'.', kOther}));
    EXPECT_EQ(recorder.titles(), std::vector<QString> {});
}

TEST_F(RewordingMarks, StartingBlankLeavesTheRowsToTheSyncWhichCopiesAndMakesBlankOnes)
{
    const RowsByStudent before = rows();
    EXPECT_EQ(retype(pressButton(QStringLiteral("Empezar en &blanco")), nullptr), Response::Completed);
    EXPECT_EQ(rows(), before); // the form touches no row

    const SyncResult sync = synchroniseContents(app.dict, subject);
    ASSERT_TRUE(sync.ok) << sync.error.toStdString();
    EXPECT_EQ(sync.created, 5);
    EXPECT_EQ(sync.deleted, 5);
    EXPECT_FALSE(sync.copyBeforeDeleting.isEmpty());
    const RowsByStudent after = rows();
    ASSERT_EQ(after.size(), 5u);
    for (const auto& [legajo, studentRows] : after) {
        ASSERT_EQ(studentRows.size(), 1u) << legajo;
        const SeenRow& r = studentRows.front();
        EXPECT_EQ(r.content, kContent + u'.');
        EXPECT_EQ(r.marks.trimmed(), QString()) << legajo;
        EXPECT_EQ(r.observation, QString()) << legajo;
        EXPECT_GT(r.number, before.at(legajo).front().number); // a new row
    }
}

TEST_F(RewordingMarks, GoingBackWritesNothingAndKeepsWhatWasTyped)
{
    const RowsByStudent before = rows();
    bool stillOpen = false;
    QString typed;
    EXPECT_EQ(retype(pressKey(Qt::Key_Escape), nullptr,
                  [&](ContentForm& f) {
                      stillOpen = f.isVisible();
                      typed = f.contentEntry()->text();
                      QApplication::setActiveWindow(&f); // back from the question
                      EXPECT_EQ(QApplication::focusWidget(), f.contentEntry());
                  }),
        Response::Cancelled);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(typed, kContent + u'.');
    EXPECT_EQ(contents(), (std::vector<QString> {kContent, kOther}));
    EXPECT_EQ(rows(), before);
}

TEST_F(RewordingMarks, WhenTheRowsCannotTakeTheNewWordingNothingIsWrittenAndTheFormStaysOpen)
{
    const RowsByStudent before = rows();
    test::execSql(files.dict.kvseguir.access.path(),
        "CREATE TRIGGER refuse BEFORE UPDATE ON KVSEGUIR BEGIN SELECT RAISE(ABORT, 'disk failure'); END");
    bool stillOpen = false;
    retype(pressKey(Qt::Key_Return), nullptr, [&](ContentForm& f) { stillOpen = f.isVisible(); });

    EXPECT_TRUE(stillOpen);
    // Told as any failed change, naming the tracking file; the retry
    // question's default leaves the form open.
    ASSERT_EQ(recorder.titles(),
        (std::vector<QString> {
            QStringLiteral("Record was not updated"), QStringLiteral("Record Update Error")}));
    EXPECT_TRUE(recorder.messages[0].text.contains(QStringLiteral("KVSEGUIR.TPS")));
    EXPECT_TRUE(recorder.messages[0].text.contains(QStringLiteral("disk failure")));
    EXPECT_EQ(contents(), (std::vector<QString> {kContent, kOther}));
    EXPECT_EQ(rows(), before);
}

TEST_F(RewordingMarks, ARewordedEntryWithoutMarksAsksNothing)
{
    mark(100, "", {});
    mark(101, "", {});
    mark(102, "", {}); // now no student has anything for the entry
    bool asked = false;
    const auto recordAsking = [&](QMessageBox& box) {
        asked = true;
        box.reject();
    };
    EXPECT_EQ(retype(recordAsking, nullptr), Response::Completed);
    EXPECT_FALSE(asked);
    EXPECT_EQ(contents(), (std::vector<QString> {kContent + u'.', kOther}));
}

TEST_F(RewordingMarks, DeletingAnEntryWithMarksAsksAndGoingBackKeepsIt)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        Response response;
        std::vector<QString> left;
    } const cases[] = {
        {"Enter, the default, goes back", pressKey(Qt::Key_Return), Response::Cancelled, {kContent, kOther}},
        {"Escape goes back", pressKey(Qt::Key_Escape), Response::Cancelled, {kContent, kOther}},
        {"Borrar deletes", pressButton(QStringLiteral("&Borrar con sus marcas")), Response::Completed,
            {kOther}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString question;
        QObject waiting;
        answerQuestion(&waiting, c.answer, &question);
        EXPECT_EQ(runContentForm(app, Request::Delete, listedEntry(), subject), c.response);
        EXPECT_EQ(question, QStringLiteral("3 alumnos tienen marcas u observaciones en este contenido."));
        EXPECT_EQ(contents(), c.left);
    }
    // The synchronisation then takes the rows away, after a copy.
    const SyncResult sync = synchroniseContents(app.dict, subject);
    EXPECT_EQ(sync.deleted, 5);
    EXPECT_FALSE(sync.copyBeforeDeleting.isEmpty());
}

} // namespace
} // namespace kv
