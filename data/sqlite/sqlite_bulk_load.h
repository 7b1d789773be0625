#pragma once

// Many records of a SQLite record file at once: every refusal found before
// anything is written, then the rows, then each key's rows in the key's
// order, through the store's writing steps.

#include "data/store/bulk_load.h"

namespace kv {

class SqliteStore;

class SqliteBulkLoad final : public BulkLoad {
public:
    explicit SqliteBulkLoad(SqliteStore& store)
        : store_(store)
    {
    }
    Status insertMany(std::span<const Record> records, int& failed) override;
    QString errorText() const override;
    int duplicateKey() const override;

private:
    SqliteStore& store_;
};

} // namespace kv
