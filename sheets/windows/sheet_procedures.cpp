#include "sheets/windows/sheet_procedures.h"

#include "data/access/class_summary.h"
#include "data/files/kvmaterias.h"
#include "sheets/summary_sheet.h"
#include "sheets/summary_weeks.h"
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

Response runSummarySheet(AppState& app, const Record& subject)
{
    ClassSummary summary;
    if (readClassSummary(app.dict, subject.integer(KVM::NRO_REGISTRO), summary) != Status::Ok) {
        return Response::Cancelled; // the file's message was shown
    }
    // The sheet is the class's: its weekly line alone, no student's. A
    // history that cannot be read leaves the sheet without its line.
    sheets::SummaryWeeks weeks;
    sheets::readSummaryWeeks(
        app.dict, subject.integer(KVM::NRO_REGISTRO), 0, summary, QDate::currentDate(), weeks);
    sheets::PreviewOutput preview;
    preview.show(app,
        sheets::buildSummarySheet(summary, subject.text(KVM::MATERIA), subject.text(KVM::PROFESOR), weeks));
    return Response::Completed;
}

} // namespace kv
