#pragma once

// The distinct values of one key of a file, read on a second thread through
// a connection of its own while this thread's batch goes on writing the
// file: the synchronisation's walk over the tracking rows' catalogue
// entries, which at a large file takes as long as the rows it adds, runs
// beside their creation. The batch holds the file against other writers
// from its start, so the walk sees the file as the batch started from it.

#include "data/record/schema.h"
#include "data/store/storage.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace kv {

class IdentityWalk {
public:
    // Starts at once where the storage gives a reader beside the batch;
    // otherwise nothing runs and values() gives nothing.
    IdentityWalk(Storage& storage, const FileDef& def, int key);
    ~IdentityWalk();
    IdentityWalk(const IdentityWalk&) = delete;
    IdentityWalk& operator=(const IdentityWalk&) = delete;

    bool started() const { return store_ != nullptr; }

    // Waits for the walk: the values in key order, or nothing when it did
    // not run or could not read (the caller then walks the file itself).
    std::optional<std::vector<QByteArray>> values();

private:
    std::unique_ptr<RecordStore> store_;
    int key_;
    std::optional<std::vector<QByteArray>> values_;
    std::thread thread_;
};

} // namespace kv
