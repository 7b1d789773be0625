/*
 * Walks KVSEGUIR through its by-entry key: one subject's rows by key prefix, and the removal by
 * distinct key values, where each value missing from the kept set names a group whose rows are
 * offered to confirm. The distinct values come from a walk beside the batch when one ran,
 * otherwise from this thread's own reader.
 */
#include "catalogue/sync/tracking_scan.h"

#include "data/access/key_reader.h"
#include "data/files/kvseguir.h"
#include "data/store/key_encoding.h"

#include <algorithm>

namespace kv {
namespace {

constexpr int kByEntry = KVG::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE;

} // namespace

Status forEachRowOfSubject(
    FileManager& seguir, std::int32_t subject, const std::function<void(std::int64_t, const Record&)>& sink)
{
    KeyReader bySubject(seguir, kByEntry);
    Record probe(seguir.def());
    probe.setInteger(KVG::COD_MATERIA, subject);
    // A prefix of one part limits the range to the subject, so the sink sees that subject's rows
    // in key order.
    bySubject.setPrefixRange(probe, 1);
    return bySubject.forEach([&](const KeyAnchor& row, const Record& record) {
        sink(row.position, record);
        return true;
    });
}

std::unique_ptr<IdentityWalk> startGroupWalk(Storage& storage, const FileManager& seguir)
{
    auto walk = std::make_unique<IdentityWalk>(storage, seguir.def(), kByEntry);
    // A walk that could not start is dropped, so callers test the pointer for null.
    return walk->started() ? std::move(walk) : nullptr;
}

Status collectOrphans(FileManager& seguir, const GroupValues& kept,
    std::optional<std::vector<QByteArray>> walked, const std::function<bool(const Record& row)>& confirm,
    std::vector<std::int64_t>& orphans)
{
    KeyReader byEntry(seguir, kByEntry);
    std::vector<QByteArray> gone;
    const auto noteIfGone = [&](const QByteArray& value) {
        if (!kept.contains(value)) {
            gone.push_back(value);
        }
        return true;
    };
    if (walked) {
        std::for_each(walked->begin(), walked->end(), noteIfGone);
    } else if (byEntry.forEachDistinctValue(noteIfGone) == Status::Error) {
        return Status::Error;
    }
    for (const QByteArray& value : gone) {
        // The range runs from the value up to the next value in sort order.
        byEntry.setRange(value, valueAfter(value)); // all rows of a group share the whole value
        const Status group = byEntry.forEach([&](const KeyAnchor& row, const Record& r) {
            if (confirm(r)) {
                orphans.push_back(row.position);
            }
            return true;
        });
        if (group == Status::Error) {
            return group;
        }
    }
    // Positions gathered group after group are sorted into record order.
    std::sort(orphans.begin(), orphans.end());
    return Status::Ok;
}

} // namespace kv
