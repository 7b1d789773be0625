#pragma once

// The two sheet procedures, called by the tracking window's "Planilla"
// buttons with the highlighted subject.

#include "sheets/sheet_definition.h"
#include "sheets/windows/sheet_output.h"
#include "shell/app_state.h"

namespace kv::sheets {

// Runs a sheet through the progress window: it prints `subject` (a
// KVMATERIAS record), its fields in the page headers; the finished pages go
// to `output`.
Response runSheet(AppState& app, const SheetDefinition& sheet, const Record& subject, SheetOutput& output);

} // namespace kv::sheets

namespace kv {

// Imprimir_Planilla_Informe_Progreso: the grade book of `subject` (a KVMATERIAS record).
Response runProgressSheet(AppState& app, const Record& subject);
// Imprimir_Planilla_Informe_Contenidos: the tracking rows of `subject`.
Response runContentsSheet(AppState& app, const Record& subject);
// "Resumen del curso": the figures of `subject` at a glance, straight to the preview.
Response runSummarySheet(AppState& app, const Record& subject);

} // namespace kv
