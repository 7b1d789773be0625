#pragma once

// The data dictionary: for each of the five files its file manager
// (Access:) and its relation manager (Relate:), created in the order
// KVLIBRETA, KVAPRENDE, KVMATERIAS, KVALUAP, KVSEGUIR. Records are values:
// whoever reads or writes one keeps its own.

#include "data/access/file_manager.h"
#include "data/access/relation_manager.h"
#include "data/store/storage.h"

#include <array>

namespace kv {

struct DataFile {
    DataFile(const FileDef& def, FileOutcomeListener& outcomes, Storage& storage)
        : access(def, outcomes, storage.storeFor(def))
        , relate(access)
    {
    }
    FileManager access;
    RelationManager relate;
};

class Dictionary {
    // The folder's storage when the dictionary was made for a folder; set
    // up before the files and torn down after them.
    std::unique_ptr<Storage> ownStorage_;
    Storage& storage_;

public:
    Dictionary(FileOutcomeListener& outcomes, Storage& storage);
    // The files in a folder.
    Dictionary(FileOutcomeListener& outcomes, const QString& directory);
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Where the files are kept, for what concerns them all.
    Storage& storage() { return storage_; }

    DataFile kvlibreta;
    DataFile kvaprende;
    DataFile kvmaterias;
    DataFile kvaluap;
    DataFile kvseguir;

    // In declaration (and set-up) order.
    std::array<DataFile*, 5> all() { return {&kvlibreta, &kvaprende, &kvmaterias, &kvaluap, &kvseguir}; }
    DataFile* byLabel(std::string_view label);

private:
    Dictionary(FileOutcomeListener& outcomes, std::unique_ptr<Storage> owned);
};

} // namespace kv
