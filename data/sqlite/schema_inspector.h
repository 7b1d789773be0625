#pragma once

// What a record file holds, read once when it is opened: the mark, the
// layout number, the columns of its table, the statements of its indexes
// and of the other tables beside it. Checking and the rebuild of the keys
// both work from it.

#include "data/record/schema.h"
#include "data/sqlite/sqlite_db.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kv::schema {

struct StoredSchema {
    bool hasTable = false;
    std::int64_t applicationId = 0;
    std::int64_t layoutNumber = 0;
    std::set<std::string> columns;
    std::map<std::string, std::string> indexes; // on the record table: name -> its CREATE statement
    std::map<std::string, std::string> otherTables; // name -> its CREATE statement

    // False when the file cannot be read (see the connection's error text).
    bool read(sql::Database& db, const FileDef& def);
    // The table with the position, every field and every memo.
    bool hasRecordColumns(const FileDef& def) const;
    // Keys built under this layout and sort-value version.
    bool keysAreCurrent(const FileDef& def) const;
    // Columns of the record table that hold no field or memo: the sort
    // columns of an earlier layout.
    bool hasFormerKeyColumns(const FileDef& def) const;
    // Tables that hold the keys of this file or of an earlier layout of it.
    std::vector<std::string> keyTables(const FileDef& def) const;
};

} // namespace kv::schema
