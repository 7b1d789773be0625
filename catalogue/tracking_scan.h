#pragma once

// Reads the tracking file (KVSEGUIR) for the content synchronisation through
// the key that groups its rows by catalogue entry (subject, prioritised
// content, learning). The first row of a group decides for all of it, so the
// removal reads one row per group and steps over the rest: its cost follows
// the number of entries the file's rows carry, not the number of rows.

#include "data/file_manager.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

// Every row of one subject, a group after another. Read failures are
// reported by the file manager (Record Retrieval Error).
Status forEachRowOfSubject(
    FileManager& seguir, std::int32_t subject, const std::function<void(std::int64_t, const Record&)>& sink);

// The positions, in record order, of every row whose group `isOrphan`
// declares gone; `isOrphan` sees the first row of each group of the file.
Status collectOrphans(FileManager& seguir, const std::function<bool(const Record&)>& isOrphan,
    std::vector<std::int64_t>& orphans);

} // namespace kv
