// The frame of a procedure's window: its name, files, response and placement.

#include "data/ini_file.h"
#include "shell/procedure_window.h"
#include "tests/support/gui_support.h"
#include "tests/support/test_support.h"

#include <QDir>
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

} // namespace
} // namespace kv
