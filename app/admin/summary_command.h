#pragma once

// kvadmin summary: the figures of a subject at a glance as CSV, per content
// and per student the number of rows of each mark.

#include "app/admin/admin_context.h"

#include <QStringList>

namespace kv::admin {

// summary SUBJECT [--excel] [FILE.csv]
int runSummary(const Context& ctx, const QStringList& args);

} // namespace kv::admin
