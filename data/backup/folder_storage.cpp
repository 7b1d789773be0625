// The folder as a whole: a store for each of its files, and the copy of
// the folder kept before rows that cannot be made again are deleted.

#include "data/backup/folder_storage.h"

#include "data/backup/backup_folder.h"
#include "data/sqlite/sqlite_store.h"

#include <QDir>

namespace kv {

namespace {

QString pathIn(const QString& directory, const FileDef& def)
{
    return QDir(directory).filePath(QString::fromLatin1(def.fileName.data(), def.fileName.size()));
}

} // namespace

std::unique_ptr<RecordStore> FolderStorage::storeFor(const FileDef& def)
{
    return std::make_unique<SqliteStore>(def, pathIn(directory_, def));
}

std::unique_ptr<RecordStore> FolderStorage::storeBesideBatch(const FileDef& def)
{
    auto store = std::make_unique<SqliteStore>(def, pathIn(directory_, def));
    store->readBesideBatch();
    return store;
}

std::unique_ptr<Storage> folderStorage(const QString& directory)
{
    return std::make_unique<FolderStorage>(directory);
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
