#pragma once

// Before the synchronisation deletes tracking rows that hold marks or an
// observation (an entry whose wording changed takes its rows with it), the
// data files are copied into the backups folder. Without that copy nothing
// is deleted.

#include "data/dictionary.h"

#include <QString>
#include <vector>

namespace kv {

struct Safeguard {
    bool ok = true;
    QString copyPath; // the copy made, empty when none was needed
    QString error; // why the copy could not be made
};

// `doomed` are positions of KVSEGUIR rows about to be deleted. Reads them
// through the KVSEGUIR buffer (the caller restores its buffers).
Safeguard copyBeforeDeletingMarks(Dictionary& dict, const std::vector<std::int64_t>& doomed);

} // namespace kv
