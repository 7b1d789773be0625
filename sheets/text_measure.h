#pragma once

// Sizes of texts in report units, for the controls that take the size of
// their text. Measured at printer resolution, so that screen hinting does
// not change the layout. Needs a QGuiApplication (the font database).

#include "sheets/report_layout.h"

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QTextLayout;

namespace kv::sheets {

// The font of a style, with the layouts' face replacements ("Calibri" is
// drawn with its metric twin where it is not installed).
QFont fontFor(const FontSpec& style);

// Width and line height of a one-line text.
QSizeF textSize(const FontSpec& style, const QString& text);

// Width of `count` digits, the room a number picture keeps for its positions.
double digitsWidth(const FontSpec& style, int count);

// A multi-line text with its typed line breaks ("\r\n" or "\n") as the
// line separators a text layout keeps.
QString withLineSeparators(QString text);

// Breaks a layout's text (its font set) into lines `width` wide, at word
// boundaries and inside a word longer than a line, each line under the last
// with the font's `leading` between them, while they fit in `height` (none:
// all of them). Gives the number of lines placed and the height they take,
// in the layout's device pixels. The painter and the measure below break
// lines with it, so that they agree on what fits.
struct PlacedLines {
    int count = 0;
    qreal height = 0;
};
PlacedLines placeLines(QTextLayout& layout, qreal width, qreal leading, std::optional<qreal> height);

// A multi-line text broken into the lines it takes in a box `width` units
// wide: each line's text and its top and bottom from the top of the first,
// in units.
struct WrappedLines {
    QStringList lines;
    std::vector<double> tops;
    std::vector<double> bottoms;

    // The height lines `first` to `last` (exclusive) take on their own.
    double height(int first, int last) const { return bottoms[last - 1] - tops[first]; }
};
WrappedLines wrapLines(const FontSpec& style, const QString& text, double width);

} // namespace kv::sheets
