#pragma once

// The history's table in a SQLite record file that keeps one.

#include <string>

namespace kv::schema {

// Creates the table and its index when they are not there yet.
std::string createHistorySql();

} // namespace kv::schema
