// What concerns the folder rather than the rows of a file: whether a file
// is there, and the copy of the folder kept before rows that cannot be made
// again are deleted.

#include "data/backup_folder.h"
#include "data/sqlite_store.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

Presence SqliteStore::presence()
{
    return QFileInfo::exists(path_) ? Presence::There : Presence::Missing;
}

Status FolderSafetyCopy::keep(const QDateTime& now, QString& made)
{
    // The files are read through connections of their own: a batch that has
    // written nothing yet leaves the copy holding the rows as they are now.
    const CopyResult copy = backups::makeCopy(QDir(directory_).absolutePath(), now, &made);
    if (!copy.ok) {
        error_ = copy.error;
        return Status::Error;
    }
    return Status::Ok;
}

} // namespace kv
