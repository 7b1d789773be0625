/*
 * Moves a Record's values to and from SQLite, one value per field and then one per memo, in the
 * FileDef's order. The caller's column list must follow that same order. bind writes statement
 * parameters, and read takes result columns. The readers work through one template fed either a
 * ResultColumn or an Argument, so statement results and function arguments are decoded the same
 * way. Integer fields travel as integers and decimals as a double in units rather than hundredths.
 * Dates travel as ISO text or NULL, and text and memos are converted between CP1252 bytes and
 * UTF-8.
 */
#include "data/sqlite/row_codec.h"

#include "data/record/cp1252.h"

#include <cmath>

namespace kv::rowcodec {

int boundCount(const FileDef& def)
{
    // One parameter per field and per memo, as bind uses them: 5 fields and 2 memos give 7, and
    // bind(stmt, 1, record) then returns 8.
    return static_cast<int>(def.fields.size() + def.memos.size());
}

int bind(sql::Statement& stmt, int first, const Record& record)
{
    const FileDef& def = record.def();
    int p = first;
    // One buffer serves every text field and memo. The std::string bindText binds with
    // SQLITE_TRANSIENT, so SQLite copies the text and the next conversion may overwrite it.
    std::string utf8;
    // p moves with f, so field f lands on parameter first + f.
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f, ++p) {
        switch (def.fields[f].type) {
        case FieldType::Long:
        case FieldType::Short:
            stmt.bindInt(p, record.integer(f));
            break;
        case FieldType::Decimal:
            // The record holds hundredths: 12345 is bound as 123.45.
            stmt.bindDouble(p, static_cast<double>(record.decimal(f)) / 100.0);
            break;
        case FieldType::Date: {
            const Date d = record.date(f);
            // A null date becomes SQL NULL, not an empty text.
            if (d.isNull()) {
                stmt.bindNull(p);
            } else {
                stmt.bindText(p, d.toIso());
            }
            break;
        }
        case FieldType::Text: {
            const QByteArray& raw = record.bytes();
            cp1252::toUtf8(raw.constData() + def.fields[f].offset, def.fields[f].size, utf8, true);
            stmt.bindText(p, utf8);
            break;
        }
        }
    }
    // Memos follow the last field, in memoBytes' order.
    for (const QByteArray& memo : record.memoBytes()) {
        cp1252::toUtf8(memo.constData(), memo.size(), utf8, false);
        stmt.bindText(p++, utf8);
    }
    return p;
}

namespace {

// A result column of a statement.
struct ResultColumn {
    const sql::Statement& stmt;
    int column;
    sqlite3_int64 integer() const { return stmt.columnInt(column); }
    double real() const { return stmt.columnDouble(column); }
    std::string_view text() const { return stmt.columnText(column); }
};

// An argument of a function called by a statement.
struct Argument {
    sqlite3_value* value;
    sqlite3_int64 integer() const { return sqlite3_value_int64(value); }
    double real() const { return sqlite3_value_double(value); }
    std::string_view text() const
    {
        // SQLite gives a null pointer for a NULL value, which reads here as an empty view.
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return t ? std::string_view(t, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                 : std::string_view();
    }
};

template <class Stored> void readFieldFrom(const Stored& in, int field, Record& record)
{
    switch (record.def().fields[field].type) {
    case FieldType::Long:
    case FieldType::Short:
        // The stored 64-bit value is narrowed to 32 bits.
        record.setInteger(field, static_cast<std::int32_t>(in.integer()));
        break;
    case FieldType::Decimal:
        // llround absorbs floating error, so 123.45 * 100 giving 12344.999… still yields 12345. A
        // value setDecimal refuses leaves the field cleared.
        if (!record.setDecimal(field, std::llround(in.real() * 100.0))) {
            record.clearField(field);
        }
        break;
    case FieldType::Date:
        record.setDate(field, codec::readStoredDate(in.text()));
        break;
    case FieldType::Text: {
        const std::string_view t = in.text();
        record.setRawText(field, cp1252::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
        break;
    }
    }
}

template <class Stored> void readMemoFrom(const Stored& in, int memo, Record& record)
{
    const std::string_view t = in.text();
    record.setRawMemo(memo, cp1252::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
}

} // namespace

void readField(const sql::Statement& stmt, int column, int field, Record& record)
{
    readFieldFrom(ResultColumn {stmt, column}, field, record);
}

void readMemo(const sql::Statement& stmt, int column, int memo, Record& record)
{
    readMemoFrom(ResultColumn {stmt, column}, memo, record);
}

void readField(sqlite3_value* value, int field, Record& record)
{
    readFieldFrom(Argument {value}, field, record);
}

void readMemo(sqlite3_value* value, int memo, Record& record)
{
    readMemoFrom(Argument {value}, memo, record);
}

// Mirrors bind: the fields take columns first onward, then the memos follow.
void read(const sql::Statement& stmt, int first, Record& record)
{
    const FileDef& def = record.def();
    int c = first;
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f, ++c) {
        readField(stmt, c, f, record);
    }
    for (int m = 0; m < static_cast<int>(def.memos.size()); ++m, ++c) {
        readMemo(stmt, c, m, record);
    }
}

} // namespace kv::rowcodec
