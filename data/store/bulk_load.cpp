#include "data/store/bulk_load.h"

#include "data/store/history.h"

#include <future>
#include <vector>

namespace kv {

Status RowByRowLoad::insertMany(std::span<const Record> records, int& failed)
{
    failed = -1;
    // Its inserts would each write an entry, and its removals on a refusal
    // another: the caller records the load's entries as for any bulk load.
    const history::NotRecorded byTheCaller;
    std::vector<std::int64_t> added;
    added.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::int64_t position = 0;
        const Status s = store_.insert(records[i], position);
        if (s != Status::Ok) {
            failed = static_cast<int>(i);
            // The refusal's text and key stay; removing leaves them alone
            // unless the removal itself fails.
            for (auto it = added.rbegin(); it != added.rend(); ++it) {
                store_.remove(*it);
            }
            return s;
        }
        added.push_back(position);
    }
    return Status::Ok;
}

LoadedWithHistory loadWithHistory(RecordStore& store, std::span<const Record> records)
{
    // What the entries take from the process is taken here: the writing
    // may change it meanwhile (a load record by record records nothing of
    // its own while it runs).
    std::future<std::vector<HistoryEntry>> entries = std::async(std::launch::async | std::launch::deferred,
        [records, context = history::currentContext()] { return history::addedEntries(records, context); });
    LoadedWithHistory loaded;
    loaded.status = store.bulkLoad().insertMany(records, loaded.failed);
    const std::vector<HistoryEntry> made = entries.get();
    if (loaded.status == Status::Ok) {
        loaded.status = store.recordHistory(made);
        loaded.entriesRefused = loaded.status != Status::Ok;
    }
    return loaded;
}

} // namespace kv
