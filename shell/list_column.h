#pragma once

// One column of a list, as a table row: what it shows, how wide it is in
// dialog units, how its cells and its header are laid out and coloured.

#include <QColor>
#include <optional>

namespace kv {

struct ListColumn {
    const char* source = ""; // the field or memo shown, by its label ("KVM:MATERIA")
    int width = 0; // dialog units
    Qt::Alignment align = Qt::AlignLeft;
    int indent = 0; // dialog units, left and right of the text
    bool border = false; // a line at the right edge of each cell
    bool underline = false; // a line under each cell
    const char* header = ""; // UTF-8
    std::optional<Qt::Alignment> headerAlign = std::nullopt; // unset: as the cells
    // The header in words for a screen reader, when the drawn one is a field's name.
    const char* spokenHeader = nullptr; // UTF-8
    // The column whose text names the row to a screen reader (the student, the content).
    bool namesRow = false;
    const char* picture = ""; // the display picture ("@s60", "@n-14")
    // Fixed cell colours; unset: the list's own.
    std::optional<QColor> text = std::nullopt;
    std::optional<QColor> background = std::nullopt;
    std::optional<QColor> selectedText = std::nullopt;
    std::optional<QColor> selectedBackground = std::nullopt;
    // A text the cell cuts (by its picture or its width) shows whole in the
    // cell's tooltip, line breaks included.
    bool wholeTextTip = false;
};

} // namespace kv
