/*
 * Matches the synchronisation's KVSEGUIR additions and deletions in the history to catalogue
 * changes by wording. A whole-record entry is parsed into a tracking record and reduced to its
 * subject and unpadded texts. That wording is compared with a change's after wording for additions
 * and its before wording for deletions.
 */
#include "data/access/catalogue_changes.h"

#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"

namespace kv {
namespace {

QString unpadded(QString text)
{
    while (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

// The wording of the row a whole-record entry holds.
std::optional<EntryWording> rowWording(const HistoryEntry& entry)
{
    Record row(kvseguirFile());
    const QString& whole = entry.kind == HistoryEntry::Kind::Added ? entry.after : entry.before;
    if (!history::readWholeRecord(whole, row)) {
        return std::nullopt;
    }
    return wordingOf(row);
}

} // namespace

EntryWording wordingOf(const Record& record)
{
    // The record's definition, compared by address, picks which file's fields are read.
    if (&record.def() == &kvaprendeFile()) {
        return {record.integer(KVAP::COD_MATERIA), unpadded(record.text(KVAP::CONTENIDO_PRIORIZADO)),
            unpadded(record.memo(KVAP::APRENDIZAJE_TRABAJO))};
    }
    return {record.integer(KVG::COD_MATERIA), unpadded(record.text(KVG::CONTENIDO_PRIORIZADO)),
        unpadded(record.memo(KVG::APRENDIZAJE_TRABAJO))};
}

void attachRowChanges(std::span<CatalogueChange> changes, std::span<const HistoryEntry> rowEntries)
{
    for (const HistoryEntry& entry : rowEntries) {
        // Changed entries are skipped: only whole rows added or deleted are attached.
        if (entry.file != QLatin1String("KVSEGUIR") || entry.kind == HistoryEntry::Kind::Changed) {
            continue;
        }
        const std::optional<EntryWording> wording = rowWording(entry);
        if (!wording) {
            continue;
        }
        const bool added = entry.kind == HistoryEntry::Kind::Added;
        // Searching from the back gives the row to the newest matching change; an entry that
        // cannot be parsed, or matches none, is dropped.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            if ((added ? change->after : change->before) == wording) {
                change->entries.push_back(entry);
                break;
            }
        }
    }
}

} // namespace kv
