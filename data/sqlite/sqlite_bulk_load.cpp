#include "data/sqlite/sqlite_bulk_load.h"

#include "data/sqlite/row_codec.h"
#include "data/sqlite/sqlite_store.h"

#include <vector>

namespace kv {

QString SqliteBulkLoad::errorText() const
{
    return store_.errorText();
}

int SqliteBulkLoad::duplicateKey() const
{
    return store_.duplicateKey();
}

Status SqliteBulkLoad::insertMany(std::span<const Record> records, int& failed)
{
    failed = -1;
    store_.duplicateKey_ = -1;
    if (store_.batchLost()) {
        return Status::Error;
    }
    store_.batchHighest_.reset();
    sql::Transaction tx(store_.file_.db);
    if (!tx.ok()) {
        return store_.failed();
    }
    // The rows, then each key's rows in the key's order: one after the
    // other they fall on the pages just written. Inside a batch they wait
    // with those of the batch's other records. A unique key's row goes in
    // with its record, and its table refuses a value the file or an earlier
    // record holds: the refused record is the first whose value is taken.
    sql::Statement* insert = store_.prepared(store_.file_.sqlText.insert);
    if (!insert) {
        return Status::Error;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SqliteStore::SortValues values = store_.sortValues(records[i]);
        Status s = Status::Ok;
        {
            sql::StatementUse use(*insert);
            rowcodec::bind(*use, 1, records[i]);
            s = store_.writtenInPart(store_.stepWrite(*use));
        }
        if (s == Status::Ok) {
            s = store_.holdKeyRows(values, sqlite3_last_insert_rowid(store_.file_.db.get()));
        }
        if (s != Status::Ok) {
            failed = static_cast<int>(i);
            if (store_.batchDepth_ == 0) {
                store_.dropWaitingKeys();
            }
            return s;
        }
    }
    if (store_.batchDepth_ == 0) {
        if (const Status s = store_.writeWaitingKeys(); s != Status::Ok) {
            return s;
        }
    }
    return tx.commit() ? Status::Ok : store_.failed();
}

} // namespace kv
