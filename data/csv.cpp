/*
 * Reads and writes comma-separated text. Reader walks a QString with a position and a line
 * counter: next skips blank lines, then reads quoted or plain cells up to a line end, and stops
 * for good on the first syntax error it records. decodeUtf8 turns file bytes into text only when
 * they are well-formed UTF-8, otherwise reporting the line of the first bad byte, and formatRow
 * writes one row so that Reader reads back the same cells.
 */
#include "data/csv.h"

#include <QStringDecoder>

namespace kv::csv {
namespace {

constexpr QChar kQuote = QLatin1Char('"');
constexpr QChar kComma = QLatin1Char(',');
constexpr QChar kCr = QLatin1Char('\r');
constexpr QChar kLf = QLatin1Char('\n');
constexpr char16_t kBom = 0xFEFF;

bool isLineEnd(QChar c)
{
    return c == kCr || c == kLf;
}

bool needsQuotes(const QString& cell)
{
    // Unquoted, a leading U+FEFF at the start of a file would be read as a byte-order mark.
    if (cell.startsWith(QChar(kBom))) {
        return true;
    }
    for (const QChar c : cell) {
        if (c == kComma || c == kQuote || isLineEnd(c)) {
            return true;
        }
    }
    return false;
}

} // namespace

Reader::Reader(QString text)
    : text_(std::move(text))
{
    // Skips a byte-order mark at the start of the text, so the first cell does not begin with it.
    if (text_.startsWith(QChar(kBom))) {
        pos_ = 1;
    }
}

bool Reader::fail(int line, const QString& reason)
{
    error_ = SyntaxError {line, reason};
    return false;
}

bool Reader::skipLineEnd()
{
    if (atEnd() || !isLineEnd(peek())) {
        return false;
    }
    // A CR followed by LF is one line end, as is a lone CR or a lone LF, so line_ advances once
    // for each.
    if (peek() == kCr && pos_ + 1 < text_.size() && text_[pos_ + 1] == kLf) {
        ++pos_;
    }
    ++pos_;
    ++line_;
    return true;
}

bool Reader::readQuoted(QString& cell)
{
    // An unclosed quote is reported at the line where the cell began, not at the end of the text.
    const int start = line_;
    ++pos_; // opening quote
    for (;;) {
        if (atEnd()) {
            return fail(start, QStringLiteral("a quoted cell is not closed"));
        }
        if (isLineEnd(peek())) {
            const qsizetype from = pos_;
            skipLineEnd();
            // Line ends inside quotes are kept as written, CRLF as two characters, while line_
            // still advances so that later rows keep the right number.
            cell += QStringView(text_).mid(from, pos_ - from);
            continue;
        }
        const QChar c = text_[pos_++];
        if (c != kQuote) {
            cell += c;
        } else if (!atEnd() && peek() == kQuote) {
            cell += kQuote;
            ++pos_;
        } else {
            break;
        }
    }
    // After the closing quote only a comma, a line end or the end of text may follow, so "ab"c
    // fails here.
    if (!atEnd() && peek() != kComma && !isLineEnd(peek())) {
        return fail(line_, QStringLiteral("unexpected text after a closing quote"));
    }
    return true;
}

bool Reader::readPlain(QString& cell)
{
    const qsizetype from = pos_;
    while (!atEnd() && peek() != kComma && !isLineEnd(peek())) {
        // A quote may only be a cell's first character, which next hands to readQuoted.
        if (peek() == kQuote) {
            return fail(line_, QStringLiteral("a quote inside an unquoted cell"));
        }
        ++pos_;
    }
    cell = text_.mid(from, pos_ - from);
    return true;
}

bool Reader::next(Row& row)
{
    // Once an error is recorded, every later call returns false as well.
    if (error_) {
        return false;
    }
    // Blank lines give no row, which is why formatRow quotes a lone empty cell.
    while (skipLineEnd()) { }
    if (atEnd()) {
        return false;
    }
    row.line = line_;
    row.cells.clear();
    for (;;) {
        QString cell;
        const bool ok = !atEnd() && peek() == kQuote ? readQuoted(cell) : readPlain(cell);
        if (!ok) {
            return false;
        }
        row.cells.push_back(std::move(cell));
        // A row ends at a line end or at the end of text; after a trailing comma the loop reads
        // one more, empty, cell, so a, reads as two cells.
        if (atEnd() || skipLineEnd()) {
            return true;
        }
        ++pos_; // comma
    }
}

namespace {

// Offset of the first byte that is not part of well-formed UTF-8, or -1.
qsizetype firstBadUtf8Byte(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int follow = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the first continuation byte
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            low = c == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            high = c == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        } else {
            return i;
        }
        for (int k = 1; k <= follow; ++k) {
            // A sequence cut off by the end of the bytes is reported at its lead byte.
            if (i + k >= n) {
                return i;
            }
            const unsigned char b = p[i + k];
            // E0 80 80 would spell U+0000 in three bytes: its second byte is below A0 and fails,
            // and the offset returned is that of the E0.
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) {
                return i;
            }
        }
        i += follow + 1;
    }
    return -1;
}

// The line on which a byte lies, counting CRLF, LF and a lone CR as line ends.
int lineOfByte(const QByteArray& bytes, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

} // namespace

std::optional<QString> decodeUtf8(const QByteArray& bytes, int* badLine)
{
    // Checking first means the decoder never has to replace a bad byte with U+FFFD: invalid input
    // is refused rather than quietly altered.
    if (const qsizetype bad = firstBadUtf8Byte(bytes); bad >= 0) {
        if (badLine) {
            *badLine = lineOfByte(bytes, bad);
        }
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // With ConvertInitialBom the decoder passes a leading mark through as U+FEFF; exactly one is
    // dropped here, so a second U+FEFF that belongs to the data survives.
    if (text.startsWith(QChar(kBom))) {
        text.remove(0, 1);
    }
    return text;
}

QByteArray formatRow(const std::vector<QString>& cells)
{
    QString line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += kComma;
        }
        const QString& cell = cells[i];
        // A lone empty cell is quoted so that the row is not read as an empty line.
        if (needsQuotes(cell) || (cells.size() == 1 && cell.isEmpty())) {
            // Quotes inside a cell are doubled: the cells a,b and x"y give "a,b","x""y" followed
            // by CRLF.
            line += kQuote + QString(cell).replace(kQuote, QStringLiteral("\"\"")) + kQuote;
        } else {
            line += cell;
        }
    }
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

} // namespace kv::csv
