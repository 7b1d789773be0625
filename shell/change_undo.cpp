/*
 * Turns the outcome of undoing one action's history entries into what the teacher sees and hears.
 * undoAndTell runs the undo on the dictionary and shows a message when it is refused or fails,
 * tellUndone reports what was put back at the highlighted row, and describeUndoButton words the
 * button from the change still waiting to be undone.
 */
#include "shell/change_undo.h"

#include "shell/announcement.h"
#include "shell/history_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QToolTip>

namespace kv {

UndoOutcome undoAndTell(AppState& app, const std::vector<HistoryEntry>& change)
{
    const UndoOutcome out = undoHistoryGroup(app.dict, change);
    switch (out.result) {
    case UndoOutcome::Result::Done:
        break;
    case UndoOutcome::Result::ChangedSince:
        // The refusal names the later change, so a ChangedSince outcome must carry it in since.
        app.errors.showMessage(Msg::UndoRefused, {{}, history_texts::changedSince(*out.since), {}});
        break;
    case UndoOutcome::Result::Failed:
        // The file named is that of the first entry, so change must not be empty here.
        app.errors.showMessage(Msg::UndoFailed, {change.front().file, {}, out.errorText});
        break;
    }
    return out;
}

void tellUndone(QAbstractItemView* list, const std::vector<HistoryEntry>& change)
{
    const QString told = history_texts::undone(change);
    announce(list, told);
    const QRect row = list->visualRect(list->currentIndex());
    QToolTip::showText(list->viewport()->mapToGlobal(row.bottomLeft()), told, list);
}

void describeUndoButton(QAbstractButton* button, const QString& purpose,
    const std::vector<HistoryEntry>* change, const QString& row)
{
    QString text = purpose;
    // A null or empty change leaves purpose alone; the row is added only after a described change.
    if (change && !change->empty()) {
        text += QStringLiteral(": ") + history_texts::changeMade(*change);
        if (!row.isEmpty()) {
            text += QStringLiteral(" (%1)").arg(row);
        }
    }
    button->setAccessibleDescription(text);
    button->setToolTip(text);
}

} // namespace kv
