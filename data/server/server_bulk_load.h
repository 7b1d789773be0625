#pragma once

// Many records of a file on the server at once: every row goes in one COPY;
// when the server refuses it, the unique keys are checked so that the refusal
// names the record (server_bulk_load.cpp).

#include "data/server/server_session.h"
#include "data/store/bulk_load.h"

#include <memory>
#include <vector>

namespace kv::server {

class ServerBulkLoad final : public BulkLoad, private SessionWork {
public:
    // `store` holds the batch a call outside one makes, and adds the records
    // one by one when the COPY is refused.
    ServerBulkLoad(const FileDef& def, std::shared_ptr<Session> session, RecordStore& store)
        : SessionWork(std::move(session))
        , def_(def)
        , store_(store)
    {
    }
    Status insertMany(std::span<const Record> records, int& failedAt) override;
    QString errorText() const override { return lastError_; }
    int duplicateKey() const override { return duplicateKey_; }
    // Each call is a COPY (two with the history's entries), which the
    // server starts and ends at a cost: fewer, larger ones.
    std::size_t recordsTogether() const override { return 10'000; }

private:
    Status insertManyAlone(std::span<const Record> records, int& failedAt);
    std::vector<QByteArray> sortValues(std::span<const Record> records) const;
    // One record's sort values, key after key, into `out`.
    void sortValuesOf(const Record& record, std::span<QByteArray> out) const;
    Status findRefusal(pg::Connection& db, std::span<const Record> records,
        const std::vector<QByteArray>& keys, int& record, int& key);
    Status refuseRecord(int record, int key, int& failedAt);
    // Sends the rows with their sort values, made as each row is written and
    // kept in `keys`, record after record.
    bool copyRows(
        pg::Connection& db, std::span<const Record> records, std::vector<QByteArray>& keys, QString& error);
    bool endSavepoint(pg::Connection& db, bool keep);

    // The status of a step the store did, with its error text and key.
    Status fromStore(Status s);

    const FileDef& def_;
    RecordStore& store_;
    int duplicateKey_ = -1;
};

} // namespace kv::server
