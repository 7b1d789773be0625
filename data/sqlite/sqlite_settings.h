#pragma once

// Settings of the SQLite connections, shared by the store and the copies.

#include <string>

namespace kv::detail {

constexpr int kBusyWaitMs = 10 * 1000; // lock recovery: wait up to ten seconds for a lock to clear
constexpr int kCacheKb = 16 * 1024;
constexpr int kBatchCacheKb = 64 * 1024;
constexpr int kPassingReadCacheKb = 2 * 1024; // see SqliteStore::PassingRead

inline std::string pragma(const char* name, long long value)
{
    return std::string("PRAGMA ") + name + "=" + std::to_string(value);
}

} // namespace kv::detail
