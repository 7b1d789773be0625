/*
 * Enters the four files into batch mode in order and stops at the first that refuses; begun_
 * counts those that entered, and the destructor abandons them unless finish() has already ended
 * them.
 */
#include "catalogue/sync/sync_batch.h"

namespace kv {

SyncBatch::SyncBatch(Dictionary& dict)
    : files_ {&dict.kvaprende.access, &dict.kvaluap.access, &dict.kvseguir.access, &dict.kvmaterias.access}
{
    for (FileManager* f : files_) {
        if (!f->beginBatch()) {
            refused_ = f;
            return;
        }
        ++begun_;
    }
}

SyncBatch::~SyncBatch()
{
    for (int i = 0; i < begun_; ++i) {
        files_[i]->abandonBatch();
    }
}

FileManager* SyncBatch::finish()
{
    FileManager* failed = nullptr;
    for (int i = 0; i < begun_; ++i) {
        // Every begun batch is ended even after one has failed.
        if (!files_[i]->endBatch() && !failed) {
            failed = files_[i];
        }
    }
    begun_ = 0;
    return failed;
}

} // namespace kv
