#pragma once

// What a file operation tells whoever informs the user: the operation, its
// status, the store's error text and what opening found. The data layer
// shows nothing itself; it hands each outcome worth telling to a listener.

#include "data/store/record_store.h"

#include <QString>

namespace kv {

enum class FileOperation { Open, Read, Insert, Update, Delete };

struct FileOutcome {
    FileOperation operation = FileOperation::Read;
    Status status = Status::Error;
    QString file; // as shown to the user, e.g. "KVSEGUIR.TPS"
    QString errorText;
    QString duplicateKey; // label of the key that refused a write, empty when unknown
    OpenReport opening; // Open only: read-only, stale keys, the failure
};

class FileOutcomeListener {
public:
    virtual ~FileOutcomeListener() = default;
    // A failed read or write, or an opening with something to tell (it may
    // still have opened the file, read-only or with keys to rebuild).
    virtual void onOutcome(const FileOutcome& outcome) = 0;
};

} // namespace kv
