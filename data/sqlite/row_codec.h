#pragma once

// Moves a record between its buffer layout and the columns of its table.

#include "data/record/record.h"
#include "data/sqlite/sqlite_db.h"

namespace kv::rowcodec {

// Binds fields and memos (in that order, as the columns of the table) from
// parameter `first` on. Returns the next free parameter.
int bind(sql::Statement& stmt, int first, const Record& record);

// Reads fields and memos from result column `first` on.
void read(const sql::Statement& stmt, int first, Record& record);
// Reads one field, or one memo, from result column `column`.
void readField(const sql::Statement& stmt, int column, int field, Record& record);
void readMemo(const sql::Statement& stmt, int column, int memo, Record& record);
// The same from an argument of a function a statement calls.
void readField(sqlite3_value* value, int field, Record& record);
void readMemo(sqlite3_value* value, int memo, Record& record);

// Number of parameters `bind` uses.
int boundCount(const FileDef& def);

} // namespace kv::rowcodec
