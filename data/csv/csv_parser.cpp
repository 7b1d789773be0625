/*
 * RowParser pulls bytes from the device in blocks into buffer_, with pos_ marking the next unread
 * byte. available() and refill() keep a byte at pos_; consumed bytes are dropped when a new block
 * is read, unless the caller asks to keep them. The constructor may skip a byte-order mark, and
 * detectSeparator() scans the first line without consuming it. next() then splits each row into
 * cells with readQuoted() or readPlain(). skipLineEnd() advances the line count both between rows
 * and inside quoted cells, and a stored syntax error makes every later next() return false.
 */
#include "data/csv/csv_parser.h"

#include <algorithm>

namespace kv::csv {
namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

RowParser::RowParser(QIODevice& input, bool skipByteOrderMark, qint64 blockSize)
    : input_(input)
    , blockSize_(std::max<qint64>(blockSize, 1))
{
    if (!skipByteOrderMark) {
        return;
    }
    // Reads with keep=true until three bytes are buffered or the input ends, so a mark split over
    // tiny blocks is still seen; a shorter input simply has no mark.
    while (buffer_.size() < 3 && refill(true)) { }
    if (buffer_.starts_with("\xEF\xBB\xBF")) {
        pos_ = 3;
        hadByteOrderMark_ = true;
    }
}

bool RowParser::refill(bool keep)
{
    if (atEof_) {
        return false;
    }
    if (!keep) {
        buffer_.clear();
        pos_ = 0;
    }
    const std::size_t old = buffer_.size();
    buffer_.resize(old + static_cast<std::size_t>(blockSize_));
    const qint64 n = input_.read(buffer_.data() + old, blockSize_);
    // Shrinks back to the bytes actually read. A negative count is a read error: it is recorded
    // and counts as zero bytes, so an error ends the input for good through atEof_, just as the
    // true end does.
    buffer_.resize(old + static_cast<std::size_t>(std::max<qint64>(n, 0)));
    if (n < 0) {
        readFailed_ = true;
    }
    if (n <= 0) {
        atEof_ = true;
        return false;
    }
    return true;
}

bool RowParser::available()
{
    while (pos_ >= buffer_.size()) {
        // Reached only when every buffered byte is consumed, so refill may discard the buffer and
        // restart pos_ at 0.
        if (!refill(false)) {
            return false;
        }
    }
    return true;
}

char RowParser::detectSeparator()
{
    // Reads ahead, keeping what it read, until the first line is in memory.
    bool quoted = false;
    // Uses its own index and refills with keep=true, so nothing is consumed and earlier indexes
    // stay valid. Quotes toggle, so "a,b";c picks ';'. If the line or the input ends first,
    // separator_ keeps its current value.
    for (std::size_t i = pos_;; ++i) {
        if (i >= buffer_.size() && !refill(true)) {
            return separator_;
        }
        const char c = buffer_[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == ';' || c == '\t')) {
            return separator_ = c;
        } else if (!quoted && isLineEnd(c)) {
            return separator_;
        }
    }
}

bool RowParser::fail(int line, const char* reason)
{
    error_ = SyntaxError {line, QString::fromLatin1(reason)};
    return false;
}

void RowParser::skipLineEnd(std::string* keep)
{
    // Consumes one line-end byte, plus the '\n' of a "\r\n" pair even when it lies in the next
    // block. A lone '\r' or '\n' each counts as one line. `keep` receives the bytes of a break
    // inside a quoted cell, so the cell keeps it as written.
    const char c = buffer_[pos_++];
    if (keep) {
        keep->push_back(c);
    }
    if (c == '\r' && available() && buffer_[pos_] == '\n') {
        ++pos_;
        if (keep) {
            keep->push_back('\n');
        }
    }
    ++lineNumber_;
}

bool RowParser::readQuoted(std::string& cell)
{
    // An unclosed quote is reported at the line where the cell began, not where the input ran out.
    const int start = lineNumber_;
    ++pos_; // opening quote
    for (;;) {
        if (!available()) {
            return fail(start, "a quoted cell is not closed");
        }
        const std::size_t from = pos_;
        // The data pointer and end are taken afresh on each pass, because refill may have
        // reallocated the buffer.
        const char* data = buffer_.data();
        const std::size_t end = buffer_.size();
        while (pos_ < end && data[pos_] != '"' && !isLineEnd(data[pos_])) {
            ++pos_;
        }
        cell.append(data + from, pos_ - from);
        if (pos_ == end) {
            continue;
        }
        if (isLineEnd(data[pos_])) {
            skipLineEnd(&cell);
            continue;
        }
        ++pos_; // a quote: doubled, or the closing one
        // Looks past the quote, reading the next block if needed: "" stands for one quote in the
        // cell. Anything else, or the end of input, closes the cell.
        if (available() && buffer_[pos_] == '"') {
            cell.push_back('"');
            ++pos_;
            continue;
        }
        break;
    }
    // Only a separator, a line end or the end of input may follow a closing quote, so "ab"c fails.
    if (available() && buffer_[pos_] != separator_ && !isLineEnd(buffer_[pos_])) {
        return fail(lineNumber_, "unexpected text after a closing quote");
    }
    return true;
}

bool RowParser::readPlain(std::string& cell)
{
    while (available()) {
        const std::size_t from = pos_;
        const char* data = buffer_.data();
        const std::size_t end = buffer_.size();
        // Stops at the separator or line end without consuming it, leaving that to next(). At the
        // end of a block the outer loop refills and continues the same cell.
        while (pos_ < end && data[pos_] != separator_ && !isLineEnd(data[pos_])) {
            if (data[pos_] == '"') {
                return fail(lineNumber_, "a quote inside an unquoted cell");
            }
            ++pos_;
        }
        cell.append(data + from, pos_ - from);
        if (pos_ < end) {
            return true;
        }
    }
    return true;
}

bool RowParser::next()
{
    if (error_) {
        return false;
    }
    // Blank lines, even several in a row, are skipped first, so line_ is the line of the row's
    // first cell.
    while (available() && isLineEnd(buffer_[pos_])) {
        skipLineEnd(nullptr);
    }
    if (!available()) {
        return false;
    }
    line_ = lineNumber_;
    count_ = 0;
    for (;;) {
        // The vectors grow only when a row has more cells than any row before, so cell strings are
        // cleared and reused.
        if (count_ == cells_.size()) {
            cells_.emplace_back();
            cellLines_.push_back(0);
            quoted_.push_back(0);
        }
        std::string& cell = cells_[count_];
        cell.clear();
        cellLines_[count_] = lineNumber_;
        // A cell counts as quoted only when its very first byte is a quote, so ` "a"` with a
        // leading space is plain and then fails on the quote.
        const bool quoted = available() && buffer_[pos_] == '"';
        quoted_[count_] = quoted ? 1 : 0;
        ++count_;
        const bool ok = quoted ? readQuoted(cell) : readPlain(cell);
        if (!ok) {
            return false;
        }
        // The end of input closes the row even without a line break. "a," gives two cells, the
        // second empty, because the separator starts a new cell that then reads nothing.
        if (!available()) {
            return true;
        }
        if (isLineEnd(buffer_[pos_])) {
            skipLineEnd(nullptr);
            return true;
        }
        ++pos_; // separator
    }
}

} // namespace kv::csv
