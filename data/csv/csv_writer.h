#pragma once

// Writes records as CSV straight from their stored bytes into an output
// buffer, handed on in large pieces.

#include "data/record/record.h"

#include <QByteArray>
#include <functional>
#include <string>
#include <string_view>

namespace kv::csv {

// Receives the CSV in pieces; false stops the export (a write failed).
using ByteSink = std::function<bool(const QByteArray& bytes)>;

struct OutputFormat {
    char separator = ',';
    bool decimalComma = false;
    bool byteOrderMark = false;
    // A text that begins with '=', '+', '-', '@', a tab or a carriage return
    // gets a leading apostrophe, so that a spreadsheet shows it instead of
    // running it as a formula; so does one that begins with an apostrophe,
    // so that an import can take every such apostrophe off again.
    bool guardFormulas = false;

    // What a spreadsheet set to Spanish opens as it is: ';' between cells,
    // decimal comma, a byte-order mark that tells it the text is UTF-8, and
    // no text taken for a formula.
    static OutputFormat spreadsheet() { return {';', true, true, true}; }
};

class RowWriter {
public:
    RowWriter(const ByteSink& sink, const OutputFormat& format);

    // The byte-order mark when the format has one, then the field labels and
    // memo labels in declaration order.
    bool writeHeader(const FileDef& def);
    // Texts without their padding, dates as YYYY-MM-DD (empty for no date),
    // decimals with two decimals, whole numbers plain; rows end with CRLF.
    bool writeRecord(const Record& record);
    // Hands on what is still buffered.
    bool flush();

    // A row cell by cell, for writers that read the stored columns: `lone`
    // when the row has a single cell.
    // A text as stored (UTF-8) whose characters are all Windows-1252 ones;
    // the caller drops the padding of fixed texts.
    void addStoredText(std::string_view utf8, bool lone);
    void addField(const Record& record, int field);
    void addMemo(const Record& record, int memo, bool lone);
    bool endRow();

private:
    template <class Append> void addCell(std::string_view bytes, bool lone, bool text, Append append);
    void addCell(std::string_view windows1252, bool lone, bool text);

    const ByteSink& sink_;
    OutputFormat format_;
    std::string out_;
    bool rowStarted_ = false;
};

} // namespace kv::csv
