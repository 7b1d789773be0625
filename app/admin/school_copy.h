#pragma once

// Every record of the five files of one school copied into another place,
// record for record and in record order, so that the copy reads back (and
// exports) exactly as the source.

#include "data/access/dictionary.h"
#include "data/storage_choice.h"

#include <QString>
#include <array>
#include <cstdint>

namespace kv::admin {

struct SchoolCopy {
    bool ok = false;
    QString error; // why nothing was copied
    std::array<std::int64_t, 5> records {}; // copied, in the order of Dictionary::all()
    std::int64_t total() const;
};

// Reads `from` (missing files count as empty and are not created) in one
// snapshot: on a server every file as it was at the first read, whatever
// the stations write meanwhile; in a folder one batch per file, which keeps
// writers out. Writes `to` in one batch spanning the five files (one
// transaction on a server): `to` ends up holding all of it, or what it held
// before.
// With `replace` the records `to` held are deleted first, in that batch;
// without it they stay and the copy's records come after them.
SchoolCopy copySchool(Dictionary& from, Dictionary& to, bool replace);

} // namespace kv::admin
