/*
 * Runs report sheets through a ProgressWindow. The two procedures each pick a sheet definition and
 * send its pages to a local PreviewOutput.
 */
#include "sheet_windows/sheet_procedures.h"

#include "sheet_windows/progress_window.h"

namespace kv::sheets {

void runSheet(AppState& app, const SheetDefinition& sheet, SheetOutput& output)
{
    // The window runs synchronously within this call; output is borrowed for the run only.
    ProgressWindow window(app, sheet, output);
    window.run();
}

} // namespace kv::sheets

namespace kv {

void runProgressSheet(AppState& app)
{
    sheets::PreviewOutput preview;
    sheets::runSheet(app, sheets::progressSheet(), preview);
}

void runContentsSheet(AppState& app)
{
    sheets::PreviewOutput preview;
    sheets::runSheet(app, sheets::contentsSheet(), preview);
}

} // namespace kv
