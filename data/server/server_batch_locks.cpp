// Locks a batch holds by name: advisory locks of its transaction.

#include "data/server/server_locks.h"
#include "data/server/server_storage.h"

namespace kv::server {

// Waits until the server grants the advisory lock keyed by kNamedLocks and lockOfName(name); the
// server releases it when the batch's transaction ends.
Status ServerBatchLocks::holdUntilBatchEnds(std::string_view name)
{
    if (session_->batchDepth == 0) {
        return failed(QStringLiteral("A lock held until the batch ends needs an open batch"));
    }
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    pg::Result r = db->exec(
        "SELECT pg_advisory_xact_lock($1, $2)", pg::Params().integer(kNamedLocks).integer(lockOfName(name)));
    if (!r.ok()) {
        // A failed statement aborts the server's transaction, so the batch can only be rolled
        // back.
        session_->batchFailed = true;
        return failed(r);
    }
    return Status::Ok;
}

} // namespace kv::server
