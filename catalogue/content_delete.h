#pragma once

// The content form's delete request: the entry as the list read it is
// deleted without a window; only when its tracking rows hold marks the
// teacher is asked first. It goes through the
// same frame as the form's window (procedure name, files opened and closed,
// response handed back) but opens no window and so saves no placement.

#include "shell/app_state.h"

namespace kv {

// The procedure name the form goes by, for messages and placements.
inline const QString kContentFormProcedure = QStringLiteral("Cargar_Contenido");

// Deletes `entry`, the KVAPRENDE record the list read last (the file's
// current record). A failure is
// reported ("Record was not deleted") and the user asked whether to try
// again, for as long as the answer is "Yes". Completed when the entry was
// deleted, Cancelled when not.
Response runContentDelete(AppState& app, const Record& entry);

} // namespace kv
