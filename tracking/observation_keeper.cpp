#include "tracking/observation_keeper.h"

#include "data/files/kvseguir.h"
#include "shell/text_rules.h"

namespace kv {

std::optional<std::int64_t> highlightedPosition(BrowseList& list)
{
    const int row = list.currentRow();
    if (row < 0 || row >= list.rowCount()) {
        return std::nullopt;
    }
    return list.model().position(row);
}

ObservationKeeper::ObservationKeeper(BrowseList& rows, StorableTextEdit& box)
    : rows_(rows)
    , box_(box)
{
}

void ObservationKeeper::show(std::int64_t position, const Record& row)
{
    row_ = position;
    box_.setStoredText(row.memo(KVG::OBSPPI));
    // As the box holds it: a stored "\r\n" reads back as "\n" and is no change.
    stored_ = box_.storableText();
}

bool ObservationKeeper::pending() const
{
    return row_ && box_.storableText() != stored_;
}

bool ObservationKeeper::store()
{
    if (!row_) {
        return true;
    }
    FileManager& access = rows_.file().access;
    const std::optional<std::int64_t> highlighted = highlightedPosition(rows_);
    const QString text = box_.storableText();
    Record row(access.def());
    Status s = access.reget(*row_, row);
    if (s == Status::Ok) {
        // The box refuses text beyond the memo's size (one character a
        // byte), so the cut drops nothing the box held.
        row.setMemoCut(KVG::OBSPPI, text);
        s = access.update(row);
    } else if (s == Status::NoRecord) {
        // Deleted by another program since it was shown.
        access.outcomes().onOutcome(access.outcome(FileOperation::Update, Status::Changed));
    }
    if (s == Status::Ok) {
        stored_ = text;
    }
    if (s == Status::Ok && highlighted == row_) {
        rows_.takeWritten(row);
    } else if (highlighted) {
        access.adopt(*highlighted, rows_.model().record(rows_.currentRow()));
    }
    return s == Status::Ok;
}

} // namespace kv
