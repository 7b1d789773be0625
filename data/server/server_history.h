#pragma once

// The history's table on the server, in the school's schema.

#include <string>
#include <vector>

namespace kv::server {

// Creates the table and its index when they are not there yet.
std::vector<std::string> createHistorySql();

} // namespace kv::server
