/*
 * Decides whether deleting the given KVSEGUIR positions would lose marks or an observation and,
 * only then, has the storage keep a dated safety copy, returning where it went or why it failed.
 */
#include "catalogue/sync/sync_safeguard.h"

#include "data/files/kvseguir.h"

#include <QDateTime>

namespace kv {
namespace {

bool holdsMarks(const Record& row)
{
    // Any one of the five mark fields being set is enough; the observation memo counts only when
    // it holds more than whitespace.
    for (const int field : {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI, KVG::VALORACION_FINAL}) {
        if (!row.isFieldEmpty(field)) {
            return true;
        }
    }
    return !row.memo(KVG::OBSPPI).trimmed().isEmpty();
}

} // namespace

Status copyNeededBefore(FileManager& seguir, const std::vector<std::int64_t>& doomed, bool& needed)
{
    needed = false;
    Record row(seguir.def());
    for (const std::int64_t position : doomed) {
        const Status s = seguir.reget(position, row);
        // Only Error aborts; any other status that is not Ok skips that row as holding no marks.
        if (s == Status::Error) {
            return s;
        }
        if (s == Status::Ok && holdsMarks(row)) {
            needed = true;
            break;
        }
    }
    return Status::Ok;
}

Safeguard copyBeforeDeletingMarks(Dictionary& dict, const std::vector<std::int64_t>& doomed)
{
    FileManager& seguir = dict.kvseguir.access;
    bool needed = false;
    // A read failure gives ok false with the file's name and error text, and no copy is made.
    if (copyNeededBefore(seguir, doomed, needed) == Status::Error) {
        return {false, {}, seguir.name() + QStringLiteral(": ") + seguir.lastErrorText()};
    }
    if (!needed) {
        return {};
    }
    // Kept where the files are: a dated copy of the folder, or a schema of
    // the server's database made inside the synchronisation's transaction.
    SafetyCopy& copy = dict.storage().safetyCopy();
    Safeguard result;
    if (copy.keep(QDateTime::currentDateTime(), result.copyPath) != Status::Ok) {
        return {false, {},
            QStringLiteral("tracking rows with marks would be deleted, but the copy of the files kept "
                           "before that could not be made (%1)")
                .arg(copy.errorText())};
    }
    return result;
}

} // namespace kv
