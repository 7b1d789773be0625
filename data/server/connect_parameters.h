#pragma once

// The parameters a station connects with: the school's connection string,
// under the program's defaults for how long to wait and how to notice a
// server that went away, and over it the text encoding the program needs.

#include <QString>
#include <deque>
#include <string>
#include <vector>

struct pg_conn;

namespace kv::pg {

class ConnectParameters {
public:
    explicit ConnectParameters(const QString& conninfo);

    // Null-terminated arrays for the library's connect calls, the connection
    // string as an expandable "dbname".
    const char* const* keywords() const { return keywords_.data(); }
    const char* const* values() const { return values_.data(); }

private:
    void add(const char* keyword, std::string value);

    std::deque<std::string> texts_; // where the arrays point; a deque keeps them in place
    std::vector<const char*> keywords_;
    std::vector<const char*> values_;
};

// The seconds a connection being made may wait for the server, as the
// connection resolved them (0: no limit).
int connectTimeout(pg_conn* connection);

} // namespace kv::pg
