/*
 * Builds the five data files over one storage, all reporting to the same outcome listener, and
 * closes them all when the dictionary goes away. A dictionary made for a folder owns that folder's
 * storage through a private constructor.
 */
#include "data/access/dictionary.h"

#include "data/backup/folder_storage.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"

namespace kv {

Dictionary::Dictionary(FileOutcomeListener& outcomes, Storage& storage)
    : storage_(storage)
    , kvlibreta(kvlibretaFile(), outcomes, storage)
    , kvaprende(kvaprendeFile(), outcomes, storage)
    , kvmaterias(kvmateriasFile(), outcomes, storage)
    , kvaluap(kvaluapFile(), outcomes, storage)
    , kvseguir(kvseguirFile(), outcomes, storage)
{
}

Dictionary::Dictionary(FileOutcomeListener& outcomes, const QString& directory)
    : Dictionary(outcomes, folderStorage(directory))
{
}

// ownStorage_ is declared first, so it is set before storage_ binds to it and before any file
// takes storage_.
Dictionary::Dictionary(FileOutcomeListener& outcomes, std::unique_ptr<Storage> owned)
    : ownStorage_(std::move(owned))
    , storage_(*ownStorage_)
    , kvlibreta(kvlibretaFile(), outcomes, storage_)
    , kvaprende(kvaprendeFile(), outcomes, storage_)
    , kvmaterias(kvmateriasFile(), outcomes, storage_)
    , kvaluap(kvaluapFile(), outcomes, storage_)
    , kvseguir(kvseguirFile(), outcomes, storage_)
{
}

Dictionary::~Dictionary()
{
    // Torn down in the order they were set up.
    for (DataFile* f : all()) {
        // The files are closed here, before the members are destroyed; ownStorage_, declared
        // first, is destroyed after all of them.
        f->access.close();
    }
}

DataFile* Dictionary::byLabel(std::string_view label)
{
    for (DataFile* f : all()) {
        // The label must match exactly; with no match the result is nullptr.
        if (f->access.def().label == label) {
            return f;
        }
    }
    return nullptr;
}

} // namespace kv
