#include "sheets/windows/sheet_procedures.h"

#include "data/files/kvmaterias.h"
#include "sheets/windows/progress_window.h"

namespace kv::sheets {

Response runSheet(AppState& app, const SheetDefinition& sheet, SheetOutput& output)
{
    ProgressWindow window(app, sheet, output);
    return window.run();
}

namespace {

Response printSubject(AppState& app, const SheetDefinition& sheet, const Record& subject)
{
    app.dict.kvmaterias.buffer = subject;
    (app.dict.*sheet.read).buffer.setInteger(sheet.rangeField, subject.integer(KVM::NRO_REGISTRO));
    PreviewOutput preview;
    return runSheet(app, sheet, preview);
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
