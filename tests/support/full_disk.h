#pragma once

// A disk that runs out of space, for fault tests: an SQLite file system
// layer, made the default while a FullDisk lives, that lets the files it
// opens grow by only so many bytes in all (what is given back by shrinking
// or deleting files may be used again, as on a real disk), or that fails
// every write once so many bytes have been written.

#include <cstdint>

namespace kv::test {

class FullDisk {
public:
    static constexpr std::int64_t kUnlimited = std::int64_t(1) << 40;

    enum class Fault {
        NoSpace, // growth beyond the free space fails with SQLITE_FULL
        WriteError, // any write after the budget fails with SQLITE_IOERR_WRITE
    };

    FullDisk(std::int64_t budgetBytes, Fault fault = Fault::NoSpace);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // How many writes were refused so far, and the most of the budget in use at any time.
    int refusals() const;
    std::int64_t used() const;
};

} // namespace kv::test
