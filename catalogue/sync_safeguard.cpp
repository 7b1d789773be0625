/*
 * Rereads each doomed KVSEGUIR row into the file's buffer and, at the first that holds a mark or
 * an observation that is not blank, copies the data folder into the backups with the current time,
 * reporting the copy's path or the error.
 */
#include "catalogue/sync_safeguard.h"

#include "data/backup_folder.h"
#include "data/files/kvseguir.h"

#include <QDateTime>
#include <QFileInfo>

namespace kv {
namespace {

bool holdsMarks(const Record& row)
{
    for (const int field : {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI, KVG::VALORACION_FINAL}) {
        if (!row.isFieldEmpty(field)) {
            return true;
        }
    }
    return !row.memo(KVG::OBSPPI).trimmed().isEmpty();
}

} // namespace

Safeguard copyBeforeDeletingMarks(Dictionary& dict, const std::vector<std::int64_t>& doomed)
{
    FileManager& seguir = dict.kvseguir.access;
    bool needed = false;
    for (const std::int64_t position : doomed) {
        // reget fills dict.kvseguir.buffer, replacing whatever record it held, and holdsMarks then
        // reads that buffer.
        const Status s = seguir.reget(position);
        if (s == Status::Error) {
            return {false, {}, seguir.name() + QStringLiteral(": ") + seguir.lastErrorText()};
        }
        if (s == Status::Ok && holdsMarks(dict.kvseguir.buffer)) {
            needed = true;
            break;
        }
    }
    // With no marks among the rows the default result is returned: ok, with an empty path.
    if (!needed) {
        return {};
    }
    // The files are read through connections of their own: the batch has
    // written nothing yet, so the copy holds the rows as they are now.
    const QString dataDir = QFileInfo(seguir.path()).absolutePath();
    Safeguard result;
    const CopyResult copy = backups::makeCopy(dataDir, QDateTime::currentDateTime(), &result.copyPath);
    if (!copy.ok) {
        return {false, {},
            QStringLiteral("tracking rows with marks would be deleted, but the copy of the files kept "
                           "before that could not be made (%1)")
                .arg(copy.error)};
    }
    return result;
}

} // namespace kv
