/*
 * Looks at the five files of a dictionary as a whole. recordsAlreadyThere walks dict.all() in
 * order, skips missing files, and stops at the first file that cannot be opened or holds records.
 * openAll opens every file without skipping missing ones and stops at the first failure.
 */
#include "app/admin/school_files.h"

namespace kv::admin {

std::optional<QString> recordsAlreadyThere(Dictionary& dict, bool* openFailed)
{
    for (DataFile* f : dict.all()) {
        FileManager& file = f->access;
        if (file.isMissing()) {
            continue;
        }
        if (!file.open()) {
            if (openFailed) {
                *openFailed = true;
            }
            return QStringLiteral("cannot open %1: %2").arg(file.name(), file.lastErrorText());
        }
        if (const std::int64_t n = file.recordCount(); n > 0) {
            return QStringLiteral("%1 already holds %2 %3")
                .arg(file.name())
                .arg(n)
                .arg(n == 1 ? QStringLiteral("record") : QStringLiteral("records"));
        }
    }
    return std::nullopt;
}

bool openAll(Dictionary& dict, FileManager** failed)
{
    for (DataFile* f : dict.all()) {
        if (!f->access.open()) {
            if (failed) {
                *failed = &f->access;
            }
            return false;
        }
    }
    return true;
}

} // namespace kv::admin
