#include "data/store/bulk_load.h"

#include "data/store/history.h"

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

} // namespace kv
