#pragma once

// The history's entries as the sqlite3 shell writes them for the peers that
// do the work our store does besides the records: one entry per added row
// holding the whole row as JSON (json_object), in the history's own table.

#include <string>
#include <string_view>

namespace kv::bench {

// INSERT of an "added" entry for each row of the shell's tracking table
// (KVSEGUIR, its columns named as the fields without their prefix) that
// `where` selects (every row when empty), written by `program`; `position`
// is what an entry keeps as the row's position ("0": none). The history's
// table must be there (schema::createHistorySql()).
std::string addedEntriesSql(
    std::string_view program, std::string_view position, const std::string& where = {});

} // namespace kv::bench
