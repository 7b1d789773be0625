/*
 * Sets up five record files, each from its own file definition with the shared outcome listener
 * and storage; the second constructor first gets the storage for a directory. The destructor
 * closes every file in turn, and byLabel looks a file up by its definition's label.
 */
#include "data/dictionary.h"

#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"

namespace kv {

Dictionary::Dictionary(FileOutcomeListener& outcomes, Storage& storage)
    : kvlibreta(kvlibretaFile(), outcomes, storage)
    , kvaprende(kvaprendeFile(), outcomes, storage)
    , kvmaterias(kvmateriasFile(), outcomes, storage)
    , kvaluap(kvaluapFile(), outcomes, storage)
    , kvseguir(kvseguirFile(), outcomes, storage)
{
}

Dictionary::Dictionary(FileOutcomeListener& outcomes, const QString& directory)
    : Dictionary(outcomes, *folderStorage(directory))
{
}

Dictionary::~Dictionary()
{
    // Torn down in the order they were set up.
    for (DataFile* f : all()) {
        f->access.close();
    }
}

DataFile* Dictionary::byLabel(std::string_view label)
{
    for (DataFile* f : all()) {
        // Exact comparison; the first match is returned, and nullptr means no file carries that
        // label.
        if (f->access.def().label == label) {
            return f;
        }
    }
    return nullptr;
}

} // namespace kv
