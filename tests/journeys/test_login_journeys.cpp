// The teacher at the login window: every way of getting in, and the ways
// that must not end the program.

#include "tests/journeys/journey_fixture.h"

namespace kv::journey {
namespace {

using journey::PrintTo;

struct LoginRow {
    std::string name;
    Steps steps;
};

const Step kEnter = keys(QStringLiteral("Return"));

class LoginJourney : public JourneyTable<LoginRow> { };

TEST_P(LoginJourney, TeacherGetsIn)
{
    ASSERT_TRUE(walk(GetParam().steps + Steps {shown(kTracking)}));
}

INSTANTIATE_TEST_SUITE_P(Ways, LoginJourney,
    ::testing::Values(LoginRow {"ByEnter", logInByEnter()},
        LoginRow {"ByTab", {type(kDni), keys(QStringLiteral("Tab")), type(kBirthDate), kEnter}},
        LoginRow {"ByAceptarButtons",
            {type(kDni), click(login::kAceptar), type(kBirthDate), click(login::kAceptar)}},
        LoginRow {"ByClickIntoTheDateBox",
            {type(kDni), kEnter, click(login::kDateBoxMiddle), type(kBirthDate), kEnter}},
        LoginRow {"ByClickAtTheDateBoxEnd",
            {type(kDni), kEnter, click(login::kDateBoxRightEnd), type(kBirthDate), kEnter}},
        // The wrong date is not reported; it stays selected, so the right date
        // typed next replaces it.
        LoginRow {"WrongDateThenRight",
            {type(kDni), kEnter, type(QStringLiteral("01011970")), kEnter, notShown(kTracking), shown(kLogin),
                type(kBirthDate), kEnter}},
        // After "not found" the new number replaces the old one.
        LoginRow {"UnknownDniThenRight",
            {type(QStringLiteral("111")), kEnter, type(kDni), kEnter, type(kBirthDate), kEnter}}),
    rowName<LoginRow>);

TEST_F(Journey, LoginWindowHasNoCaption)
{
    const auto caption = desktop->caption(kLogin);
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->trimmed(), QString());
}

struct LeavingRow {
    std::string name;
    Steps steps;
    const WindowShape* staysOpen; // none: the program ends
};

class LeavingJourney : public JourneyTable<LeavingRow> { };

// Only "Salir" leaves the login and the tracking window; Esc does nothing.
TEST_P(LeavingJourney, OnlySalirEndsTheProgram)
{
    const LeavingRow& row = GetParam();
    ASSERT_TRUE(walk(row.steps));
    if (!row.staysOpen) {
        EXPECT_EQ(desktop->waitForExit(5000), 0) << "the program did not end";
    } else {
        EXPECT_FALSE(desktop->waitForExit(1000).has_value()) << "the program ended";
        EXPECT_TRUE(desktop->isShown(*row.staysOpen)) << "the window is gone";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, LeavingJourney,
    ::testing::Values(LeavingRow {"EscAskingDni", {keys(QStringLiteral("Escape"))}, &kLogin},
        LeavingRow {"EscAskingDate", {type(kDni), kEnter, keys(QStringLiteral("Escape"))}, &kLogin},
        LeavingRow {"SalirAskingDni", {click(login::kSalir)}, nullptr},
        LeavingRow {
            "EscInTheTrackingWindow", logInByEnter() + Steps {keys(QStringLiteral("Escape"))}, &kTracking},
        LeavingRow {"SalirOfTheTrackingWindow", logInByEnter() + Steps {click(tracking::kSalir)}, nullptr},
        // "Salir" answers to Alt+S in both windows.
        LeavingRow {"AltSAskingDni", {keys(QStringLiteral("alt+s"))}, nullptr},
        LeavingRow {
            "AltSOfTheTrackingWindow", logInByEnter() + Steps {keys(QStringLiteral("alt+s"))}, nullptr}),
    rowName<LeavingRow>);

} // namespace
} // namespace kv::journey
