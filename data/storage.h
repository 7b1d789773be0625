#pragma once

// Where the five record files are kept: makes the store of each. Today a
// folder of files; the rest of the program sees only this.

#include "data/record_store.h"
#include "data/schema.h"

#include <QString>
#include <memory>

namespace kv {

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::unique_ptr<RecordStore> storeFor(const FileDef& def) = 0;
    // As shown to the user: a folder, a server.
    virtual QString location() const = 0;
};

// The record files in a folder, one file each.
std::unique_ptr<Storage> folderStorage(const QString& directory);

} // namespace kv
