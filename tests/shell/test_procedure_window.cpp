// The frame of a procedure's window: its name, files, response and placement.

#include "data/store/ini_file.h"
#include "shell/layout_helpers.h"
#include "shell/procedure_window.h"
#include "shell/screen_fit.h"
#include "shell/window_placement.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(ProcedureWindow, TheFrameNamesItselfOpensItsFilesAndTheResponseDefaultsToCancelled)
{
    test::TempFolder folder;
    AppState app(folder.path());
    struct Seen {
        int uses = -1;
        QString name;
    } seen;
    app.errors.setProcedureName(QStringLiteral("Caller"));

    ProcedureWindow w(app, {QStringLiteral("Cargar_Contenido"), {&app.dict.kvaprende}, false});
    test::runWindow(w, [&] { seen = {app.dict.kvaprende.relate.useCount(), app.errors.procedureName()}; });
    EXPECT_EQ(seen.uses, 1);
    EXPECT_EQ(seen.name, QStringLiteral("Cargar_Contenido"));
    // Closed without a response of its own; the caller's name comes back.
    EXPECT_EQ(w.response(), Response::Cancelled);
    EXPECT_EQ(app.dict.kvaprende.relate.useCount(), 0);
    EXPECT_EQ(app.errors.procedureName(), QStringLiteral("Caller"));

    ProcedureWindow done(app, {QStringLiteral("Otra"), {}, false});
    test::runWindow(done, [&] { done.setResponse(Response::Completed); });
    EXPECT_EQ(done.response(), Response::Completed);

    // Each window's placement is kept under its procedure name in KVAPP.INI;
    // a fixed-size window keeps no size.
    IniFile ini;
    ini.load(QDir(folder.path()).filePath(QStringLiteral("KVAPP.INI")));
    EXPECT_EQ(
        ini.value(QStringLiteral("Cargar_Contenido"), QStringLiteral("Maximize")), QStringLiteral("No"));
    EXPECT_TRUE(ini.value(QStringLiteral("Cargar_Contenido"), QStringLiteral("XPos")).has_value());
    EXPECT_FALSE(ini.value(QStringLiteral("Cargar_Contenido"), QStringLiteral("Width")).has_value());
}

// A window laid out like the program's: a command at its far corner, a
// heading in a larger font, a note hidden until needed.
class LaidOutWindow : public ProcedureWindow {
public:
    LaidOutWindow(AppState& app, DialogSize layout)
        : ProcedureWindow(app, {QStringLiteral("Prueba"), {}, false})
    {
        const DialogUnits du = layOut(kvFont(QStringLiteral("Calibri"), 8), layout);
        exit = flatButton(this, QStringLiteral("Salir"), QStringLiteral("SALIR"));
        place(exit, du, {layout.width - 84, layout.height - 28, 80, 24});
        heading = new QLabel(QStringLiteral("Materia"), this);
        heading->setFont(layoutFont(QStringLiteral("Calibri"), 14));
        note = new QLabel(QStringLiteral("Nota"), this);
        note->hide();
    }
    QPushButton* exit;
    QLabel* heading;
    QLabel* note;
};

// In DU of the 8 pt font, `times` the room the screen gives a window.
DialogSize screens(double times)
{
    const QFont designed = kvFont(QStringLiteral("Calibri"), 8);
    const DialogUnits du(designed);
    const QSize room
        = roomInside(QGuiApplication::primaryScreen()->availableGeometry(), frameMarginsOf(nullptr));
    return {int(du.xFromPixels(room.width()) * times), int(du.yFromPixels(room.height()) * times)};
}

// A window that fits is laid out as designed; one that does not shrinks
// with its font until it fits; one too large even for the smallest text
// scrolls its content inside a window that fits, every control reachable.
TEST(ProcedureWindow, WindowShrinksWithItsFontOrScrollsToFitTheScreen)
{
    test::TempFolder folder;
    AppState app(folder.path());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        DialogSize layout;
        bool smaller;
        bool scrolls;
    };
    const Case cases[] = {
        {"fits", {400, 200}, false, false},
        {"a little too large", screens(1.1), true, false},
        {"far too large", screens(2.0), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutWindow w(app, c.layout);
        struct Seen {
            QRect frame;
            bool exitShown = false;
            bool noteShown = true;
            QScrollArea* area = nullptr;
        } seen;
        test::runWindow(w, [&] {
            seen.frame = QRect(w.pos(), w.size().grownBy(frameMarginsOf(&w)));
            seen.exitShown = w.exit->isVisible();
            seen.noteShown = w.note->isVisible();
            seen.area = w.findChild<QScrollArea*>();
            if (seen.area) {
                seen.area->ensureWidgetVisible(w.exit);
                seen.exitShown = seen.exitShown
                    && seen.area->viewport()->rect().contains(
                        w.exit->mapTo(seen.area->viewport(), w.exit->rect().center()));
            }
        });
        EXPECT_TRUE(screen.contains(seen.frame)) << seen.frame.width() << "x" << seen.frame.height();
        EXPECT_TRUE(seen.exitShown);
        EXPECT_FALSE(seen.noteShown);
        EXPECT_EQ(seen.area != nullptr, c.scrolls);
        if (!c.smaller) {
            EXPECT_EQ(w.font().pointSizeF(), 8.0);
            EXPECT_EQ(w.heading->font().pointSizeF(), 14.0);
            EXPECT_EQ(w.layoutScale(), 1.0);
            continue;
        }
        EXPECT_LT(w.font().pointSizeF(), 8.0);
        EXPECT_GE(w.font().pointSizeF(), kSmallestPoints);
        // The heading keeps its proportion to the window's font.
        EXPECT_NEAR(w.heading->font().pointSizeF(), 14 * w.layoutScale(), 0.1);
    }
}

} // namespace
} // namespace kv
