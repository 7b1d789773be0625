#pragma once

// Reads CSV rows from a device a block at a time, as bytes: memory holds one
// block and the row being read, whatever the size of the input. Cells keep
// the bytes of the input (UTF-8 or Windows-1252; the structure characters are
// ASCII in both), quotes removed and doubled quotes undone.

#include <QIODevice>
#include <QString>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::csv {

struct SyntaxError {
    int line = 0;
    QString reason;
};

class RowParser {
public:
    static constexpr qint64 kDefaultBlockSize = 1 << 18;

    // `skipByteOrderMark`: a leading UTF-8 byte-order mark is not part of the
    // first cell.
    RowParser(QIODevice& input, bool skipByteOrderMark, qint64 blockSize = kDefaultBlockSize);

    // Takes the separator from the first line: the first ',', ';' or tab
    // outside quotes; ',' when the line has none. Call before the first row.
    char detectSeparator();
    void setSeparator(char separator) { separator_ = separator; }
    char separator() const { return separator_; }

    // Reads the next row; false at the end, on a syntax error or when the
    // device fails. Empty lines are skipped.
    bool next();
    int line() const { return line_; } // where the row starts, from 1
    std::span<const std::string> cells() const { return {cells_.data(), count_}; }
    // The line on which each cell starts.
    std::span<const int> cellLines() const { return {cellLines_.data(), count_}; }
    // Per cell, 1 when it was written between quotes: a comma in it cannot
    // have been a separator.
    std::span<const unsigned char> quotedCells() const { return {quoted_.data(), count_}; }
    // The input began with a UTF-8 byte-order mark (skipped).
    bool hadByteOrderMark() const { return hadByteOrderMark_; }

    const std::optional<SyntaxError>& error() const { return error_; }
    bool readFailed() const { return readFailed_; }
    QIODevice& device() const { return input_; }

private:
    bool available(); // a byte is at pos_, reading the next block if needed
    bool refill(bool keep);
    void skipLineEnd(std::string* keep);
    bool readQuoted(std::string& cell);
    bool readPlain(std::string& cell);
    bool fail(int line, const char* reason);

    QIODevice& input_;
    qint64 blockSize_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool atEof_ = false;
    bool readFailed_ = false;
    char separator_ = ',';
    int lineNumber_ = 1;
    int line_ = 0;
    std::vector<std::string> cells_; // kept between rows to reuse their storage
    std::vector<int> cellLines_;
    std::vector<unsigned char> quoted_;
    bool hadByteOrderMark_ = false;
    std::size_t count_ = 0;
    std::optional<SyntaxError> error_;
};

} // namespace kv::csv
