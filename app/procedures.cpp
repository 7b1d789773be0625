/*
 * Fills the AppState's procedure table with the window and sheet entry points, so code holding
 * only the AppState can open them.
 */
#include "app/procedures.h"

#include "catalogue/content_form.h"
#include "catalogue/content_list_window.h"
#include "sheets/windows/sheet_procedures.h"
#include "tracking/tracking_window.h"

namespace kv {
// kvapp and kvsnapshot call this right after building the AppState.
void installProcedures(AppState& app)
{
    app.procedures.trackingWindow = runTrackingWindow;
    app.procedures.contentList = runContentList;
    app.procedures.contentForm = runContentForm;
    app.procedures.progressSheet = runProgressSheet;
    app.procedures.contentsSheet = runContentsSheet;
    app.procedures.summarySheet = runSummarySheet;
}

} // namespace kv
