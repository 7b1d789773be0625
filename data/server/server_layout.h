#pragma once

// The layout of a record file as a table on the server: the same columns as
// in a file of the folder, "pos" an identity column (record order, never
// reused), the key sort values as bytea with one index per key (unique and
// partial as in the folder). Which layout and sort-value version built a
// table is kept in a table of its own, kvapp_layout.

#include "data/record/schema.h"

#include <QByteArray>
#include <string>
#include <vector>

namespace kv::server {

// The table of layouts: which layout and sort-value version built each file.
inline constexpr const char* kCreateLayoutTable = "CREATE TABLE kvapp_layout (file text PRIMARY KEY, "
                                                  "layout integer NOT NULL, sort_version bytea NOT NULL)";

std::string createTableSql(const FileDef& def);
// One index per key on (sort value, pos): equal values in record order.
std::vector<std::string> createIndexSql(const FileDef& def);
std::vector<std::string> dropIndexSql(const FileDef& def);

// The columns a table of ours has, in order, as information_schema names them.
std::vector<std::string> expectedColumns(const FileDef& def);

// Changes whenever the generated layout changes; with the sort-value
// version it decides whether the keys must be rebuilt.
int layoutVersion(const FileDef& def);

// Statements every station runs, built once per file.
struct ServerStatements {
    std::string insert; // RETURNING pos
    std::string insertAt; // pos first, then as insert
    std::string update; // data and key columns; pos last
    std::string updateKeys; // key columns; pos last
    std::string selectByPos;
    std::string selectByPosForUpdate;
    std::vector<std::string> keyForward; // per key: $1 low, $2 high, $3 anchor value, $4 anchor pos, $5 limit
    std::vector<std::string> keyBackward;
    std::vector<std::string> distinctValues; // per key: $1 low (empty for none), $2 high (null for none)
    std::string recordOrder; // $1 after, $2 limit
    std::string deleteByPos;
    std::string deleteByPosReturning; // pos, data columns of the row deleted
    std::string count;
    std::string lockWriters; // kept out until the transaction ends
    std::string highestNumber; // the numbered field of the auto-numbered key
};

const ServerStatements& statements(const FileDef& def);

} // namespace kv::server
