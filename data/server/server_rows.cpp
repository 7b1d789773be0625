/*
 * Converts a record to statement parameters and back from result columns. addRowParams appends
 * every field in definition order, then every memo, then (with `withKeys`) one sort value per key.
 * readRow reads result columns in the same field-then-memo order, handing each column to readField
 * or readMemo. The statements these feed must list their columns and parameters in this same
 * order.
 */
#include "data/server/server_rows.h"

#include "data/record/cp1252.h"
#include "data/store/key_encoding.h"

#include <charconv>

namespace kv::server {

void addRowParams(pg::Params& params, const Record& record, bool withKeys)
{
    const FileDef& def = record.def();
    // One conversion buffer serves every text field and memo of the record.
    std::string utf8;
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f) {
        switch (def.fields[f].type) {
        case FieldType::Long:
        case FieldType::Short:
            params.integer(record.integer(f));
            break;
        case FieldType::Decimal:
            params.text(codec::formatHundredths(record.decimal(f)).toStdString());
            break;
        case FieldType::Date: {
            const Date d = record.date(f);
            // A null date goes to the server as SQL NULL rather than as text.
            if (d.isNull()) {
                params.null();
            } else {
                params.text(d.toIso().toStdString());
            }
            break;
        }
        case FieldType::Text:
            // The text is converted straight from the record's raw bytes, at the field's offset
            // and size in its buffer.
            cp1252::toUtf8(record.bytes().constData() + def.fields[f].offset, def.fields[f].size, utf8, true);
            params.text(utf8);
            break;
        }
    }
    for (const QByteArray& memo : record.memoBytes()) {
        cp1252::toUtf8(memo.constData(), memo.size(), utf8, false);
        params.text(utf8);
    }
    if (withKeys) {
        for (const KeyDef& key : def.keys) {
            const QByteArray value = keyValue(record, key);
            // A key with no sort value is sent as NULL, not as an empty byte string.
            if (value.isNull()) {
                params.null();
            } else {
                params.bytes(value);
            }
        }
    }
}

void readField(const pg::Result& result, int row, int column, int field, Record& record)
{
    const std::string_view value = result.value(row, column);
    switch (record.def().fields[field].type) {
    case FieldType::Long:
    case FieldType::Short: {
        std::int32_t n = 0;
        // The parse result is not checked: a value that does not parse leaves n at 0, so the field
        // is set to 0.
        std::from_chars(value.data(), value.data() + value.size(), n);
        record.setInteger(field, n);
        break;
    }
    case FieldType::Decimal: {
        const auto hundredths
            = codec::parseHundredths(QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())));
        // A decimal that does not parse, or that setDecimal refuses, clears the field instead of
        // failing the read.
        if (!hundredths || !record.setDecimal(field, *hundredths)) {
            record.clearField(field);
        }
        break;
    }
    case FieldType::Date:
        // A NULL column becomes a null Date; any other value is parsed by codec::readStoredDate.
        record.setDate(field, result.isNull(row, column) ? Date {} : codec::readStoredDate(value));
        break;
    case FieldType::Text:
        record.setRawText(field, cp1252::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
        break;
    }
}

void readMemo(const pg::Result& result, int row, int column, int memo, Record& record)
{
    const std::string_view value = result.value(row, column);
    record.setRawMemo(memo, cp1252::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void readRow(const pg::Result& result, int row, int first, Record& record)
{
    const FileDef& def = record.def();
    int c = first;
    // `c` runs on through both loops, so memos follow the fields directly: with 3 fields and
    // `first` 1, fields come from columns 1 to 3 and the first memo from column 4.
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f, ++c) {
        readField(result, row, c, f, record);
    }
    for (int m = 0; m < static_cast<int>(def.memos.size()); ++m, ++c) {
        readMemo(result, row, c, m, record);
    }
}

} // namespace kv::server
