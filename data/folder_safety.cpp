// What a file in a folder tells about the folder rather than its rows:
// whether the file is there, and the copy of the folder kept before rows
// that cannot be made again are deleted.

#include "data/backup_folder.h"
#include "data/sqlite_store.h"

#include <QFileInfo>

namespace kv {

Presence SqliteStore::presence()
{
    return QFileInfo::exists(path_) ? Presence::There : Presence::Missing;
}

Status SqliteStore::keepSafetyCopy(const QDateTime& now, QString& made)
{
    // The files are read through connections of their own: a batch that has
    // written nothing yet leaves the copy holding the rows as they are now.
    const CopyResult copy = backups::makeCopy(QFileInfo(path_).absolutePath(), now, &made);
    if (!copy.ok) {
        lastError_ = copy.error;
        return Status::Error;
    }
    return Status::Ok;
}

} // namespace kv
