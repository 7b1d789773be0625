// Renders KVAPP's windows on Xvfb to PNG files for a person to look at:
// the login in both states, the tracking window's two tabs with a cell
// being edited, a row's history, the catalogue's list and form and the
// question before an entry's marks go, the preview of both sheets; then,
// on a desktop of its own, the first start's question and the login it
// leads to.
// Usage: kv_screen_tour OUTPUT_FOLDER [WIDTHxHEIGHT [SCALE]]
// (the X screen, 1920x1080 unless given; SCALE the program's QT_SCALE_FACTOR)

#include "tests/journeys/desktop.h"
#include "tests/journeys/screen_places.h"
#include "tests/journeys/steps.h"

#include <QDir>
#include <iostream>

using namespace kv::journey;

namespace {

struct Shot {
    QString file;
    Steps before; // steps that bring the window up as it is to be seen
    const WindowShape* window;
    Steps after; // steps that leave it for the next shot
};

const QString kDni = QStringLiteral("20345678");

// Home first: the date is typed from its first position however the
// entry got the focus.
const std::vector<Shot> kTour {
    {QStringLiteral("login-dni"), {type(kDni)}, &kLogin, {keys(QStringLiteral("Return"))}},
    {QStringLiteral("login-date"), {type(QStringLiteral("1403"))}, &kLogin,
        {keys(QStringLiteral("Home")), type(QStringLiteral("14031968")), keys(QStringLiteral("Return")),
            shown(kTracking)}},
    {QStringLiteral("tracking-progreso"), {}, &kTracking, {}},
    {QStringLiteral("tracking-progreso-editing"), {keys(QStringLiteral("alt+e")), type(QStringLiteral("mb"))},
        &kTracking, {keys(QStringLiteral("Escape"))}},
    // A mark stored, its row's history, then the mark undone and said so at its row.
    {QStringLiteral("historial"),
        {keys(QStringLiteral("alt+e")), type(QStringLiteral("mb")), keys(QStringLiteral("Return ctrl+h")),
            shown(kHistory)},
        &kHistory, {keys(QStringLiteral("Escape")), gone(kHistory)}},
    {QStringLiteral("tracking-deshecho"), {keys(QStringLiteral("ctrl+z"))}, &kTracking, {}},
    {QStringLiteral("tracking-contenidos"), {click(tracking::kContenidosTab)}, &kTracking, {}},
    {QStringLiteral("tracking-contenidos-editing"),
        {keys(QStringLiteral("alt+m")), keys(QStringLiteral("Tab Tab Tab")), type(QStringLiteral("x"))},
        &kTracking, {keys(QStringLiteral("Escape"))}},
    {QStringLiteral("tracking-resumen"), {keys(QStringLiteral("ctrl+Tab"))}, &kTracking, {}},
    {QStringLiteral("tracking-resumen-semanas"), {keys(QStringLiteral("End"))}, &kTracking,
        {click(tracking::kContenidosTab)}},
    {QStringLiteral("catalogue-list"), {click(tracking::kContenidosButton), shown(kCatalogue)}, &kCatalogue,
        {}},
    {QStringLiteral("catalogue-form"),
        {click(catalogue::kAgregar), shown(kContentForm),
            type(QStringLiteral("Estadística: tablas y gráficos")), keys(QStringLiteral("Tab")),
            type(QStringLiteral("Lee e interpreta gráficos sencillos."))},
        &kContentForm,
        {keys(QStringLiteral("Escape")), gone(kContentForm), click(catalogue::kSalir), gone(kCatalogue)}},
    // A full stop added to an entry whose rows hold marks; going back
    // stores nothing.
    {QStringLiteral("catalogue-question"),
        {click(tracking::kContenidosButton), shown(kCatalogue), click(catalogue::kList),
            keys(QStringLiteral("Home alt+m")), shown(kContentForm), keys(QStringLiteral("End")),
            type(QStringLiteral(".")), click(catalogue::kAceptar), shown(kRewordingQuestion)},
        &kRewordingQuestion,
        {keys(QStringLiteral("Escape")), gone(kRewordingQuestion), keys(QStringLiteral("Escape")),
            gone(kContentForm), click(catalogue::kSalir), gone(kCatalogue)}},
    {QStringLiteral("preview-contenidos"), {click(tracking::kPlanilla), shown(kPreview)}, &kPreview,
        {keys(QStringLiteral("Escape")), gone(kPreview)}},
    {QStringLiteral("preview-progreso"),
        {click(tracking::kGradeBookTab), click(tracking::kPlanilla), shown(kPreview)}, &kPreview,
        {keys(QStringLiteral("Escape")), gone(kPreview)}},
};

// KVAPP from the menu the first time: the question, then the login that
// offers "Elegir datos".
const std::vector<Shot> kFirstStartTour {
    {QStringLiteral("first-start-question"), {}, &kDataQuestion,
        {keys(QStringLiteral("alt+d")), keys(QStringLiteral("Return")), gone(kDataQuestion), shown(kLogin)}},
    {QStringLiteral("login-elegir-datos"), {}, &kLogin, {}},
};

// The shots of one tour; the number that failed.
int takeTour(Desktop& desktop, const std::vector<Shot>& tour, const QDir& out)
{
    int failed = 0;
    for (const Shot& shot : tour) {
        const QString path = out.filePath(shot.file + QStringLiteral(".png"));
        QString failure = takeSteps(desktop, shot.before);
        if (failure.isEmpty() && !desktop.saveWindowShot(*shot.window, path)) {
            failure = QStringLiteral("the window is not shown");
        }
        if (failure.isEmpty()) {
            failure = takeSteps(desktop, shot.after);
        }
        if (!failure.isEmpty()) {
            // Keep the whole screen instead, to see what went wrong.
            desktop.saveScreenshot(path);
            std::cerr << shot.file.toStdString() << ": " << failure.toStdString() << " (whole screen kept)\n";
            ++failed;
            continue;
        }
        std::cout << path.toStdString() << "\n";
    }
    return failed;
}

} // namespace

int main(int argc, char** argv)
{
    DesktopOptions options;
    if (argc >= 3) {
        const QStringList size = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
        if (size.size() == 2) {
            options.screen = QSize(size[0].toInt(), size[1].toInt());
        }
    }
    if (argc == 4) {
        options.scaleFactor = QString::fromLocal8Bit(argv[3]);
    }
    if (argc < 2 || argc > 4 || options.screen.isEmpty()) {
        std::cerr << "usage: kv_screen_tour OUTPUT_FOLDER [WIDTHxHEIGHT [SCALE]]\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    Desktop desktop(QStringLiteral("tour"), options);
    QString error;
    if (!desktop.start(&error) || !desktop.waitFor(kLogin)) {
        std::cerr << "KVAPP did not come up: " << error.toStdString() << "\n";
        return 1;
    }
    int failed = takeTour(desktop, kTour, out);
    DesktopOptions firstStart = options;
    firstStart.firstStart = true;
    Desktop menuDesktop(QStringLiteral("tour-first-start"), firstStart);
    if (!menuDesktop.start(&error) || !menuDesktop.waitFor(kDataQuestion)) {
        std::cerr << "KVAPP's first start did not come up: " << error.toStdString() << "\n";
        return 1;
    }
    failed += takeTour(menuDesktop, kFirstStartTour, out);
    return failed == 0 ? 0 : 1;
}
