#include "data/access/history_undo.h"

#include <algorithm>
#include <set>

namespace kv {
namespace {

UndoOutcome failedWith(const QString& text)
{
    UndoOutcome out;
    out.errorText = text;
    return out;
}

QString storeError(FileManager& file)
{
    RecordStore* store = file.store();
    return store ? store->errorText() : QStringLiteral("File not open");
}

// The entries after `entry` that touched the same record (and field, for a
// field's change), newest first; `limit` 0: all of them.
Status laterEntries(FileManager& file, const HistoryEntry& entry, int limit, const HistorySink& sink)
{
    HistoryFilter later;
    later.position = entry.position;
    later.afterId = entry.id;
    if (entry.kind == HistoryEntry::Kind::Changed) {
        later.field = entry.field;
    }
    later.newestFirst = true;
    later.limit = limit;
    RecordStore* store = file.store();
    return store ? store->readHistory(later, sink) : Status::Error;
}

// The newest entry after `entry` that touched the same record (and field,
// for a field's change).
std::optional<HistoryEntry> changedSince(FileManager& file, const HistoryEntry& entry, Status& s)
{
    std::optional<HistoryEntry> found;
    s = laterEntries(file, entry, 1, [&](const HistoryEntry& e) {
        found = e;
        return false;
    });
    return found;
}

// Writes the value or record `entry` replaced back, without asking whether
// anything changed it since.
UndoOutcome putBack(FileManager& file, const HistoryEntry& entry)
{
    Status s = Status::Ok;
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
        s = file.tryInsertAt(record, entry.position);
        break;
    case HistoryEntry::Kind::Added:
        if (file.reget(entry.position, record) != Status::Ok) {
            return failedWith(QStringLiteral("the record is no longer there"));
        }
        s = file.tryDelete();
        break;
    }
    if (s != Status::Ok) {
        return failedWith(storeError(file));
    }
    UndoOutcome out;
    out.result = UndoOutcome::Result::Done;
    return out;
}

using EntryKey = std::pair<QString, std::int64_t>; // file, id

EntryKey keyOf(const HistoryEntry& e)
{
    return {e.file, e.id};
}

// The first entry, not of the group and not taken back by an undo, that
// changed a record of the group after the group did.
std::optional<HistoryEntry> groupChangedSince(
    Dictionary& dict, std::span<const HistoryEntry> group, QString& failure)
{
    std::set<EntryKey> own;
    for (const HistoryEntry& e : group) {
        own.insert(keyOf(e));
    }
    std::optional<HistoryEntry> since;
    for (const HistoryEntry& entry : group) {
        DataFile* file = dict.byLabel(entry.file.toStdString());
        if (!file) {
            failure = QStringLiteral("no file %1").arg(entry.file);
            return std::nullopt;
        }
        // Newest first: an undo comes before the change it took back, and
        // the two leave the value as it was (an undo that was itself undone
        // counts for nothing, and its change is in force again). An undo of
        // one of the group's own changes is someone's change since.
        std::set<EntryKey> undone;
        const Status s = laterEntries(file->access, entry, 0, [&](const HistoryEntry& e) {
            if (undone.count(keyOf(e))) {
                return true;
            }
            if (e.undoes != 0 && !own.count({e.file, e.undoes})) {
                undone.insert({e.file, e.undoes});
                return true;
            }
            if (e.undoes == 0 && own.count(keyOf(e))) {
                return true;
            }
            since = e;
            return false;
        });
        if (s != Status::Ok) {
            failure = storeError(file->access);
            return std::nullopt;
        }
        if (since) {
            return since;
        }
    }
    return std::nullopt;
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
        return failedWith(storeError(file));
    }
    return putBack(file, entry);
}

UndoOutcome undoHistoryGroup(Dictionary& dict, std::span<const HistoryEntry> group)
{
    QString failure;
    if (auto since = groupChangedSince(dict, group, failure)) {
        UndoOutcome out;
        out.result = UndoOutcome::Result::ChangedSince;
        out.since = std::move(since);
        return out;
    }
    if (!failure.isEmpty()) {
        return failedWith(failure);
    }
    // Every file the group touched, in one batch: all of it goes back or nothing.
    std::vector<FileManager*> files;
    for (const HistoryEntry& e : group) {
        FileManager* f = &dict.byLabel(e.file.toStdString())->access;
        if (std::find(files.begin(), files.end(), f) == files.end()) {
            files.push_back(f);
        }
    }
    std::size_t begun = 0;
    const auto abandon = [&] {
        for (std::size_t i = begun; i-- > 0;) {
            files[i]->abandonBatch();
        }
    };
    for (; begun < files.size(); ++begun) {
        if (!files[begun]->beginBatch()) {
            const QString why = files[begun]->lastErrorText();
            abandon();
            return failedWith(why);
        }
    }
    // Newest first, so that each value goes back over the one that followed it.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        UndoOutcome out = putBack(dict.byLabel(it->file.toStdString())->access, *it);
        if (out.result != UndoOutcome::Result::Done) {
            abandon();
            return out;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->endBatch()) {
            // The files not written yet are not kept either.
            const QString why = files[i]->lastErrorText();
            for (std::size_t j = i + 1; j < files.size(); ++j) {
                files[j]->abandonBatch();
            }
            return failedWith(why);
        }
    }
    UndoOutcome out;
    out.result = UndoOutcome::Result::Done;
    return out;
}

} // namespace kv
