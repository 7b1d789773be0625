/*
 * Wraps SQLite's default file system in a layer that counts the bytes its files take or write
 * against a budget and refuses writes past it, and makes that layer the default while a FullDisk
 * lives. Opening a file puts a LayerFile header in front of the real file object in the space
 * SQLite sets aside, notes a named file's size in the shared sizes map and installs kLayerMethods.
 * Those methods pass every call on to the real file, except write and truncate, which charge or
 * give back budget; deleting a file gives back its size. All counters live in one global that each
 * FullDisk constructor resets and that refusals and used read.
 */
#include "tests/support/full_disk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <string>

namespace kv::test {
namespace {

// State shared by every open layer file and by the FullDisk methods.
struct DiskState {
    sqlite3_vfs* real = nullptr;
    FullDisk::Fault fault = FullDisk::Fault::NoSpace;
    std::int64_t budget = 0; // free bytes, or bytes left to write
    int refusals = 0;
    // The budget at construction; used() subtracts lowest from it.
    std::int64_t initial = 0;
    std::int64_t lowest = 0; // least budget left at any time
    std::map<std::string, std::int64_t> sizes; // files opened through the layer, by name
};

DiskState g_disk;
// A copy of the real file system with only open, delete and the name replaced, filled in on the
// first construction.
sqlite3_vfs g_vfs;

// SQLite sees only base, so base must stay the first member for the casts below; the real file
// object sits right after this header in the same allocation.
struct LayerFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::int64_t* size; // entry in g_disk.sizes, null for nameless files
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<LayerFile*>(f)->real;
}

int layerClose(sqlite3_file* f)
{
    return realOf(f)->pMethods->xClose(realOf(f));
}
int layerRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buf, amount, offset);
}

int layerWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    auto* file = reinterpret_cast<LayerFile*>(f);
    std::int64_t dummy = 0;
    std::int64_t& size = file->size ? *file->size : dummy;
    // Only bytes past the current end count as growth: for a 4096-byte file, 1024 bytes at offset
    // 3584 grow it by 512, and a write wholly inside it grows it by 0. A nameless file uses a
    // local zero, so its growth is offset plus amount on every write.
    const std::int64_t growth = std::max<std::int64_t>(0, offset + amount - size);
    // NoSpace charges only growth; WriteError charges every byte written, overwrites included.
    if (g_disk.fault == FullDisk::Fault::NoSpace) {
        // With 100 bytes left, a growth of 101 is refused and the budget stays 100; a growth of
        // 100 is allowed and leaves 0.
        if (growth > g_disk.budget) {
            ++g_disk.refusals;
            return SQLITE_FULL;
        }
        g_disk.budget -= growth;
    } else {
        if (amount > g_disk.budget) {
            ++g_disk.refusals;
            return SQLITE_IOERR_WRITE;
        }
        g_disk.budget -= amount;
    }
    // Budget can be given back later, so the least value reached is kept for used().
    g_disk.lowest = std::min(g_disk.lowest, g_disk.budget);
    // The real write runs only once the budget has allowed it.
    const int rc = file->real->pMethods->xWrite(file->real, buf, amount, offset);
    size += growth;
    return rc;
}

int layerTruncate(sqlite3_file* f, sqlite3_int64 newSize)
{
    auto* file = reinterpret_cast<LayerFile*>(f);
    const int rc = file->real->pMethods->xTruncate(file->real, newSize);
    // Only a successful shrink of a tracked file gives space back, and only in NoSpace mode, where
    // the budget is free space rather than bytes written.
    if (rc == SQLITE_OK && file->size && newSize < *file->size) {
        if (g_disk.fault == FullDisk::Fault::NoSpace) {
            g_disk.budget += *file->size - newSize;
        }
        *file->size = newSize;
    }
    return rc;
}

