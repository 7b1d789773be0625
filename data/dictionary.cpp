#include "data/dictionary.h"

#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"

namespace kv {

Dictionary::Dictionary(ErrorService& errors, Storage& storage)
    : kvlibreta(kvlibretaFile(), errors, storage)
    , kvaprende(kvaprendeFile(), errors, storage)
    , kvmaterias(kvmateriasFile(), errors, storage)
    , kvaluap(kvaluapFile(), errors, storage)
    , kvseguir(kvseguirFile(), errors, storage)
{
}

Dictionary::Dictionary(ErrorService& errors, const QString& directory)
    : Dictionary(errors, *folderStorage(directory))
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
        if (f->access.def().label == label) {
            return f;
        }
    }
    return nullptr;
}

} // namespace kv
