#pragma once

// The catalogue's changes of a session, each to be taken back as one: a
// catalogue entry added, reworded or deleted (with the rows the form moved
// along), and then the tracking rows the synchronisation added and deleted
// because of it. A row goes with the change whose wording it took (added)
// or had (deleted): subject, prioritised content and learning, as the
// synchronisation ties rows to entries.

#include "data/record/record.h"
#include "data/store/history.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv {

struct EntryWording {
    std::int32_t subject = 0;
    QString content; // without trailing spaces
    QString learning;
    bool operator==(const EntryWording&) const = default;
};

// The wording of a catalogue entry (KVAPRENDE) or of a tracking row (KVSEGUIR).
EntryWording wordingOf(const Record& record);

struct CatalogueChange {
    std::optional<EntryWording> before; // none: the entry was added
    std::optional<EntryWording> after; // none: it was deleted
    std::vector<HistoryEntry> entries; // oldest first
};

// Gives each row the synchronisation added or deleted (its entries, as a
// collector gathered them) to the newest of `changes` whose wording it took
// or had. Rows of no change (another subject's entry gone elsewhere) are
// left out: they are nobody's change to take back here.
void attachRowChanges(std::span<CatalogueChange> changes, std::span<const HistoryEntry> rowEntries);

} // namespace kv
