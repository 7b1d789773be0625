// KVAPP started from the desktop menu: the first time it asks where the
// school's data are; later starts go straight to the login.

#include "tests/journeys/journey_fixture.h"

#include <QFile>

namespace kv::journey {
namespace {

class FirstStartJourney : public Journey {
protected:
    DesktopOptions desktopOptions() const override
    {
        DesktopOptions options;
        options.firstStart = true;
        return options;
    }
    const WindowShape& firstWindow() const override { return kDataQuestion; }

    // The demo school chosen at the question (its underlined letter, then Enter).
    static Steps chooseDemo()
    {
        return {keys(QStringLiteral("alt+d")), keys(QStringLiteral("Return")), gone(kDataQuestion),
            shown(kLogin)};
    }

    QString keptAnswer() const
    {
        QFile file(desktop->homePath(QStringLiteral(".config/kvapp/datos.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(FirstStartJourney, TheDemoIsChosenOnceAndTheNextStartGoesStraightToTheLogin)
{
    // The demo school's teacher gets in: the school was made.
    ASSERT_TRUE(walk(chooseDemo() + logInByEnter() + Steps {click(tracking::kSalir)}));
    ASSERT_EQ(desktop->waitForExit(5000), 0);
    EXPECT_TRUE(keptAnswer().contains(
        QStringLiteral("Carpeta=") + desktop->homePath(QStringLiteral(".local/share/kvapp/escuela-demo"))))
        << keptAnswer().toStdString();

    QString error;
    ASSERT_TRUE(desktop->startAgain(&error)) << error.toStdString();
    ASSERT_TRUE(walk({shown(kLogin), notShown(kDataQuestion)}));
    ASSERT_TRUE(walk(logInByEnter()));
}

TEST_F(FirstStartJourney, ElegirDatosAtTheLoginAsksAgainAndEscKeepsTheSchool)
{
    ASSERT_TRUE(walk(chooseDemo()
        + Steps {keys(QStringLiteral("alt+d")), shown(kDataQuestion), keys(QStringLiteral("Escape")),
            gone(kDataQuestion), shown(kLogin)}
        + logInByEnter()));
}

} // namespace
} // namespace kv::journey
