#include "data/access/history_undo.h"

namespace kv {
namespace {

UndoOutcome failedWith(const QString& text)
{
    UndoOutcome out;
    out.errorText = text;
    return out;
}

// The newest entry after `entry` that touched the same record (and field,
// for a field's change).
std::optional<HistoryEntry> changedSince(FileManager& file, const HistoryEntry& entry, Status& s)
{
    HistoryFilter later;
    later.position = entry.position;
    later.afterId = entry.id;
    if (entry.kind == HistoryEntry::Kind::Changed) {
        later.field = entry.field;
    }
    later.newestFirst = true;
    later.limit = 1;
    std::optional<HistoryEntry> found;
    RecordStore* store = file.store();
    s = store ? store->readHistory(later,
            [&](const HistoryEntry& e) {
                found = e;
                return false;
            })
              : Status::Error;
    return found;
}

} // namespace

std::optional<HistoryEntry> findHistoryEntry(FileManager& file, std::int64_t id)
{
    RecordStore* store = file.store();
    if (!store) {
        return std::nullopt;
    }
    HistoryFilter one;
    one.id = id;
    std::optional<HistoryEntry> found;
    store->readHistory(one, [&](const HistoryEntry& e) {
        found = e;
        return false;
    });
    return found;
}

UndoOutcome undoHistoryEntry(FileManager& file, const HistoryEntry& entry)
{
    Status s = Status::Ok;
    if (auto since = changedSince(file, entry, s)) {
        UndoOutcome out;
        out.result = UndoOutcome::Result::ChangedSince;
        out.since = std::move(since);
        return out;
    }
    if (s != Status::Ok) {
        return failedWith(file.store() ? file.store()->errorText() : QStringLiteral("File not open"));
    }
    history::UndoScope undoing(entry.id);
    Record record(file.def());
    switch (entry.kind) {
    case HistoryEntry::Kind::Changed: {
        if (file.reget(entry.position, record) != Status::Ok) {
            return failedWith(QStringLiteral("the record is no longer there"));
        }
        // A change made without leaving an entry (another program's plain
        // SQL) is not overwritten either.
        if (history::valueText(record, entry.field) != entry.after) {
            return failedWith(QStringLiteral("%1 no longer holds \"%2\"").arg(entry.field, entry.after));
        }
        if (!history::setValueText(record, entry.field, entry.before)) {
            return failedWith(QStringLiteral("\"%1\" does not fit in %2").arg(entry.before, entry.field));
        }
        s = file.tryUpdate(record);
        break;
    }
    case HistoryEntry::Kind::Deleted:
        if (!history::readWholeRecord(entry.before, record)) {
            return failedWith(QStringLiteral("the entry does not hold a whole record"));
        }
        s = file.tryInsert(record);
        break;
    case HistoryEntry::Kind::Added:
        if (file.reget(entry.position, record) != Status::Ok) {
            return failedWith(QStringLiteral("the record is no longer there"));
        }
        s = file.tryDelete();
        break;
    }
    if (s != Status::Ok) {
        RecordStore* store = file.store();
        return failedWith(store ? store->errorText() : QStringLiteral("File not open"));
    }
    UndoOutcome out;
    out.result = UndoOutcome::Result::Done;
    return out;
}

} // namespace kv
