#pragma once

// kvadmin history: the changes of the grade book, the catalogue and the
// tracking rows as CSV, one change put back, old entries removed.

#include "app/admin/admin_context.h"

#include <QStringList>

namespace kv::admin {

// history [--subject N] [--student LEGAJO] [--since DATE] [--until DATE]
//         [--who DNI] [--excel] [FILE.csv]
// history --undo ENTRY
// history --prune-before DATE
int runHistory(const Context& ctx, const QStringList& args);

} // namespace kv::admin
