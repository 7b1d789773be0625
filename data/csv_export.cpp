/*
 * exportCsv writes the header, then streams records through exportAll into a RowWriter and flushes
 * what remains. Records come in key order through KeyReader when a key is given, otherwise in
 * record order. A data file that is neither open nor on disk exports as the header alone. Errors
 * come back with the count exported so far; a failed write is reported in preference to a read
 * error. headerCells, fieldText and recordCells give the same labels and values as QStrings for
 * callers that work with text.
 */
#include "data/csv_export.h"

#include "data/csv.h"
#include "data/key_reader.h"

#include <QFileInfo>

namespace kv::csv {
namespace {

ExportResult writeFailed(std::int64_t count)
{
    return {count, QStringLiteral("the output cannot be written")};
}

ExportResult readFailed(const FileManager& file, std::int64_t count)
{
    return {count, QStringLiteral("%1 cannot be read: %2").arg(file.name(), file.lastErrorText())};
}

// Every record the reader delivers, page by page.
template <class Reader> ExportResult exportAll(FileManager& file, Reader& reader, RowWriter& writer)
{
    std::int64_t count = 0;
    bool written = true;
    // Returning false stops the reader, so count covers only the records writeRecord accepted.
    const Status s = reader.forEach([&](const auto&, const Record& record) {
        written = writer.writeRecord(record);
        count += written ? 1 : 0;
        return written;
    });
    if (!written) {
        return writeFailed(count);
    }
    // NoRecord ends the walk normally, as for an empty file or key, so it is not reported as a
    // read error.
    if (s != Status::Ok && s != Status::NoRecord) {
        return readFailed(file, count);
    }
    return {count, std::nullopt};
}

} // namespace

std::vector<QString> headerCells(const FileDef& def)
{
    std::vector<QString> cells;
    for (const FieldDef& f : def.fields) {
        // Labels in the same order as writeHeader, fields before memos, so a header built from
        // them binds back to the same columns on import.
        cells.push_back(QString::fromLatin1(f.label.data(), qsizetype(f.label.size())));
    }
    for (const MemoDef& m : def.memos) {
        cells.push_back(QString::fromLatin1(m.label.data(), qsizetype(m.label.size())));
    }
    return cells;
}

QString fieldText(const Record& record, int field)
{
    switch (record.def().fields[field].type) {
    case FieldType::Long:
    case FieldType::Short:
        return QString::number(record.integer(field));
    case FieldType::Text:
        return record.text(field);
    case FieldType::Date:
        return record.date(field).toIso();
    case FieldType::Decimal:
        return codec::formatHundredths(record.decimal(field));
    }
    return {};
}

std::vector<QString> recordCells(const Record& record)
{
    std::vector<QString> cells;
    const auto fieldCount = static_cast<int>(record.def().fields.size());
    const auto memoCount = static_cast<int>(record.def().memos.size());
    for (int f = 0; f < fieldCount; ++f) {
        cells.push_back(fieldText(record, f));
    }
    for (int m = 0; m < memoCount; ++m) {
        cells.push_back(record.memo(m));
    }
    return cells;
}

ExportResult exportCsv(
    FileManager& file, std::optional<int> key, const ByteSink& sink, const OutputFormat& format)
{
    RowWriter writer(sink, format);
    if (!writer.writeHeader(file.def())) {
        return writeFailed(0);
    }
    ExportResult result;
    // A missing file is not opened, so exporting never creates it.
    if (!file.isOpen() && !QFileInfo::exists(file.path())) {
        result = {0, std::nullopt};
    } else if (!file.open()) {
        return readFailed(file, 0);
    } else {
        if (key) {
            KeyReader reader(file, *key);
            result = exportAll(file, reader, writer);
        } else {
            RecordOrderReader reader(file);
            result = exportAll(file, reader, writer);
        }
    }
    // The buffered tail is flushed only when nothing failed; a flush failure reports the count
    // already exported.
    if (!result.error && !writer.flush()) {
        return writeFailed(result.exported);
    }
    return result;
}

} // namespace kv::csv
