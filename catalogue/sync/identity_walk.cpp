#include "catalogue/sync/identity_walk.h"

#include <chrono>
#include <system_error>

namespace kv {
namespace {

std::optional<std::vector<QByteArray>> readValues(RecordStore& store, int key)
{
    if (!store.opening().open().ok() || !store.beginBatch()) {
        return std::nullopt;
    }
    std::vector<QByteArray> values;
    const Status s = store.readDistinctKeyValues(key, {}, [&](const QByteArray& value) {
        values.push_back(value);
        return true;
    });
    store.rollbackBatch(); // it only read
    store.close();
    if (s != Status::Ok) {
        return std::nullopt;
    }
    return values;
}

} // namespace

IdentityWalk::IdentityWalk(Storage& storage, const FileDef& def, int key)
    : store_(storage.storeBesideBatch(def))
    , key_(key)
{
    if (store_) {
        // The batch's own locks never stand in its way; a wait means the
        // file is held some other way, and the caller then walks it itself.
        store_->opening().setLockWait(std::chrono::seconds(1));
        try {
            thread_ = std::thread([this] { values_ = readValues(*store_, key_); });
        } catch (const std::system_error&) {
            store_.reset(); // no thread to be had: the caller walks the file itself
        }
    }
}

IdentityWalk::~IdentityWalk()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<std::vector<QByteArray>> IdentityWalk::values()
{
    if (thread_.joinable()) {
        thread_.join();
    }
    std::optional<std::vector<QByteArray>> read = std::move(values_);
    values_.reset();
    return read;
}

} // namespace kv
