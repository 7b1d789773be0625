// The question of the first start: each answer, what is refused and why,
// and the answer offered again.

#include "setup/first_start_window.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace kv::setup {
namespace {

class FirstStart : public ::testing::Test {
protected:
    // Each test gets a fresh home with an escuela folder holding KVMaterias.TPS, the files a
    // chosen folder must have.
    FirstStart()
    {
        // The demo school is made under the user's data folder: a test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        QDir(home.path()).mkpath(QStringLiteral("escuela"));
        QFile file(home.file(QStringLiteral("escuela/KVMaterias.TPS")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Undone here so that the next test does not make its demo under a removed folder.
    ~FirstStart() override { qunsetenv("XDG_DATA_HOME"); }

    // Runs the window; `script` acts in it as a person would. The answer, if accepted.
    std::optional<ChosenPlace> answer(
        const std::function<void(FirstStartWindow&)>& script, std::optional<ChosenPlace> offered = {})
    {
        // The window gets two callbacks. The demo maker records each folder and fails with
        // demoFails when that is set. The server tester records each connection string and returns
        // serverFails, which is empty on success.
        FirstStartWindow window(
            [this](const QString& folder, QString* error) {
                demoFolders << folder;
                if (!demoFails.isEmpty()) {
                    *error = demoFails;
                    return false;
                }
                return QDir().mkpath(folder);
            },
            [this](const QString& conninfo) {
                testedServers << conninfo;
                return serverFails;
            });
        // An empty offered leaves no answer preselected; the kept-answer test passes one.
        window.offer(offered, {});
        // exec() blocks, so the script is queued to run once the dialog's event loop has started.
        QTimer::singleShot(0, &window, [&] {
            QApplication::setActiveWindow(&window);
            script(window);
            // The problem text is read while the window is still alive; tests check it after
            // answer returns.
            problem = window.problem()->isVisible() ? window.problem()->text() : QString();
            // A refused answer leaves the window open, so it is rejected here, or exec() would
            // never return.
            if (window.isVisible()) {
                window.reject();
            }
        });
        window.exec();
        // Only an accepted dialog yields an answer; a rejected one gives nullopt.
        return window.result() == QDialog::Accepted ? window.chosen() : std::nullopt;
    }

    // Alt and the choice's underlined letter, then the text where the focus goes.
    static void choose(char letter, const QString& typed = {})
    {
        // The letter maps to its key: 'd' gives Key_D, so Alt+D picks the demo.
        test::pressOnFocus(Qt::Key(Qt::Key_A + (letter - 'a')), Qt::AltModifier);
        QTest::qWait(200); // the shortcut clicks its button after a moment, as on the screen
        if (!typed.isEmpty()) {
            // Tab moves the focus from the chosen option to its entry before the text is typed.
            test::pressOnFocus(Qt::Key_Tab);
            test::typeIntoFocus(typed);
        }
    }

    // Each field records what the callbacks saw or answer: demo folders asked for, servers tested,
    // and the problem shown.
    test::TempFolder home;
    QStringList demoFolders;
    QString demoFails;
    QStringList testedServers;
    QString serverFails;
    QString problem;
};

TEST_F(FirstStart, TheDemoIsMadeInTheUsersOwnDataFolder)
{
    const auto chosen = answer([](FirstStartWindow&) {
        choose('d');
        test::pressOnFocus(Qt::Key_Return);
    });
    // The demo goes under XDG_DATA_HOME, which the fixture set to home, in kvapp/escuela-demo.
    const QString folder = home.file(QStringLiteral("kvapp/escuela-demo"));
    ASSERT_TRUE(chosen.has_value()) << problem.toStdString();
    EXPECT_EQ(*chosen, (ChosenPlace {ChosenPlace::Kind::Folder, folder}));
    // The demo is made exactly once, in that folder.
    EXPECT_EQ(demoFolders, QStringList {folder});
}

TEST_F(FirstStart, ADemoThatCannotBeMadeIsSaidAndTheQuestionStays)
{
    demoFails = QStringLiteral("disco lleno");
    const auto chosen = answer([](FirstStartWindow& w) {
        choose('d');
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
    });
    EXPECT_FALSE(chosen.has_value());
    EXPECT_TRUE(problem.contains(QStringLiteral("disco lleno"))) << problem.toStdString();
}

TEST_F(FirstStart, AFolderWithTheFilesIsTakenAsTyped)
{
    // This folder holds KVMaterias.TPS, so it is accepted without a refusal.
    const QString typed = home.file(QStringLiteral("escuela"));
    const auto chosen = answer([&](FirstStartWindow&) {
        choose('c', typed);
        test::pressOnFocus(Qt::Key_Return);
    });
    ASSERT_TRUE(chosen.has_value()) << problem.toStdString();
    EXPECT_EQ(*chosen, (ChosenPlace {ChosenPlace::Kind::Folder, typed}));
}

// One refused answer: the option letter, the text typed, the server tester's reply and a part of
// the expected problem.
struct Refusal {
    const char* name;
    char choice;
    const char* typed;
    const char* serverSays; // what the connection test answers
    const char* problemHas;
};

class Refused : public FirstStart, public ::testing::WithParamInterface<Refusal> { };

// A refused answer keeps the window open, says why, and keeps what was typed.
TEST_P(Refused, TheQuestionStaysWithTheReason)
{
    const Refusal& r = GetParam();
    serverFails = QString::fromUtf8(r.serverSays);
    QString left;
    // HOME in a row stands for the test's home folder, so the missing folder lies beside the real
    // escuela.
    const QString typed = QString::fromUtf8(r.typed).replace(QStringLiteral("HOME"), home.path());
    const auto chosen = answer([&](FirstStartWindow& w) {
        choose(r.choice, typed);
        test::pressOnFocus(Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        // The entry of the chosen kind is read, to check that the refusal kept the typed text.
        left = (r.choice == 's' ? w.serverEntry() : w.folderEntry())->text();
    });
    EXPECT_FALSE(chosen.has_value());
    EXPECT_TRUE(problem.contains(QString::fromUtf8(r.problemHas))) << problem.toStdString();
    EXPECT_EQ(left, typed);
}

// Two folder refusals, an empty entry and a folder that does not exist, and two server ones. The
// last checks that the server's own message follows the window's prefix.
INSTANTIATE_TEST_SUITE_P(Answers, Refused,
    ::testing::Values(Refusal {"NoFolder", 'c', "", "", "Escriba la carpeta"},
        Refusal {"MissingFolder", 'c', "HOME/no-existe", "", "No existe la carpeta"},
        Refusal {"NotAConnection", 's', "servidor", "", "Escriba la conexión"},
        Refusal {"ServerDoesNotAnswer", 's', "host=servidor dbname=kvapp", "could not translate host name",
            "No se pudo conectar con el servidor: could not translate host name"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FirstStart, AServerThatAnswersIsTakenAfterItsTest)
{
    const QString conninfo = QStringLiteral("host=servidor dbname=kvapp user=docentes");
    const auto chosen = answer([&](FirstStartWindow&) {
        choose('s', conninfo);
        test::pressOnFocus(Qt::Key_Return);
    });
    ASSERT_TRUE(chosen.has_value()) << problem.toStdString();
    EXPECT_EQ(*chosen, (ChosenPlace {ChosenPlace::Kind::Server, conninfo}));
    // The server is tested once, with exactly the text typed.
    EXPECT_EQ(testedServers, QStringList {conninfo});
}

TEST_F(FirstStart, TheKeptAnswerIsOfferedAgainAndEveryControlIsNamed)
{
    const ChosenPlace kept {ChosenPlace::Kind::Server, QStringLiteral("service=kvapp")};
    const auto chosen = answer(
        [](FirstStartWindow& w) {
            EXPECT_TRUE(w.serverChoice()->isChecked());
            // Every visible control that can take the focus must have an accessible name.
            for (const QWidget* control : w.findChildren<QWidget*>()) {
                if (control->focusPolicy() != Qt::NoFocus && control->isVisible()) {
                    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
                }
            }
            // No two controls share an Alt letter, or choose() could press the wrong one.
            EXPECT_TRUE(test::clashingAltKeys(&w).isEmpty());
            test::pressOnFocus(Qt::Key_Return);
        },
        kept);
    // Pressing Return accepts the offered answer unchanged.
    EXPECT_EQ(chosen, kept);
}

} // namespace
} // namespace kv::setup
