#include "shell/change_undo.h"

#include "shell/history_texts.h"

namespace kv {

UndoOutcome undoAndTell(AppState& app, const std::vector<HistoryEntry>& change)
{
    const UndoOutcome out = undoHistoryGroup(app.dict, change);
    switch (out.result) {
    case UndoOutcome::Result::Done:
        break;
    case UndoOutcome::Result::ChangedSince:
        app.errors.showMessage(Msg::UndoRefused, {{}, history_texts::changedSince(*out.since), {}});
        break;
    case UndoOutcome::Result::Failed:
        app.errors.showMessage(Msg::UndoFailed, {change.front().file, {}, out.errorText});
        break;
    }
    return out;
}

} // namespace kv
