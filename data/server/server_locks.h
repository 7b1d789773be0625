#pragma once

// The advisory locks of this program on the server, as two 32-bit halves:
// the first says whose lock it is, the second which.

#include <cstdint>
#include <string_view>

namespace kv::server {

inline constexpr int kApplicationLock = 0x4B564150; // first half of the program's own locks
inline constexpr int kLayoutLock = 0; // second half: changes of layout
inline constexpr int kNamedLocks = 0x4B564E4C; // first half of the locks named by callers

// The second half of a lock named by a text: never 0, the layout's.
inline int lockOfName(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h = (h ^ c) * 16777619u;
    }
    return static_cast<int>(h & 0x7FFFFFFF) | 1;
}

} // namespace kv::server
