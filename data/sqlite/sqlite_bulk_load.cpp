#include "data/sqlite/sqlite_bulk_load.h"

#include "data/sqlite/row_codec.h"
#include "data/sqlite/sqlite_store.h"

#include <set>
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
    std::vector<SqliteStore::SortValues> values;
    values.reserve(records.size());
    for (const Record& record : records) {
        values.push_back(store_.sortValues(record));
    }
    // Every refusal is found before anything is written: a value a unique
    // key holds already, or one an earlier record of this call adds.
    std::vector<std::set<QByteArray>> added(store_.file_.def.keys.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        Status s = store_.refusedByUniqueKey(nullptr, values[i]);
        for (std::size_t k = 0; s == Status::Ok && k < store_.file_.def.keys.size(); ++k) {
            if (store_.file_.def.keys[k].unique && !values[i][k].isNull()
                && !added[k].insert(values[i][k]).second) {
                s = store_.refusedByKey(k);
            }
        }
        if (s != Status::Ok) {
            failed = static_cast<int>(i);
            return s;
        }
    }
    // The rows, then each key's rows in the key's order: one after the
    // other they fall on the pages just written. Inside a batch they wait
    // with those of the batch's other records.
    sql::Statement* insert = store_.prepared(store_.file_.sqlText.insert);
    if (!insert) {
        return Status::Error;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        Status s = Status::Ok;
        {
            sql::StatementUse use(*insert);
            rowcodec::bind(*use, 1, records[i]);
            s = store_.writtenInPart(store_.stepWrite(*use));
        }
        if (s == Status::Ok) {
            s = store_.holdKeyRows(values[i], sqlite3_last_insert_rowid(store_.file_.db.get()));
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
