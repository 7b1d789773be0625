/*
 * Reads and writes separated text over a parser that works on UTF-8 bytes. Reader keeps the text
 * as UTF-8 in utf8_, exposes it through the QBuffer device_ and hands that to parser_; next turns
 * each parsed row into a Row by decoding every cell with cellText. decodeUtf8 accepts file bytes
 * only when they are well-formed UTF-8, otherwise giving the line of the first bad byte, and
 * formatRow writes one comma-separated, CRLF-terminated row.
 */
#include "data/csv/csv.h"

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

namespace {

QIODevice& openedForReading(QBuffer& buffer)
{
    // Opens the buffer inside the initializer list, so parser_ is handed a device that is already
    // open.
    buffer.open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

// Members are initialised in declaration order, so this relies on utf8_ and device_ being declared
// before parser_: the bytes must exist and the buffer be open when parser_ takes the device.
Reader::Reader(const QString& text, char separator)
    : utf8_(text.toUtf8())
    , device_(&utf8_)
    , parser_(openedForReading(device_), true)
{
    parser_.setSeparator(separator);
}

bool Reader::next(Row& row)
{
    if (!parser_.next()) {
        return false;
    }
    // The row's line number is whatever parser_ reports for it.
    row.line = parser_.line();
    row.cells.clear();
    for (const std::string& cell : parser_.cells()) {
        // Each cell is decoded on its own, so a leading U+FEFF is judged per cell by cellText.
        row.cells.push_back(cellText(cell));
    }
    return true;
}

qsizetype firstBadUtf8Byte(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto n = static_cast<qsizetype>(bytes.size());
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
            if (i + k >= n) {
                return i;
            }
            const unsigned char b = p[i + k];
            // The offset returned is always that of the sequence's lead byte: for F4 90 80 80,
            // which would lie above U+10FFFF, it is the F4.
            if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) {
                return i;
            }
        }
        i += follow + 1;
    }
    return -1;
}

int lineEndsBefore(std::string_view bytes, qsizetype offset)
{
    int ends = 0;
    const auto n = static_cast<qsizetype>(bytes.size());
    for (qsizetype i = 0; i < offset; ++i) {
        // Counts the line ends in front of the offset, a CRLF once; decodeUtf8 adds one to make a
        // line number.
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= n || bytes[i + 1] != '\n'))) {
            ++ends;
        }
    }
    return ends;
}

QString cellText(std::string_view utf8)
{
    // ConvertInitialBom keeps a U+FEFF at the start of a cell as text instead of dropping it as a
    // mark, so such a cell, which formatRow quotes, reads back unchanged.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::optional<QString> decodeUtf8(const QByteArray& bytes, int* badLine)
{
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Validation comes first, so invalid bytes are refused instead of being replaced while
    // decoding.
    if (const qsizetype bad = firstBadUtf8Byte(view); bad >= 0) {
        if (badLine) {
            *badLine = 1 + lineEndsBefore(view, bad);
        }
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    // Only one U+FEFF, the file's own mark, is removed; any further one belongs to the text.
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
            line += kQuote + QString(cell).replace(kQuote, QStringLiteral("\"\"")) + kQuote;
        } else {
            line += cell;
        }
    }
    // Every row ends with CRLF, and the whole line is encoded as UTF-8.
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

} // namespace kv::csv
