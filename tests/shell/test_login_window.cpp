// The login: D.N.I. lookup, the date of birth as password, and "Salir".

#include "data/files/kvmaterias.h"
#include "data/sqlite/table_schema.h"
#include "shell/login_window.h"
#include "shell/typed_entry.h"
#include "tests/support/gui_support.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace kv {
namespace {

class LoginTest : public ::testing::Test {
protected:
    LoginTest()
    {
        app.errors.setPresenter(&recorder);
        app.procedures.trackingWindow = [this](AppState& a, const Teacher& teacher) {
            ++trackingCalls;
            // The teacher's first subject in key order, as the tracking window lists them.
            Record subject(a.dict.kvmaterias.access.def());
            subject.setInteger(KVM::DNI_DOCENTE, teacher.dni);
            EXPECT_EQ(a.dict.kvmaterias.access.fetch(KVM::CLAVE_DNI_PROFESOR, subject, subject), Status::Ok);
            subjectAtCall = subject.text(KVM::MATERIA);
            teacherAtCall = teacher;
        };
    }

    void addSubject(const QString& materia, std::int32_t dni, const QString& teacher, Date birth)
    {
        test::addRecord(app.dict.kvmaterias.access,
            {{"KVM:MATERIA", materia}, {"KVM:DNI_DOCENTE", dni}, {"KVM:PROFESOR", teacher},
                {"KVM:KVP_FECHANAC", birth}});
    }

    // Types a D.N.I. where the focus is and accepts it with Enter.
    static void enterDni(const QString& dni)
    {
        test::typeIntoFocus(dni);
        test::pressOnFocus(Qt::Key_Return);
    }

    // Types the date where the focus is and presses "Aceptar".
    static void enterDate(LoginWindow& w, const QString& digits)
    {
        test::typeIntoFocus(digits);
        test::clickAt(w.acceptDate());
    }

    test::TempFolder folder;
    test::RecordingPresenter recorder;
    AppState app {folder.path()};
    int trackingCalls = 0;
    QString subjectAtCall;
    Teacher teacherAtCall;
};

TEST_F(LoginTest, KnownDniAsksForTheDateAndTheRightDateOpensTheTrackingWindow)
{
    addSubject(QStringLiteral("Matemática"), 20345678, QStringLiteral("GONZÁLEZ, María"), {14, 3, 1978});
    LoginWindow w(app);
    bool closedAfterTracking = false;
    test::runWindow(w, [&] {
        EXPECT_TRUE(w.acceptDate()->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), w.dniEntry());
        enterDni(QStringLiteral("20345678"));
        EXPECT_TRUE(w.dniEntry()->isHidden());
        EXPECT_TRUE(w.dniLabel()->isHidden());
        EXPECT_TRUE(w.acceptDni()->isHidden());
        EXPECT_FALSE(w.acceptDate()->isHidden());
        EXPECT_FALSE(w.dateEntry()->isHidden());
        EXPECT_FALSE(w.passwordLabel()->isHidden());
        EXPECT_EQ(w.teacherText()->text(), QStringLiteral("GONZÁLEZ, María"));
        EXPECT_EQ(QApplication::focusWidget(), w.dateEntry());
        // Same place the D.N.I. "Aceptar" had.
        EXPECT_EQ(w.acceptDate()->x(), w.acceptDni()->x());

        enterDate(w, QStringLiteral("15031978"));
        EXPECT_EQ(trackingCalls, 0);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.dateEntry()->text(), QStringLiteral("15/03/1978"));
        // The wrong date stays, selected, so the right one is typed over it.
        EXPECT_EQ(QApplication::focusWidget(), w.dateEntry());
        enterDate(w, QStringLiteral("14031978"));
        closedAfterTracking = !w.isVisible();
    });
    EXPECT_EQ(trackingCalls, 1);
    EXPECT_EQ(subjectAtCall, QStringLiteral("Matemática"));
    EXPECT_EQ(teacherAtCall.dni, 20345678);
    EXPECT_EQ(teacherAtCall.name, QStringLiteral("GONZÁLEZ, María"));
    EXPECT_TRUE(closedAfterTracking);
    EXPECT_TRUE(recorder.messages.empty());
}

