#include "sheets/windows/sheet_procedures.h"

#include "sheets/windows/progress_window.h"

namespace kv::sheets {

Response runSheet(AppState& app, const SheetDefinition& sheet, const Record& subject, SheetOutput& output)
{
    ProgressWindow window(app, sheet, subject, output);
    return window.run();
}

namespace {

Response printSubject(AppState& app, const SheetDefinition& sheet, const Record& subject)
{
    PreviewOutput preview;
    return runSheet(app, sheet, subject, preview);
}

} // namespace
} // namespace kv::sheets

namespace kv {

Response runProgressSheet(AppState& app, const Record& subject)
{
    return sheets::printSubject(app, sheets::progressSheet(), subject);
}

Response runContentsSheet(AppState& app, const Record& subject)
{
    return sheets::printSubject(app, sheets::contentsSheet(), subject);
}

} // namespace kv
