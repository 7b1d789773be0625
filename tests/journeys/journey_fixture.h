#pragma once

// A journey's frame: the demo school, its own X server and KVAPP at its
// login window. A journey that fails leaves a screenshot of the screen as
// it was, beside the test log.

#include "tests/journeys/desktop.h"
#include "tests/journeys/screen_places.h"
#include "tests/journeys/steps.h"

#include <gtest/gtest.h>
#include <memory>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace kv::journey {

// The first demo teacher: three subjects of 4°A.
inline const QString kDni = QStringLiteral("20345678");
inline const QString kBirthDate = QStringLiteral("14031968");
inline const QString kFirstSubject = QStringLiteral("101");

// Typing the D.N.I. and the date, each ended by Enter.
inline Steps logInByEnter()
{
    return {type(kDni), keys(QStringLiteral("Return")), type(kBirthDate), keys(QStringLiteral("Return")),
        shown(kTracking)};
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The screen of the journey's desktop (1920x1080 unless a journey asks otherwise).
    virtual DesktopOptions desktopOptions() const { return {}; }
    // The window the program opens with (waited for before the journey).
    virtual const WindowShape& firstWindow() const { return kLogin; }

    // Takes the steps: ASSERT_TRUE(walk(...)) ends the journey at the
    // first step that fails.
    ::testing::AssertionResult walk(const Steps& steps);

    std::unique_ptr<Desktop> desktop;
};

// Every table row has a name, which is all a failure needs to show.
template <class Row>
requires requires(const Row& r)
{
    r.name;
}
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

template <class Row> class JourneyTable : public Journey, public ::testing::WithParamInterface<Row> {
};

// Test names from the rows' names.
template <class Row> std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

} // namespace kv::journey