// However the date box gets the focus, the digits typed fill it from its
// first position and Enter logs in.
TEST_F(LoginTest, TheDateIsTypedFromItsFirstPositionHoweverTheBoxIsReached)
{
    enum class Click { None, DateMiddle, DateRightEnd, DateAfterSalir };
    struct Case {
        const char* name;
        Qt::Key acceptKey; // Qt::Key_unknown: "Aceptar" clicked
        Click click;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Click::None},
        {"Tab", Qt::Key_Tab, Click::None},
        {"Aceptar", Qt::Key_unknown, Click::None},
        {"click in the middle of the box", Qt::Key_Return, Click::DateMiddle},
        {"click at the right end of the box", Qt::Key_Return, Click::DateRightEnd},
        {"click into the box from elsewhere", Qt::Key_Tab, Click::DateAfterSalir},
    };
    addSubject(QStringLiteral("Matemática"), 20345678, QStringLiteral("GONZÁLEZ, María"), {14, 3, 1968});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trackingCalls = 0;
        LoginWindow w(app);
        test::runWindow(w, [&] {
            test::typeIntoFocus(QStringLiteral("20345678"));
            // The focus goes from the D.N.I. to the date and nowhere else: a
            // screen reader would announce every control it passed through.
            std::vector<QWidget*> passedThrough;
            const QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged,
                [&](QWidget*, QWidget* now) { passedThrough.push_back(now); });
            if (c.acceptKey == Qt::Key_unknown) {
                test::clickAt(w.acceptDni());
            } else {
                test::pressOnFocus(c.acceptKey);
            }
            QObject::disconnect(watch);
            ASSERT_FALSE(passedThrough.empty());
            EXPECT_EQ(passedThrough.back(), w.dateEntry());
            for (QPushButton* other : {w.exitButton(), w.acceptDate()}) {
                EXPECT_EQ(std::count(passedThrough.begin(), passedThrough.end(), other), 0)
                    << qPrintable(other->text());
            }
            const QRect box = w.dateEntry()->rect();
            switch (c.click) {
            case Click::None:
                break;
            case Click::DateMiddle:
                test::clickAt(w.dateEntry());
                break;
            case Click::DateRightEnd:
                test::clickAt(w.dateEntry(), QPoint(box.right() - 2, box.center().y()));
                break;
            case Click::DateAfterSalir:
                test::pressOnFocus(Qt::Key_Tab); // on to "Aceptar", then "Salir"
                test::pressOnFocus(Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), w.exitButton());
                test::clickAt(w.dateEntry(), QPoint(box.width() / 3, box.center().y()));
                break;
            }
            EXPECT_EQ(QApplication::focusWidget(), w.dateEntry());
            test::typeIntoFocus(QStringLiteral("14031968"));
            EXPECT_EQ(w.dateEntry()->text(), QStringLiteral("14/03/1968"));
            test::pressOnFocus(Qt::Key_Return);
        });
        EXPECT_EQ(trackingCalls, 1);
    }
}

