// KVAPP and a school server that takes the connection and never answers:
// after two seconds a window says so, and the teacher can end KVAPP from
// it instead of facing a frozen screen.

#include "tests/journeys/journey_fixture.h"
#include "tests/support/silent_listener.h"

namespace kv::journey {
namespace {

const WindowShape kServerWait {QStringLiteral("Esperando al servidor"), 1, 1};

class SilentServerJourney : public Journey {
protected:
    DesktopOptions desktopOptions() const override
    {
        DesktopOptions options;
        options.ini = "[Datos]\r\nServidor=" + silent_.conninfo().toUtf8() + "\r\n";
        return options;
    }
    // The login never comes: the program waits for the server first.
    const WindowShape& firstWindow() const override { return kServerWait; }

private:
    test::SilentListener silent_;
};

TEST_F(SilentServerJourney, TheWaitingWindowLetsTheTeacherEndKvapp)
{
    ASSERT_TRUE(walk({shown(kServerWait)}));
    EXPECT_TRUE(desktop->programRunning());
    // Esc does not end it; the window's button does.
    ASSERT_TRUE(walk({keys(QStringLiteral("Escape"))}));
    EXPECT_TRUE(desktop->isShown(kServerWait));
    ASSERT_TRUE(walk({keys(QStringLiteral("Return"))}));
    EXPECT_EQ(desktop->waitForExit(5000), 1) << "KVAPP did not end from the waiting window";
}

} // namespace
} // namespace kv::journey
