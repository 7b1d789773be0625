#pragma once

// The content form's history copy: the record fields of the last catalogue
// entry completed with the form since the program started (blank before
// that), from which Ctrl+H recalls a field. It holds no memo and lives in
// the application object, for as long as the program runs.

#include "shell/app_state.h"

namespace kv {

// The content of the history copy; empty before any entry was completed.
QString contentInHistory(const AppState& app);
// Taken on every "Aceptar", before the entry is written.
void keepInContentHistory(AppState& app, const Record& entry);

} // namespace kv
