// KVAPP on the screens schools have: every window lies on a 1024x768
// screen and on a screen scaled to twice its size, its commands can be
// clicked there, and a placement kept from a larger screen brings a window
// back onto the screen it shows on.

#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/school_records.h"

namespace kv::journey {
namespace {

using journey::PrintTo;

const Step kEnter = keys(QStringLiteral("Return"));
const Step kEscape = keys(QStringLiteral("Escape"));

const DesktopOptions kSmallScreen {{1024, 768}, {}, {}};

class SmallScreenJourney : public Journey {
protected:
    DesktopOptions desktopOptions() const override { return kSmallScreen; }
};

// Every window, from the login to the preview, lies on the screen, and the
// commands at the far side of the tracking window work: a mark typed into
// the "PPI" column, "Contenidos" and its "Salir", "Planilla", "Editar",
// "Salir".
TEST_F(SmallScreenJourney, EveryWindowLiesOnTheScreenAndItsCommandsWork)
{
    ASSERT_TRUE(walk(Steps {onScreen(kLogin)} + logInByEnter() + Steps {onScreen(kTracking)}));
    const FirstSubject before(*desktop);

    ASSERT_TRUE(walk({click(tracking::kContenidosTab), doubleClick(tracking::kTrackingListPpi),
        type(QStringLiteral("x")), kEnter}));
    const FirstSubject marked(*desktop, before);
    const auto markedRows = changedRows(before.tracking, marked.tracking, QStringLiteral("KVG:NRO_REGISTRO"));
    ASSERT_EQ(markedRows.size(), 1u);
    EXPECT_EQ(markedRows[0].at(QStringLiteral("KVG:PPI")), QStringLiteral("X"));
    EXPECT_EQ(markedRows[0].at(QStringLiteral("KVG:LOGRADO")), QStringLiteral("-"));

    ASSERT_TRUE(walk({click(tracking::kContenidosButton), onScreen(kCatalogue), click(catalogue::kAgregar),
        onScreen(kContentForm), kEscape, gone(kContentForm), click(catalogue::kSalir), gone(kCatalogue),
        click(tracking::kPlanilla), onScreen(kPreview), kEscape, gone(kPreview)}));

    ASSERT_TRUE(walk({click(tracking::kEditar), type(QStringLiteral("10")), kEnter}));
    const auto graded = changedRows(
        before.gradeBook, FirstSubject(*desktop, before).gradeBook, QStringLiteral("KVL:NRO_REGISTRO"));
    ASSERT_EQ(graded.size(), 1u);
    EXPECT_EQ(graded[0].at(QStringLiteral("KVL:FINAL1")), QStringLiteral("10"));

    ASSERT_TRUE(walk({click(tracking::kSalir)}));
    EXPECT_EQ(desktop->waitForExit(5000), 0) << "\"Salir\" did not end the program";
}

struct ScreenRow {
    std::string name;
    DesktopOptions screen;
    Steps steps;
};

class ScreenJourney : public JourneyTable<ScreenRow> {
protected:
    DesktopOptions desktopOptions() const override { return GetParam().screen; }
};

TEST_P(ScreenJourney, WindowLiesOnTheScreen)
{
    ASSERT_TRUE(walk(GetParam().steps));
}

// Placements as a 1920x1080 screen leaves them (dialog units of each
// window's font), far to the right and low.
const QByteArray kLoginPlacedLow = "[Main]\r\nMaximize=No\r\nMinimize=No\r\nXPos=350\r\nYPos=250\r\n";
const QByteArray kTrackingPlacedLow
    = "[Ventana_Seguimiento_Notas]\r\nMaximize=No\r\nMinimize=No\r\nXPos=200\r\nYPos=120\r\n";

INSTANTIATE_TEST_SUITE_P(Screens, ScreenJourney,
    ::testing::Values(
        // 2560x1440 at twice the size: 1280x720 for the program.
        ScreenRow {"TwiceTheSize", {{2560, 1440}, QStringLiteral("2"), {}},
            Steps {onScreen(kLogin)} + logInByEnter() + Steps {onScreen(kTracking)}},
        ScreenRow {"LoginPlacedOnALargerScreen", {{1024, 768}, {}, kLoginPlacedLow}, {onScreen(kLogin)}},
        ScreenRow {"TrackingPlacedOnALargerScreen", {{1024, 768}, {}, kTrackingPlacedLow},
            logInByEnter() + Steps {onScreen(kTracking)}}),
    rowName<ScreenRow>);

} // namespace
} // namespace kv::journey
