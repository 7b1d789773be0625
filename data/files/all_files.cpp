/*
 * Keeps the five file definitions in one fixed list, built once on first call, and finds a
 * definition by an exact, case-sensitive comparison of labels.
 */
#include "data/files/all_files.h"

#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"

#include <array>

namespace kv {

std::span<const FileDef* const> allFiles()
{
    // Each entry points at the static definition its own function returns, so the pointers stay
    // valid.
    static const std::array<const FileDef*, 5> files {
        &kvlibretaFile(),
        &kvaprendeFile(),
        &kvmateriasFile(),
        &kvaluapFile(),
        &kvseguirFile(),
    };
    return files;
}

const FileDef* fileByLabel(std::string_view label)
{
    for (const FileDef* file : allFiles()) {
        if (file->label == label)
            return file;
    }
    return nullptr;
}

} // namespace kv