int layerSync(sqlite3_file* f, int flags)
{
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int layerFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int layerLock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int layerUnlock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int layerCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int layerFileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int layerSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int layerDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int layerShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int layerShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void layerShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int layerShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
// No memory-mapped reads: every change must pass through the write above.
int layerFetch(sqlite3_file*, sqlite3_int64, int, void** out)
{
    *out = nullptr;
    // A null pointer with SQLITE_OK makes SQLite read through xRead instead of a mapping.
    return SQLITE_OK;
}
int layerUnfetch(sqlite3_file*, sqlite3_int64, void*)
{
    return SQLITE_OK;
}

// Version 3 so that SQLite uses the shared-memory and fetch entries; the order follows the fields
// of sqlite3_io_methods.
const sqlite3_io_methods kLayerMethods
    = {3, layerClose, layerRead, layerWrite, layerTruncate, layerSync, layerFileSize, layerLock, layerUnlock,
        layerCheckReservedLock, layerFileControl, layerSectorSize, layerDeviceCharacteristics, layerShmMap,
        layerShmLock, layerShmBarrier, layerShmUnmap, layerFetch, layerUnfetch};

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<LayerFile*>(f);
    // Left null until the real open succeeds, so that SQLite does not call this layer's close on a
    // file that never opened.
    file->base.pMethods = nullptr;
    // The real file object starts right after the header, in the room szOsFile reserves.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->size = nullptr;
    const int rc = g_disk.real->xOpen(g_disk.real, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        return rc;
    }
    if (name) {
        sqlite3_int64 size = 0;
        file->real->pMethods->xFileSize(file->real, &size);
        // Reopening a name resets its entry to the size on disk; std::map nodes do not move when
        // others are added, so the pointer kept in size stays valid.
        auto [it, added] = g_disk.sizes.try_emplace(name, size);
        if (!added) {
            it->second = size;
        }
        file->size = &it->second;
    }
    file->base.pMethods = &kLayerMethods;
    return SQLITE_OK;
}

int layerDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    const int rc = g_disk.real->xDelete(g_disk.real, name, syncDir);
    if (rc == SQLITE_OK) {
        // The entry is zeroed rather than erased, so layer files still pointing at it keep a valid
        // size.
        if (auto it = g_disk.sizes.find(name); it != g_disk.sizes.end()) {
            if (g_disk.fault == FullDisk::Fault::NoSpace) {
                g_disk.budget += it->second;
            }
            it->second = 0;
        }
    }
    return rc;
}

} // namespace

FullDisk::FullDisk(std::int64_t budgetBytes, Fault fault)
{
    // The library must be initialised before the default file system can be looked up.
    sqlite3_initialize();
    // Captured only once: after the first registration the default lookup would return this layer
    // itself.
    if (!g_disk.real) {
        g_disk.real = sqlite3_vfs_find(nullptr);
        g_vfs = *g_disk.real;
        g_vfs.zName = "kv-full-disk";
        // Room for the header plus the real file system's own file object.
        g_vfs.szOsFile = static_cast<int>(sizeof(LayerFile)) + g_disk.real->szOsFile;
        g_vfs.xOpen = layerOpen;
        g_vfs.xDelete = layerDelete;
    }
    g_disk.fault = fault;
    g_disk.budget = budgetBytes;
    g_disk.initial = budgetBytes;
    g_disk.lowest = budgetBytes;
    g_disk.refusals = 0;
    // Sizes start empty, so only files opened from now on are counted.
    g_disk.sizes.clear();
    // Registered as the default, so connections opened from now on go through the layer.
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDisk::~FullDisk()
{
    // Connections opened meanwhile keep using the layer: from now on without limit.
    g_disk.fault = Fault::NoSpace;
    // Half the maximum leaves room for space given back later without overflowing.
    g_disk.budget = INT64_MAX / 2;
    // The real file system is made the default again before the layer is unregistered.
    sqlite3_vfs_register(g_disk.real, 1);
    sqlite3_vfs_unregister(&g_vfs);
}

int FullDisk::refusals() const
{
    return g_disk.refusals;
}

std::int64_t FullDisk::used() const
{
    // With an initial 10000 and a lowest of 2500, used is 7500, even if deletes later gave space
    // back.
    return g_disk.initial - g_disk.lowest;
}

} // namespace kv::test
