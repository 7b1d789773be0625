#pragma once

// The content synchronisation: brings the tracking rows (KVSEGUIR) in line
// with the content catalogue (KVAPRENDE). For the given subject every student
// of its course gets one blank row per catalogue entry that has none yet;
// then, for all subjects, every row whose catalogue entry is gone (matched by
// subject, prioritised content and learning) is deleted. Runs as one batch:
// all of it is kept, or, on any failure, nothing and the files are left as
// they were. A run that crosses another station's transaction is done again
// from the start, a few times at most.

#include "data/access/dictionary.h"

#include <QString>

namespace kv {

struct SyncResult {
    bool ok = true;
    int created = 0; // rows kept; both 0 when the run failed
    int deleted = 0;
    // Of those deleted, the rows of other subjects whose entries are gone:
    // a run cleans up after every subject, not only its own.
    int deletedOfOtherSubjects = 0;
    QString error; // why it failed, for callers without message boxes
    QString copyBeforeDeleting; // the copy of the files made before rows with marks were deleted
    // It failed for crossing another station's transaction, every time it
    // was tried.
    bool retryable = false;
};

// `subject` is a KVMATERIAS record (the highlighted subject). Uses the
// dictionary's managers; a failed insert is reported through GlobalErrors
// by Access:KVSEGUIR. Callers read their lists again afterwards.
SyncResult synchroniseContents(Dictionary& dict, const Record& subject);

} // namespace kv
