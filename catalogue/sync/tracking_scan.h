#pragma once

// Reads the tracking file (KVSEGUIR) for the content synchronisation through
// the key that groups its rows by catalogue entry (subject, prioritised
// content, learning). The rows of a group share one sort value, which is
// also the value that KVAPRENDE's key of the same name gives an entry with
// the same link (subject, and digests of the content and of the learning
// without trailing spaces, capitals and small letters apart, as the link's
// rule). So the removal reads only the key's distinct values and the rows of
// the groups that go: its cost follows the number of entries the file's rows
// carry, not the number of rows.

#include "catalogue/sync/identity_walk.h"
#include "data/access/file_manager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace kv {

// Every row of one subject, a group after another. Read failures are
// reported by the file manager (Record Retrieval Error).
Status forEachRowOfSubject(
    FileManager& seguir, std::int32_t subject, const std::function<void(std::int64_t, const Record&)>& sink);

struct ByteArrayHash {
    std::size_t operator()(const QByteArray& bytes) const { return qHash(bytes); }
};
using GroupValues = std::unordered_set<QByteArray, ByteArrayHash>;

// The walk over the groups' values on a second thread, to be started inside
// the batch that holds `seguir`; null where the storage has no reader beside
// it.
std::unique_ptr<IdentityWalk> startGroupWalk(Storage& storage, const FileManager& seguir);

// The positions, in record order, of the rows of the groups whose value is
// not among `kept` that `confirm` also declares gone (it sees each row of
// those groups). No row of a kept group is read. `walked` holds the groups'
// values when a walk beside the batch read them; otherwise they are read
// here.
Status collectOrphans(FileManager& seguir, const GroupValues& kept,
    std::optional<std::vector<QByteArray>> walked, const std::function<bool(const Record& row)>& confirm,
    std::vector<std::int64_t>& orphans);

} // namespace kv
