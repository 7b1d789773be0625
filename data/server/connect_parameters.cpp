#include "data/server/connect_parameters.h"

#include <charconv>
#include <cstdlib>
#include <libpq-fe.h>
#include <string_view>

namespace kv::pg {

namespace {

// Seconds before a server that does not answer is given up.
constexpr const char* kConnectTimeout = "10";

// A connection idle for 30 s is probed every 10 s; three probes unanswered
// and it is broken.
constexpr std::pair<const char*, const char*> kKeepalives[] = {
    {"keepalives", "1"},
    {"keepalives_idle", "30"},
    {"keepalives_interval", "10"},
    {"keepalives_count", "3"},
};

} // namespace

ConnectParameters::ConnectParameters(const QString& conninfo)
{
    // Before the string, so that what it says wins; the environment's
    // timeout, when set, wins over the default too.
    const char* fromEnvironment = std::getenv("PGCONNECT_TIMEOUT");
    if (!fromEnvironment || !*fromEnvironment) {
        add("connect_timeout", kConnectTimeout);
    }
    for (const auto& [keyword, value] : kKeepalives) {
        add(keyword, value);
    }
    add("dbname", conninfo.toStdString());
    // After it: the program reads and writes UTF-8, whatever the string says.
    add("client_encoding", "UTF8");
    keywords_.push_back(nullptr);
    values_.push_back(nullptr);
}

void ConnectParameters::add(const char* keyword, std::string value)
{
    texts_.push_back(std::move(value));
    keywords_.push_back(keyword);
    values_.push_back(texts_.back().c_str());
}

int connectTimeout(pg_conn* connection)
{
    int seconds = 0;
    PQconninfoOption* options = PQconninfo(connection);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (o->val && std::string_view(o->keyword) == "connect_timeout") {
            const std::string_view text(o->val);
            std::from_chars(text.data(), text.data() + text.size(), seconds);
        }
    }
    PQconninfoFree(options);
    return seconds > 0 ? seconds : 0;
}

} // namespace kv::pg