TEST_F(LoginTest, OnlySalirOrALoginEndTheWindowAndItHasNoCaptionText)
{
    addSubject(QStringLiteral("Lengua"), 111, QStringLiteral("PÉREZ, Ana"), {1, 1, 1980});
    LoginWindow w(app);
    test::runWindow(w, [&] {
        // No text, and not the program's name either, which an empty title would bring.
        EXPECT_TRUE(w.windowHandle()->title().trimmed().isEmpty());
        EXPECT_FALSE(w.windowHandle()->title().isEmpty());
        test::pressOnFocus(Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        enterDni(QStringLiteral("111"));
        test::pressOnFocus(Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.close()); // a close request from the desktop
        EXPECT_TRUE(w.isVisible());
    });
    EXPECT_EQ(trackingCalls, 0);
}

TEST_F(LoginTest, UnknownDniShowsTheTextAndZeroChangesNothing)
{
    addSubject(QStringLiteral("Lengua"), 111, QStringLiteral("PÉREZ, Ana"), {1, 1, 1980});
    LoginWindow w(app);
    test::runWindow(w, [&] {
        enterDni(QString()); // an empty entry is D.N.I. 0
        EXPECT_TRUE(w.teacherText()->isHidden());
        enterDni(QStringLiteral("999"));
        EXPECT_FALSE(w.teacherText()->isHidden());
        EXPECT_EQ(w.teacherText()->text(), QStringLiteral("D.N.I. Docente No encontrado ....."));
        EXPECT_FALSE(w.dniEntry()->isHidden());
        EXPECT_TRUE(w.acceptDate()->isHidden());
        const int notFoundY = w.teacherText()->y();
        // The number typed next replaces the one not found; a successful
        // lookup shows the name higher up, not the message.
        enterDni(QStringLiteral("111"));
        EXPECT_EQ(w.teacherText()->text(), QStringLiteral("PÉREZ, Ana"));
        EXPECT_LT(w.teacherText()->y(), notFoundY);
    });
    EXPECT_EQ(trackingCalls, 0);
}

// A failed read is told and leaves the teacher at the D.N.I.: the login never
// goes on to the date with a teacher it could not read.
TEST_F(LoginTest, AReadErrorIsToldAndTheDniIsAskedAgain)
{
    addSubject(QStringLiteral("Lengua"), 111, QStringLiteral("PÉREZ, Ana"), {1, 1, 1980});
    // Another program removes the key the teachers are looked up by.
    const FileDef& def = kvmateriasFile();
    test::execSql(app.dict.kvmaterias.access.path(),
        "DROP TABLE " + schema::keyTable(def, def.keys[KVM::CLAVE_DNI_PROFESOR]));
    LoginWindow w(app);
    test::runWindow(w, [&] {
        enterDni(QStringLiteral("111"));
        EXPECT_EQ(recorder.titles(), std::vector<QString> {QStringLiteral("Record Retrieval Error")});
        EXPECT_FALSE(w.dniEntry()->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), w.dniEntry());
        EXPECT_TRUE(w.teacherText()->isHidden());
        EXPECT_TRUE(w.dateEntry()->isHidden());
        EXPECT_TRUE(w.acceptDate()->isHidden());
    });
    EXPECT_EQ(trackingCalls, 0);
}

TEST_F(LoginTest, SeveralSubjectsOfOneTeacherUseTheFirstInKeyOrder)
{
    addSubject(QStringLiteral("Otra docente"), 500, QStringLiteral("LUNA, Rosa"), {2, 2, 1970});
    addSubject(QStringLiteral("Ciencias"), 777, QStringLiteral("RÍOS, Juan"), {5, 6, 1985});
    addSubject(QStringLiteral("Artística"), 777, QStringLiteral("RÍOS, Juan (bis)"), {9, 9, 1999});
    LoginWindow w(app);
    test::runWindow(w, [&] {
        enterDni(QStringLiteral("777"));
        EXPECT_EQ(w.teacherText()->text(), QStringLiteral("RÍOS, Juan"));
        enterDate(w, QStringLiteral("09091999")); // the second subject's date is not the password
        EXPECT_EQ(trackingCalls, 0);
        enterDate(w, QStringLiteral("05061985"));
    });
    EXPECT_EQ(trackingCalls, 1);
    EXPECT_EQ(subjectAtCall, QStringLiteral("Ciencias"));
}

TEST_F(LoginTest, AnEmptyBirthDateIsMatchedByAnEmptyEntryAndABadDateNeverLogsIn)
{
    addSubject(QStringLiteral("Música"), 4242, QStringLiteral("SOSA, Mercedes"), {});
    LoginWindow w(app);
    test::runWindow(w, [&] {
        enterDni(QStringLiteral("4242"));
        enterDate(w, QStringLiteral("31022000"));
        EXPECT_EQ(trackingCalls, 0);
        test::pressOnFocus(Qt::Key_Delete); // the selected date cleared
        enterDate(w, QString());
    });
    EXPECT_EQ(trackingCalls, 1);
}

