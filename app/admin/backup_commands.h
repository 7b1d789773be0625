#pragma once

// kvadmin backup, restore and backups: copies of the five data files.

#include "app/admin/admin_context.h"

#include <QStringList>

namespace kv::admin {

// backup [DEST]: into the folder DEST, or a new dated copy in the backups folder.
int runBackup(const Context& ctx, const QStringList& args);
// restore SOURCE: the five files from the folder SOURCE (or the copy of that
// name in the backups folder), all or nothing.
int runRestore(const Context& ctx, const QStringList& args);
// backups: the copies in the backups folder with their dates and record counts.
int runListBackups(const Context& ctx, const QStringList& args);

} // namespace kv::admin
