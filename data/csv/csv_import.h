#pragma once

// Loading a record file from CSV: the header row names the fields and memos
// (any of them, in any order, labels as written such as "KVA:LEGAJO"), each
// further row becomes one record. Cells are checked against what their field
// can hold; the whole load is one batch, so a refused row leaves the file as
// it was.

#include "data/access/file_manager.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::csv {

// Why a cell, a column or a row was refused. `field` is empty when the
// problem is not in one field (a row with the wrong number of cells).
struct FieldError {
    QString field;
    QString reason;
};

// "line 7, field KVA:DNI: reason", or "line 7: reason" without a field.
QString describe(int line, const FieldError& error);

enum class Encoding { Utf8, Windows1252 };

// How the cells of a file are written. Spreadsheets that separate cells
// with ';' write decimals with a comma; so does one that separates them with
// ',' inside a quoted cell (the reader sets decimalComma for such a cell).
struct CellFormat {
    Encoding encoding = Encoding::Utf8; // UTF-8 cells must be well-formed
    bool decimalComma = false;
    // Written for a spreadsheet (export --excel): a text that began with a
    // character a spreadsheet would run as a formula, or with an apostrophe,
    // got a leading apostrophe, which is taken off again.
    bool spreadsheetTexts = false;
    std::int64_t* apostrophesTaken = nullptr; // counts them, when set
};

// Sets one field or memo from its CSV text: texts and memos in
// Windows-1252 within the size, whole numbers within 32 or 16 bits (thousands
// may be grouped with dots, "50.123.456", three digits to every group),
// decimals with at most two decimals within the packed size, dates as
// YYYY-MM-DD or DD/MM/YYYY. An empty cell means an empty text, 0 or no date.
// On a refusal the record is left unchanged and the reason returned.
std::optional<QString> setFieldFromCell(
    Record& record, int field, std::string_view cell, const CellFormat& format);
std::optional<QString> setMemoFromCell(
    Record& record, int memo, std::string_view cell, const CellFormat& format);
std::optional<QString> setFieldFromText(Record& record, int field, const QString& text);
std::optional<QString> setMemoFromText(Record& record, int memo, const QString& text);

// The columns of a CSV file bound to the fields and memos of a record file.
class ColumnMap {
public:
    // Binds header labels (capitals or not) to fields and memos; refuses an
    // unknown or repeated label.
    static std::optional<ColumnMap> fromHeader(
        const FileDef& def, const std::vector<QString>& header, FieldError* error);

    std::size_t size() const { return columns_.size(); }

    // Clears the record and fills it from one row; the row must have one
    // cell per column. `quoted`, when given, tells the cells that were quoted.
    std::optional<FieldError> fill(std::span<const std::string> cells, Record& record,
        const CellFormat& format, std::span<const unsigned char> quoted = {}) const;
    std::optional<FieldError> fill(const std::vector<QString>& cells, Record& record) const;

private:
    struct Column {
        bool memo = false;
        int index = 0;
    };
    explicit ColumnMap(const FileDef& def)
        : def_(&def)
    {
    }

    const FileDef* def_;
    std::vector<Column> columns_;
};

struct ImportResult {
    std::int64_t imported = 0;
    std::optional<QString> error; // set when nothing was imported
    bool notUtf8 = false; // the error is bytes that are not UTF-8
    std::int64_t apostrophesTaken = 0; // see CellFormat::spreadsheetTexts
};

struct ImportOptions {
    Encoding encoding = Encoding::Utf8;
    qint64 blockSize = 1 << 18; // bytes read at a time
    // The file was written by export --excel. Such a file is also
    // recognised by what that export writes: a byte-order mark and ';'.
    bool spreadsheet = false;
};

// Adds every row of a CSV file to the file through its buffer, all or
// nothing, reading the input a block at a time. The separator (',', ';' or
// a tab) is the one the header line uses; a UTF-8 byte-order mark is
// skipped. Rows whose auto-numbered field is 0 or absent are numbered by the
// file manager. Failures are returned, never shown: the file manager's
// messages are not used. The input must be open and seekable: when another
// program creates the data file meanwhile, it is read again into that file.
ImportResult importCsv(FileManager& file, QIODevice& input, const ImportOptions& options = {});
ImportResult importCsv(FileManager& file, const QByteArray& bytes, const ImportOptions& options = {});

} // namespace kv::csv
