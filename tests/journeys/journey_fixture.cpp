/*
 * Frames each journey: SetUp builds a Desktop named after the running test, starts it and waits
 * for the first window, and TearDown, after a failure, saves a screenshot and prints the program's
 * output before destroying the desktop so the program ends before the next test. walk turns the
 * failure text of takeSteps into a gtest assertion result.
 */
#include "tests/journeys/journey_fixture.h"

#include <iostream>

namespace kv::journey {
namespace {

QString currentJourneyName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // '/' from parameterised test names is replaced because the name becomes a file name through
    // shotPath.
    return QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name())
        .replace(QLatin1Char('/'), QLatin1Char('_'));
}

} // namespace

void Journey::SetUp()
{
    desktop = std::make_unique<Desktop>(currentJourneyName(), desktopOptions());
    QString error;
    // ASSERT in SetUp keeps the test body from running when the desktop did not come up.
    ASSERT_TRUE(desktop->start(&error)) << error.toStdString();
    ASSERT_TRUE(desktop->waitFor(firstWindow()))
        << "the window " << firstWindow().title.toStdString() << " did not come up";
}

void Journey::TearDown()
{
    if (HasFailure() && desktop) {
        const QString path = shotPath(desktop->name());
        if (desktop->saveScreenshot(path)) {
            std::cout << "Screenshot of the failed journey: " << path.toStdString() << std::endl;
        }
        // What the program itself said (a warning, a crash) often tells why.
        std::cout << "The program's output:\n" << desktop->programOutput().toStdString() << std::endl;
    }
    desktop.reset();
}

::testing::AssertionResult Journey::walk(const Steps& steps)
{
    // An empty text means every step passed.
    const QString failure = takeSteps(*desktop, steps);
    if (failure.isEmpty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << failure.toStdString();
}

} // namespace kv::journey
