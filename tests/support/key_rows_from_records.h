#pragma once

// While one lives, every folder store makes the key rows of its batches from
// the records when the batch is written, as it does for a batch too large to
// hold them in memory, so that a test takes that way with a handful of rows:
// sorted by the store itself, or by SQLite as for rows too many to sort in
// memory.

#include "data/sqlite/sqlite_store.h"

#include <limits>

namespace kv::test {

class KeyRowsFromRecords {
public:
    enum class SortedBy { Store, Sqlite };

    explicit KeyRowsFromRecords(SortedBy by = SortedBy::Store)
        : waitingBefore_(SqliteStore::setWaitingBytesAtMost(1))
        , inMemoryBefore_(SqliteStore::setKeyRowsInMemoryAtMost(
              by == SortedBy::Sqlite ? 1 : std::numeric_limits<std::size_t>::max()))
    {
    }
    ~KeyRowsFromRecords()
    {
        SqliteStore::setWaitingBytesAtMost(waitingBefore_);
        SqliteStore::setKeyRowsInMemoryAtMost(inMemoryBefore_);
    }
    KeyRowsFromRecords(const KeyRowsFromRecords&) = delete;
    KeyRowsFromRecords& operator=(const KeyRowsFromRecords&) = delete;

private:
    std::size_t waitingBefore_;
    std::size_t inMemoryBefore_;
};

} // namespace kv::test
