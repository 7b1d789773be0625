#pragma once

// Comma-separated values as exchanged with spreadsheets: fields separated by
// commas, quoted with '"' when they hold a comma, a quote or a line break
// (a quote inside doubled), records ended by CRLF, LF or CR, text in UTF-8.

#include "data/csv/csv_parser.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace kv::csv {

struct Row {
    int line = 0; // line of the file on which the row starts, from 1
    std::vector<QString> cells;
};

// Reads the rows of a decoded text one at a time. Empty lines are skipped
// (a row of one empty cell is written as ""); a line end after the last row
// is optional; line ends inside quoted cells are kept as they are.
class Reader {
public:
    explicit Reader(const QString& text, char separator = ',');

    // The next row; false at the end of the text or on a syntax error.
    bool next(Row& row);
    const std::optional<SyntaxError>& error() const { return parser_.error(); }

private:
    QByteArray utf8_;
    QBuffer device_;
    RowParser parser_;
};

// Offset of the first byte that is not part of well-formed UTF-8, or -1.
qsizetype firstBadUtf8Byte(std::string_view bytes);
// Line ends (CRLF, LF or a lone CR) before `offset`.
int lineEndsBefore(std::string_view bytes, qsizetype offset);

// Decodes a cell of well-formed UTF-8, keeping a leading U+FEFF as a
// character of the cell.
QString cellText(std::string_view utf8);

// Decodes UTF-8, dropping a leading byte order mark. On bytes that are not
// UTF-8 it returns nothing and `badLine` receives the line they are on.
std::optional<QString> decodeUtf8(const QByteArray& bytes, int* badLine = nullptr);

// One row as UTF-8, ended by CRLF, with the cells quoted where needed.
QByteArray formatRow(const std::vector<QString>& cells);

} // namespace kv::csv