TEST_F(LoginTest, TypedInputThatIsNotANumberIsNeverTaken)
{
    addSubject(QStringLiteral("Lengua"), 123, QStringLiteral("PÉREZ, Ana"), {1, 1, 1980});
    LoginWindow w(app);
    test::runWindow(w, [&] {
        // What would not make a number is refused as it is typed.
        const struct {
            const char* typed;
            const char* kept;
        } cases[] = {
            {"12a3", "123"}, // no letters
            {" -12-34", " -1234"}, // one minus, before the digits
            {"123456789012", "1234567890"}, // ten digits at most
            {"12 3", "12 "}, // blanks only around the number
            {"1\u0662\uff13", "1"}, // only the digits a number is read from
        };
        for (const auto& c : cases) {
            test::typeIntoFocus(QString::fromUtf8(c.typed));
            EXPECT_EQ(w.dniEntry()->text(), QString::fromUtf8(c.kept)) << c.typed;
            test::pressOnFocus(Qt::Key_A, Qt::ControlModifier);
            test::pressOnFocus(Qt::Key_Delete);
        }
        enterDni(QStringLiteral("9999999999")); // more than 32 bits hold
        EXPECT_TRUE(w.teacherText()->isHidden());
        EXPECT_FALSE(w.dniEntry()->isHidden());
        // Kept, selected, for the correction.
        EXPECT_EQ(QApplication::focusWidget(), w.dniEntry());
        EXPECT_EQ(w.dniEntry()->selectedText(), QStringLiteral("9999999999"));
    });
    EXPECT_EQ(trackingCalls, 0);
}

TEST_F(LoginTest, SalirClosesWithoutLoggingInAndTheWindowNamesItself)
{
    addSubject(QStringLiteral("Lengua"), 123, QStringLiteral("PÉREZ, Ana"), {1, 1, 1980});
    LoginWindow w(app);
    QString nameWhileOpen;
    int usesWhileOpen = 0;
    test::runWindow(w, [&] {
        nameWhileOpen = app.errors.procedureName();
        usesWhileOpen = app.dict.kvmaterias.relate.useCount();
        enterDni(QStringLiteral("123"));
        test::clickAt(w.exitButton());
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(trackingCalls, 0);
    EXPECT_EQ(nameWhileOpen, QStringLiteral("Main"));
    EXPECT_EQ(usesWhileOpen, 1);
    EXPECT_EQ(app.dict.kvmaterias.relate.useCount(), 0);
    EXPECT_EQ(app.errors.procedureName(), QString());
}

// "Elegir datos" is there only when offered; another place chosen ends the
// login (the program starts again there), a cancelled question does not.
TEST_F(LoginTest, ElegirDatosEndsTheLoginOnlyWhenAnotherPlaceIsChosen)
{
    EXPECT_EQ(LoginWindow(app).chooseDataButton(), nullptr);
    for (const bool chosen : {false, true}) {
        LoginWindow w(app);
        int asked = 0;
        w.offerChooseData([&] {
            ++asked;
            return chosen;
        });
        ASSERT_NE(w.chooseDataButton(), nullptr);
        EXPECT_FALSE(w.chooseDataButton()->accessibleName().isEmpty());
        bool openAfter = false;
        QWidget* focusAfter = nullptr;
        test::runWindow(w, [&] {
            EXPECT_TRUE(test::clashingAltKeys(&w).isEmpty());
            test::clickAt(w.chooseDataButton());
            openAfter = w.isVisible();
            focusAfter = QApplication::focusWidget();
        });
        if (!chosen) {
            // The teacher types on in the D.N.I. box, not on the button.
            EXPECT_EQ(focusAfter, w.dniEntry());
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(openAfter, !chosen) << "chosen: " << chosen;
    }
    EXPECT_EQ(trackingCalls, 0);
}

} // namespace
} // namespace kv
