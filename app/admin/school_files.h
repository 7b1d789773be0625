#pragma once

// The five files of a school as a whole, wherever they are kept: which are
// there, which already hold records, and opening all of them before a
// batch spans them.

#include "data/access/dictionary.h"
#include "data/storage_choice.h"

#include <QString>
#include <optional>

namespace kv::admin {

// "KVSEGUIR.TPS already holds 12 records", for the first of the five files
// that holds any, or the reason one cannot be looked at; nothing when every
// file is missing or empty. Files missing from a folder are not created.
// `openFailed`, when given, tells a file that cannot be opened from one
// that holds records.
std::optional<QString> recordsAlreadyThere(Dictionary& dict, bool* openFailed = nullptr);

// Opens the five files, so that no opening happens inside a batch that
// spans them (on a server, opening is a transaction of its own). False
// when one cannot be opened; its file manager has the reason.
bool openAll(Dictionary& dict, FileManager** failed = nullptr);

} // namespace kv::admin
