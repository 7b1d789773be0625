#pragma once

// What the server benchmarks share: a schema of their own on the throwaway
// cluster, rows made beforehand, and figures from many timings.

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace kv::bench {

// The connection string `base` working in `schema`, made new and empty.
QString freshSchema(const QString& base, const QString& schema);
void dropSchema(const QString& base, const QString& schema);

// Milliseconds since `start`.
inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The value below which `share` (0..1) of the values lie; 0 for none.
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

} // namespace kv::bench
