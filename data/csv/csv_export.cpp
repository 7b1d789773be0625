#include "data/csv/csv_export.h"

#include "data/csv/csv.h"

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

// True when a stored UTF-8 text comes out of the record path unchanged: at
// most `size` characters, each ASCII or U+00A0-U+00FF (the same code in
// Windows-1252). Anything else (a text another program stored too long, a
// character outside the set, broken UTF-8) takes the record path.
bool readsAsStored(std::string_view utf8, int size)
{
    const auto limit = static_cast<std::size_t>(size);
    if (utf8.size() <= limit) {
        bool ascii = true;
        for (const char c : utf8) {
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        if (ascii) {
            return true;
        }
    }
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 == utf8.size()) {
            return false;
        }
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if ((next & 0xC0) != 0x80 || (lead == 0xC2 && next < 0xA0)) {
            return false;
        }
        i += 2;
    }
    return characters <= limit;
}

// Every row as the store keeps it, without record buffers: texts written
// from their stored UTF-8, other values through a scratch record cell by
// cell so that they come out as the record path writes them.
ExportResult exportColumns(FileManager& file, std::optional<int> key, RowWriter& writer)
{
    RecordStore* store = file.store();
    if (!store) {
        return readFailed(file, 0);
    }
    const FileDef& def = file.def();
    std::vector<ColumnRef> columns;
    std::vector<int> sizes; // of texts and memos; 0 for other columns
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f) {
        columns.push_back({ColumnRef::Kind::Field, f});
        sizes.push_back(def.fields[f].type == FieldType::Text ? def.fields[f].size : 0);
    }
    for (int m = 0; m < static_cast<int>(def.memos.size()); ++m) {
        columns.push_back({ColumnRef::Kind::Memo, m});
        sizes.push_back(def.memos[m].size);
    }
    const bool lone = columns.size() == 1;
    Record scratch(def);
    std::int64_t count = 0;
    bool written = true;
    const auto writeRow = [&](const ColumnRow& row) {
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const ColumnRef& ref = columns[c];
            const bool field = ref.kind == ColumnRef::Kind::Field;
            if (sizes[c] > 0) {
                std::string_view text = row.text(c);
                if (readsAsStored(text, sizes[c])) {
                    while (field && text.ends_with(' ')) {
                        text.remove_suffix(1);
                    }
                    writer.addStoredText(text, lone);
                    continue;
                }
            }
            row.copyTo(c, scratch);
            field ? writer.addField(scratch, ref.index) : writer.addMemo(scratch, ref.index, lone);
        }
        written = writer.endRow();
        count += written ? 1 : 0;
        return written;
    };
    const Status s
        = key ? store->readColumnsInKeyOrder(*key, columns, writeRow) : store->readColumns(columns, writeRow);
    if (!written) {
        return writeFailed(count);
    }
    if (s != Status::Ok && s != Status::NoRecord) {
        file.reportReadError();
        return readFailed(file, count);
    }
    return {count, std::nullopt};
}

} // namespace

ExportResult exportCsv(
    FileManager& file, std::optional<int> key, const ByteSink& sink, const OutputFormat& format)
{
    RowWriter writer(sink, format);
    if (!writer.writeHeader(file.def())) {
        return writeFailed(0);
    }
    ExportResult result;
    if (!file.isOpen() && file.isMissing()) {
        result = {0, std::nullopt};
    } else if (!file.open()) {
        return readFailed(file, 0);
    } else {
        result = exportColumns(file, key, writer);
    }
    if (!result.error && !writer.flush()) {
        return writeFailed(result.exported);
    }
    return result;
}

} // namespace kv::csv
