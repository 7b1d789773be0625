/*
 * RowWriter builds CSV text in out_ and hands it to the sink at a row end once it passes
 * kFlushSize, or on flush(); the caller must call flush() after the last row. writeRecord goes
 * through addField and addMemo to the shared addCell template. addCell writes the separator,
 * decides quoting and the formula guard, and passes runs of bytes to an append function. That
 * function converts stored Windows-1252 to UTF-8 or copies UTF-8 as it is. Numbers and dates go
 * straight into out_ after an empty cell, since they never need quoting.
 */
#include "data/csv/csv_writer.h"

#include "data/record/cp1252.h"

#include <charconv>
#include <cstdlib>

namespace kv::csv {
namespace {

constexpr std::size_t kFlushSize = 1 << 16;

void appendNumber(std::string& out, std::int64_t value, int minDigits = 1)
{
    char digits[24];
    // The magnitude is taken in unsigned arithmetic, so the smallest int64 value still has one.
    // The zero padding comes after the sign: (7, 2) gives "07", and (-5, 3) gives "-005".
    const std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                                              : static_cast<std::uint64_t>(value);
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
    if (value < 0) {
        out.push_back('-');
    }
    for (auto n = end - digits; n < minDigits; ++n) {
        out.push_back('0');
    }
    out.append(digits, end);
}

// What a spreadsheet would take for the start of a formula, and the guard itself.
bool needsFormulaGuard(std::string_view text)
{
    // Only the first byte is checked, so "a=1" is left alone while a text "-5" is written as '-5.
    return !text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos;
}

} // namespace

RowWriter::RowWriter(const ByteSink& sink, const OutputFormat& format)
    : sink_(sink)
    , format_(format)
{
    // Room for one flush's worth and some slack, because the buffer is handed on only at a row end
    // after passing kFlushSize.
    out_.reserve(kFlushSize + 4096);
}

// Quotes the cell when it holds the separator, a quote or a line break;
// `append` writes a run of its bytes. A `text` cell may get the formula guard.
template <class Append> void RowWriter::addCell(std::string_view bytes, bool lone, bool text, Append append)
{
    if (rowStarted_) {
        out_.push_back(format_.separator);
    }
    rowStarted_ = true;
    const bool guarded = text && format_.guardFormulas && needsFormulaGuard(bytes);
    bool quoted = lone && bytes.empty(); // else the row would read as an empty line
    // Scans the stored bytes before conversion. The structure characters are ASCII, so they are
    // found the same way in Windows-1252 and in UTF-8.
    for (const char c : bytes) {
        if (c == format_.separator || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    }
    if (!quoted) {
        if (guarded) {
            out_.push_back('\'');
        }
        append(bytes);
        return;
    }
    out_.push_back('"');
    // The guard goes inside the quotes, so =a,b is written as "'=a,b".
    if (guarded) {
        out_.push_back('\'');
    }
    // Writes the runs between quotes through append, so they are converted, and writes doubled
    // quotes directly: a"b becomes "a""b".
    for (std::size_t from = 0;;) {
        const std::size_t quote = bytes.find('"', from);
        const bool last = quote == std::string_view::npos;
        append(bytes.substr(from, last ? std::string_view::npos : quote - from));
        if (last) {
            break;
        }
        out_.append("\"\"");
        from = quote + 1;
    }
    out_.push_back('"');
}

void RowWriter::addCell(std::string_view windows1252, bool lone, bool text)
{
    addCell(windows1252, lone, text, [this](std::string_view run) { cp1252::appendUtf8(run, out_); });
}

void RowWriter::addStoredText(std::string_view utf8, bool lone)
{
    addCell(utf8, lone, true, [this](std::string_view run) { out_.append(run); });
}

void RowWriter::addMemo(const Record& record, int memo, bool lone)
{
    const QByteArray& bytes = record.memoBytes()[memo];
    addCell(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), lone, true);
}

void RowWriter::addField(const Record& record, int field)
{
    const FieldDef& fd = record.def().fields[field];
    switch (fd.type) {
    case FieldType::Text: {
        std::string_view text(record.bytes().constData() + fd.offset, static_cast<std::size_t>(fd.size));
        // Stored texts are padded with spaces to fd.size, so trailing spaces are dropped; a text
        // that really ended in spaces loses them.
        while (text.ends_with(' ')) {
            text.remove_suffix(1);
        }
        // lone is judged from the definition's fields and memos together, as in writeHeader.
        addCell(text, record.def().fields.size() + record.def().memos.size() == 1, true);
        return;
    }
    case FieldType::Long:
    case FieldType::Short:
        // An empty cell only writes the separator; the number follows it unquoted.
        addCell({}, false, false);
        appendNumber(out_, record.integer(field));
        return;
    case FieldType::Date: {
        const Date d = record.date(field);
        addCell({}, false, false);
        if (d.isNull()) {
            return;
        }
        appendNumber(out_, d.year, 4);
        out_.push_back('-');
        appendNumber(out_, d.month, 2);
        out_.push_back('-');
        appendNumber(out_, d.day, 2);
        return;
    }
    case FieldType::Decimal: {
        const std::int64_t hundredths = record.decimal(field);
        addCell({}, false, false);
        // The sign is written apart from the digits because m / 100 loses it for small values:
        // hundredths -50 gives "-" then "0", then ".50".
        if (hundredths < 0) {
            out_.push_back('-');
        }
        const std::uint64_t m
            = hundredths < 0 ? std::uint64_t(0) - std::uint64_t(hundredths) : std::uint64_t(hundredths);
        appendNumber(out_, static_cast<std::int64_t>(m / 100));
        out_.push_back(format_.decimalComma ? ',' : '.');
        appendNumber(out_, static_cast<std::int64_t>(m % 100), 2);
        return;
    }
    }
}

bool RowWriter::endRow()
{
    out_.append("\r\n");
    rowStarted_ = false;
    // Below kFlushSize nothing is handed on, so the sink always receives whole rows.
    return out_.size() < kFlushSize || flush();
}

bool RowWriter::writeHeader(const FileDef& def)
{
    if (format_.byteOrderMark) {
        out_.append("\xEF\xBB\xBF");
    }
    const bool lone = def.fields.size() + def.memos.size() == 1;
    for (const FieldDef& f : def.fields) {
        addCell(f.label, lone, false);
    }
    for (const MemoDef& m : def.memos) {
        addCell(m.label, lone, false);
    }
    return endRow();
}

bool RowWriter::writeRecord(const Record& record)
{
    const int fields = static_cast<int>(record.def().fields.size());
    for (int f = 0; f < fields; ++f) {
        addField(record, f);
    }
    const auto memos = static_cast<int>(record.memoBytes().size());
    for (int m = 0; m < memos; ++m) {
        addMemo(record, m, fields + memos == 1);
    }
    return endRow();
}

bool RowWriter::flush()
{
    if (out_.empty()) {
        return true;
    }
    // fromRawData wraps out_ without copying, so the sink must copy anything it keeps before
    // returning. out_ is cleared even when the write failed.
    const bool ok = sink_(QByteArray::fromRawData(out_.data(), static_cast<qsizetype>(out_.size())));
    out_.clear();
    return ok;
}

} // namespace kv::csv
