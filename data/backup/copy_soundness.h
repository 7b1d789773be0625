#pragma once

// Whether a copy of a data file can be taken back: SQLite's full integrity
// check of every page and index, and each key table against the records it
// is derived from, before anything of the live files is replaced.

#include "data/sqlite/sqlite_db.h"

#include <QString>
#include <optional>

namespace kv {

struct FileDef;

// Nothing when the open file `db` is sound; otherwise what is wrong with it.
// A file whose keys are to be rebuilt when it is next opened (user_version
// not the current layout's) has its key tables left unchecked: they are
// made again from the records.
std::optional<QString> checkSoundness(sql::Database& db, const FileDef& def);

} // namespace kv
