#pragma once

// Adding many records of one file at once (an import, a copy of a school).
// Reached through the file's store (RecordStore::bulkLoad()); a storage with
// a faster way than one insert after another offers its own. A bulk load
// writes no history: its caller records the entries of what it added.

#include "data/store/record_store.h"

#include <cstddef>
#include <span>

namespace kv {

class BulkLoad {
public:
    virtual ~BulkLoad() = default;
    // Adds the records in order inside the open batch. On a refusal, `failed` is the index of the refused
    // record (the first refused in their order), and nothing of this call is kept: the batch can then
    // only be abandoned.
    virtual Status insertMany(std::span<const Record> records, int& failed) = 0;
    virtual QString errorText() const = 0;
    // The key that refused the last record with Status::Duplicate, -1 when unknown.
    virtual int duplicateKey() const = 0;
    // How many records a caller that has many hands over at once: every
    // call has a cost of its own besides its records'.
    virtual std::size_t recordsTogether() const { return kRecordsTogether; }
    static constexpr std::size_t kRecordsTogether = 2000;
};

// One insert after another, each undone when a later one is refused.
class RowByRowLoad final : public BulkLoad {
public:
    explicit RowByRowLoad(RecordStore& store)
        : store_(store)
    {
    }
    Status insertMany(std::span<const Record> records, int& failed) override;
    QString errorText() const override { return store_.errorText(); }
    int duplicateKey() const override { return store_.duplicateKey(); }

private:
    RecordStore& store_;
};

// What adding records with their history's entries gave: the status and
// refused record as insertMany gives them, or the entries refused (then the
// status is the store's, and no record is to blame).
struct LoadedWithHistory {
    Status status = Status::Ok;
    int failed = -1;
    bool entriesRefused = false;
};

// Adds the records through the store's bulk load in the open batch, with
// one history entry each. The entries (each with its record's whole text)
// are made on a second thread, where one can be started, while the records
// are written: they touch nothing the writing does, and carry the author and
// scopes (history.h) in force when the call began.
LoadedWithHistory loadWithHistory(RecordStore& store, std::span<const Record> records);

} // namespace kv
