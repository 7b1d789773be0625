#pragma once

// Taking back the teacher's last change of the session, as the tracking
// window and the catalogue window both offer it ("Deshacer").

#include "data/access/history_undo.h"
#include "shell/app_state.h"

#include <vector>

class QAbstractButton;
class QAbstractItemView;

namespace kv {

// Undoes `change` (the entries one action wrote) and tells the teacher when
// it could not be: another change since (who and when), or a failed write.
// Done and ChangedSince both end the change's turn (one changed since can
// never be undone: the one before is next); after Failed it may be tried
// again.
UndoOutcome undoAndTell(AppState& app, const std::vector<HistoryEntry>& change);

// Tells what an undo of `change` put back, at the highlighted row of `list`
// (the row it changed): shown beside the row for a moment, and announced
// to a screen reader.
void tellUndone(QAbstractItemView* list, const std::vector<HistoryEntry>& change);

// Says on `button` (its tooltip and what a screen reader reads of it) what
// "Deshacer" would take back: `purpose`, then the change and its `row` when
// named; `purpose` alone when nothing is left (`change` null).
void describeUndoButton(QAbstractButton* button, const QString& purpose,
    const std::vector<HistoryEntry>* change, const QString& row = {});

inline bool changeIsSettled(const UndoOutcome& outcome)
{
    return outcome.result != UndoOutcome::Result::Failed;
}

} // namespace kv
