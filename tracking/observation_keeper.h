#pragma once

// The PPI observation in the tracking window's box and the tracking row it
// belongs to. What the teacher typed there is written into that row, found
// by its position, whichever row the list highlights by then; a text that
// could not be written stays in the box, still tied to its row.

#include "shell/browse_list.h"

#include <QString>
#include <optional>

namespace kv {

class StorableTextEdit;

// The highlighted row of a list: its record's position, none when the list is empty.
std::optional<std::int64_t> highlightedPosition(BrowseList& list);

class ObservationKeeper {
public:
    // `rows` is the list of tracking rows whose highlighted row the box shows.
    ObservationKeeper(BrowseList& rows, StorableTextEdit& box);

    // The box takes the observation of `row`, the record at `position`.
    void show(std::int64_t position, const Record& row);
    // The row the box's text belongs to; none before the first is shown.
    std::optional<std::int64_t> row() const { return row_; }
    // The box holds a text its row does not have yet.
    bool pending() const;

    // Writes the box's text into its row; the list's highlighted row stays
    // the file's current record (as written, when it is that row). A
    // failure has been told through the file's outcome listener.
    bool store();

private:
    BrowseList& rows_;
    StorableTextEdit& box_;
    std::optional<std::int64_t> row_;
    QString stored_; // the text of the box as its row holds it
};

} // namespace kv
