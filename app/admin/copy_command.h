#pragma once

// kvadmin copy: a school's five files moved between a folder and the
// school server (or between two folders, or two servers).

#include "app/admin/admin_context.h"

#include <QStringList>

namespace kv::admin {

// copy --from DIR|CONNINFO --to DIR|CONNINFO [--replace]
int runCopy(const Context& ctx, const QStringList& args);

} // namespace kv::admin
