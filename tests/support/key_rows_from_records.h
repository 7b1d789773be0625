#pragma once

// While one lives, every folder store makes the key rows of its batches from
// the records when the batch is written, as it does for a batch too large to
// hold them in memory, so that a test takes that way with a handful of rows.

#include "data/sqlite/sqlite_store.h"

namespace kv::test {

class KeyRowsFromRecords {
public:
    KeyRowsFromRecords()
        : before_(SqliteStore::setWaitingBytesAtMost(1))
    {
    }
    ~KeyRowsFromRecords() { SqliteStore::setWaitingBytesAtMost(before_); }
    KeyRowsFromRecords(const KeyRowsFromRecords&) = delete;
    KeyRowsFromRecords& operator=(const KeyRowsFromRecords&) = delete;

private:
    std::size_t before_;
};

} // namespace kv::test
