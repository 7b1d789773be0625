#pragma once

// Putting one change of the history back: a field to its value before, a
// deleted record back in its file, an added one out of it. Refused when the
// record was changed since (another entry of the same field or record came
// later): the refusal names that entry, and nothing is changed. The undo is
// itself a change, and leaves its own entry, which names the one it undid.

#include "data/access/dictionary.h"
#include "data/access/file_manager.h"
#include "data/store/history.h"

#include <optional>
#include <span>

namespace kv {

struct UndoOutcome {
    enum class Result { Done, ChangedSince, Failed };
    Result result = Result::Failed;
    // ChangedSince: the later entry that changed it; its author and time
    // are what the caller tells.
    std::optional<HistoryEntry> since;
    QString errorText; // Failed: why
};

// The entry `id` of the file's history.
std::optional<HistoryEntry> findHistoryEntry(FileManager& file, std::int64_t id);

// Undoes `entry` of `file` (the file the entry is of). Writes through the
// file manager without reporting to its outcome listener.
UndoOutcome undoHistoryEntry(FileManager& file, const HistoryEntry& entry);

// Undoes the entries of one action (as a collector gathered them, oldest
// first), newest first, all of them or, on any failure, none. Refused when
// a record they touched was changed since by anything but the group itself
// (a change taken back by an undo since counts as none).
UndoOutcome undoHistoryGroup(Dictionary& dict, std::span<const HistoryEntry> group);

} // namespace kv
