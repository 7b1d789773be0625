#pragma once

// Builds a record from its fields named by label, for the places that write
// whole records from code: the demo school, test folders and benchmarks.
//
//   insertRecord(file, {{"KVG:LOGRADO", "X"}, {"KVG:NRO_LEGAJO", 12}});
//
// A value is a text, a whole number, a date or a decimal (in hundredths);
// memos are named like fields. A label the file lacks, a value of the wrong
// kind or one that does not fit is refused with a text saying which.

#include "data/access/file_manager.h"
#include "data/record/field_codec.h"
#include "data/record/record.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

namespace kv {

// A decimal value, in hundredths: Hundredths {250} is 2.50.
struct Hundredths {
    std::int64_t value;
};

// A text cut to the field's size on purpose (the rest is dropped).
struct CutText {
    QString text;
};

class FieldValue {
public:
    using Value = std::variant<QString, CutText, std::int64_t, Date, Hundredths>;

    FieldValue(const char* text)
        : value_(QString::fromUtf8(text))
    {
    }
    FieldValue(const char16_t* text)
        : value_(QString::fromUtf16(text))
    {
    }
    FieldValue(QString text)
        : value_(std::move(text))
    {
    }
    FieldValue(QStringView text)
        : value_(text.toString())
    {
    }
    FieldValue(CutText text)
        : value_(std::move(text))
    {
    }
    template <class Number>
    requires std::is_integral_v<Number> FieldValue(Number number)
        : value_(static_cast<std::int64_t>(number))
    {
    }
    FieldValue(Date date)
        : value_(date)
    {
    }
    FieldValue(Hundredths decimal)
        : value_(decimal)
    {
    }

    const Value& value() const { return value_; }

private:
    Value value_;
};

struct FieldSetting {
    std::string_view label; // with its prefix, e.g. "KVG:LOGRADO"
    FieldValue value;
};

using FieldSettings = std::initializer_list<FieldSetting>;

// Sets each named field or memo of `record`, leaving the others as they are.
// Returns an empty text when every value was stored; otherwise what was
// refused (the values before it are stored, the rest are not).
QString setFields(Record& record, std::span<const FieldSetting> settings);
QString setFields(Record& record, FieldSettings settings);

// The same on a cleared record.
QString fillRecord(Record& record, FieldSettings settings);

struct RecordOutcome {
    Status status = Status::Ok;
    QString error; // empty when the record was added
    std::optional<Record> added; // the record as added, with the number the file gave it

    bool ok() const { return status == Status::Ok && error.isEmpty(); }
};

// Fills a new record and adds it to the file (quietly: the caller
// reports). A value refused leaves the file as it was.
RecordOutcome insertRecord(FileManager& file, FieldSettings settings);

} // namespace kv
