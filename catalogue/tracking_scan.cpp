/*
 * Reads KVSEGUIR through the key that groups rows by subject, content and learning.
 * EntryGroupValue turns a KVAPRENDE entry into the sort value its rows would carry, by copying its
 * three parts into a scratch tracking record and encoding that. collectOrphans checks the file's
 * distinct values against a kept set of such values and gathers every row of each value missing
 * from it.
 */
#include "catalogue/tracking_scan.h"

#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"
#include "data/key_encoding.h"
#include "data/key_reader.h"

#include <algorithm>

namespace kv {
namespace {

constexpr int kByEntry = KVG::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE;

// The smallest sort value after every row of the group whose value is `value`:
// all rows of a group share the whole value.
QByteArray pastGroup(const QByteArray& value)
{
    // No byte string sorts between a value and that value with a zero byte appended, which marks
    // the group's end.
    return value + '\0';
}

} // namespace

Status forEachRowOfSubject(
    FileManager& seguir, std::int32_t subject, const std::function<void(std::int64_t, const Record&)>& sink)
{
    KeyReader bySubject(seguir, kByEntry);
    Record probe(seguir.def());
    probe.setInteger(KVG::COD_MATERIA, subject);
    bySubject.setPrefixRange(probe, 1);
    return bySubject.forEach([&](const KeyAnchor& row, const Record& record) {
        sink(row.position, record);
        return true;
    });
}

QByteArray EntryGroupValue::operator()(const Record& entry)
{
    // The key encodes the entry's texts exactly as it encodes a row's.
    row_.setInteger(KVG::COD_MATERIA, entry.integer(KVAP::COD_MATERIA));
    // Raw copies keep the entry's bytes as stored, so the entry's value equals the value of its
    // rows.
    row_.setRawText(KVG::CONTENIDO_PRIORIZADO, entry.rawText(KVAP::CONTENIDO_PRIORIZADO));
    row_.setRawMemo(KVG::APRENDIZAJE_TRABAJO, entry.rawMemo(KVAP::APRENDIZAJE_TRABAJO));
    return keyValue(row_, kvseguirFile().keys[kByEntry]);
}

Status collectOrphans(FileManager& seguir, const GroupValues& kept, std::vector<std::int64_t>& orphans)
{
    KeyReader byEntry(seguir, kByEntry);
    std::vector<QByteArray> gone;
    const Status s = byEntry.forEachDistinctValue([&](const QByteArray& value) {
        if (!kept.contains(value)) {
            gone.push_back(value);
        }
        return true;
    });
    if (s == Status::Error) {
        return s;
    }
    for (const QByteArray& value : gone) {
        byEntry.setRange(value, pastGroup(value));
        // Every row of a gone group is an orphan; the record itself is not examined.
        const Status group = byEntry.forEach([&](const KeyAnchor& row, const Record&) {
            orphans.push_back(row.position);
            return true;
        });
        if (group == Status::Error) {
            return group;
        }
    }
    std::sort(orphans.begin(), orphans.end());
    return Status::Ok;
}

} // namespace kv
