#pragma once

// Before the synchronisation deletes tracking rows that hold marks or an
// observation (an entry whose wording changed takes its rows with it), the
// school's files are copied where they are kept: into the backups folder of
// a folder, into a schema of a server's database. Without that copy nothing
// is deleted.

#include "data/access/dictionary.h"

#include <QString>
#include <vector>

namespace kv {

struct Safeguard {
    bool ok = true;
    QString copyPath; // where the copy is, as shown to the user; empty when none was needed
    QString error; // why the copy could not be made
};

// Whether a copy is needed before the rows at `doomed` (positions in
// KVSEGUIR) go: `needed` is set when one of them holds a mark or an
// observation. Reading them makes each the file's current record in turn.
Status copyNeededBefore(FileManager& seguir, const std::vector<std::int64_t>& doomed, bool& needed);

// The copy, made when copyNeededBefore() says so.
Safeguard copyBeforeDeletingMarks(Dictionary& dict, const std::vector<std::int64_t>& doomed);

} // namespace kv
