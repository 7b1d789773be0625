#pragma once

// What another program (the sqlite3 shell, a school's own script) does to a
// record file behind the program's back, for the tests that show the
// program copes with it.

#include <QString>
#include <cstdint>
#include <string>

namespace kv::test {

// Runs `sql` on the file at `path` (created when missing) through a
// connection of its own; the test fails when it does not run. Returns how
// many rows it changed.
int execSql(const QString& path, const std::string& sql);

} // namespace kv::test
