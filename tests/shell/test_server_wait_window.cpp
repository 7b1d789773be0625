// The window KVAPP shows while the school server takes long over a request:
// not for a quick answer, after two seconds with a way out, gone when the
// answer comes. Driven by a real connection to a host that never answers.

#include "data/server/pg_connection.h"
#include "shell/server_wait_window.h"
#include "tests/support/gui_support.h"
#include "tests/support/silent_listener.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace kv {
namespace {

using namespace std::chrono_literals;

// Passes every wait on to the window and, each time the window is up, lets
// the person at the keyboard act.
class PersonAtTheWindow final : public pg::WaitObserver {
public:
    PersonAtTheWindow(ServerWaitWindow& window, std::function<void(std::chrono::milliseconds)> act)
        : window_(window)
        , act_(std::move(act))
    {
    }
    bool keepWaiting(std::chrono::milliseconds waited) override
    {
        const bool keep = window_.keepWaiting(waited);
        const bool shown = window_.window() && window_.window()->isVisible();
        if (!shown) {
            lastHidden = waited;
        } else if (keep) {
            act_(waited);
        }
        return keep;
    }
    void waitOver() override { window_.waitOver(); }
    std::chrono::milliseconds lastHidden {0};

private:
    ServerWaitWindow& window_;
    std::function<void(std::chrono::milliseconds)> act_;
};

TEST(ServerWaitWindow, ShowsAfterTwoSecondsAndEndsKvappOnlyWhenTheTeacherSaysSo)
{
    test::SilentListener host;
    int ended = 0;
    ServerWaitWindow window([&ended] { ++ended; });
    QString focused;
    bool escPressed = false;
    PersonAtTheWindow person(window, [&](std::chrono::milliseconds) {
        if (!escPressed) {
            // Esc is a habit, not a decision: it keeps waiting.
            focused = test::focusedWidget() ? test::focusedWidget()->accessibleName() : QString();
            test::pressOnFocus(Qt::Key_Escape);
            escPressed = true;
            return;
        }
        test::pressOnFocus(Qt::Key_Return);
    });
    pg::WaitObserverInstalled installed(person);

    pg::Connection db(host.conninfo());

    EXPECT_EQ(db.errorText(), QStringLiteral("gave up waiting for the server"));
    EXPECT_EQ(ended, 1);
    EXPECT_GE(person.lastHidden, 1800ms) << "shown before two seconds";
    EXPECT_LT(person.lastHidden, ServerWaitWindow::kShowAfter);
    ASSERT_NE(window.window(), nullptr);
    EXPECT_EQ(window.window()->windowTitle(), QStringLiteral("Esperando al servidor"));
    EXPECT_EQ(focused, QStringLiteral("Cerrar KVAPP"));
    EXPECT_FALSE(window.window()->isVisible()) << "the wait is over";
}

TEST(ServerWaitWindow, GoesAwayWhenTheWaitEndsWithoutTheTeacher)
{
    // The teacher was typing in a window of the program when the wait began.
    QWidget work;
    auto* entry = new QLineEdit(&work);
    work.show();
    work.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&work));
    entry->setFocus();

    test::SilentListener host;
    int ended = 0;
    ServerWaitWindow window([&ended] { ++ended; });
    bool seen = false;
    PersonAtTheWindow person(window, [&](std::chrono::milliseconds) {
        seen = true;
        const auto labels = window.window()->findChildren<QLabel*>();
        const bool saysWait = std::any_of(labels.begin(), labels.end(),
            [](QLabel* l) { return l->text().startsWith(QStringLiteral("Esperando desde hace")); });
        EXPECT_TRUE(saysWait);
    });
    pg::WaitObserverInstalled installed(person);

    pg::Connection db(host.conninfo(QStringLiteral("connect_timeout=3")));

    EXPECT_TRUE(seen);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(db.errorText().startsWith(QStringLiteral("the server did not answer")))
        << db.errorText().toStdString();
    EXPECT_FALSE(window.window()->isVisible());
    // The keyboard is back where the teacher was, also without a window
    // manager to hand it back.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &work);
    EXPECT_EQ(test::focusedWidget(), entry);
}

} // namespace
} // namespace kv
