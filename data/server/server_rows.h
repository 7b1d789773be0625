#pragma once

// Moves a record between its buffer layout and the columns of its table on
// the server: the same columns as in a file of the folder (texts as UTF-8
// without padding, whole numbers, decimals with two places, dates or NULL,
// memos), plus the key sort values as byte strings.

#include "data/record/record.h"
#include "data/server/pg_connection.h"

namespace kv::server {

// Adds the field and memo values, then (with `withKeys`) the key sort values.
void addRowParams(pg::Params& params, const Record& record, bool withKeys);

// Reads fields and memos from result column `first` on.
void readRow(const pg::Result& result, int row, int first, Record& record);
// Reads one field, or one memo, from result column `column`.
void readField(const pg::Result& result, int row, int column, int field, Record& record);
void readMemo(const pg::Result& result, int row, int column, int memo, Record& record);

} // namespace kv::server
