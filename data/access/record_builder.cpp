/*
 * Turns labelled settings into record values and adds a record built from them. setFields looks up
 * each label as a field first and then as a memo, and hands it to setField or setMemo. Those check
 * the setting's value kind, and the range for whole numbers, against the field's type, then return
 * either a refusal text or an empty string. The first refusal stops the loop, and settings stored
 * before it stay in the record. insertRecord fills a fresh record and tries the insert, turning
 * any refusal or store failure into text that starts with the file's name instead of reporting it
 * to the outcome listener.
 */
#include "data/access/record_builder.h"

#include <limits>

namespace kv {
namespace {

// The size is passed explicitly because a string_view need not be null-terminated.
QString labelOf(std::string_view label)
{
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

QString cannotStore(const QString& value, std::string_view label)
{
    return QStringLiteral("\"%1\" cannot be stored in %2").arg(value, labelOf(label));
}

QString wrongKind(std::string_view label, const char* wanted)
{
    return QStringLiteral("%1 takes %2").arg(labelOf(label), QLatin1String(wanted));
}

// Overloads for std::visit.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang 14).
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// A QString is refused when setMemo returns false; a CutText goes through setMemoCut, whose result
// is not checked, so it is never refused here; any other kind is refused.
QString setMemo(Record& record, int memo, const FieldSetting& setting)
{
    return std::visit(Overloaded {[&](const QString& text) {
                                      return record.setMemo(memo, text) ? QString()
                                                                        : cannotStore(text, setting.label);
                                  },
                          [&](const CutText& cut) {
                              record.setMemoCut(memo, cut.text);
                              return QString();
                          },
                          [&](const auto&) { return wrongKind(setting.label, "a text"); }},
        setting.value.value());
}

QString setField(Record& record, int field, const FieldSetting& setting)
{
    const FieldDef& def = record.def().fields[field];
    switch (def.type) {
    // Text fields take either a QString, refused when setText fails, or a CutText, stored through
    // setTextCut without a check.
    case FieldType::Text:
        if (const auto* text = std::get_if<QString>(&setting.value.value())) {
            return record.setText(field, *text) ? QString() : cannotStore(*text, setting.label);
        }
        if (const auto* cut = std::get_if<CutText>(&setting.value.value())) {
            record.setTextCut(field, cut->text);
            return {};
        }
        return wrongKind(setting.label, "a text");
    case FieldType::Long:
    case FieldType::Short: {
        const auto* number = std::get_if<std::int64_t>(&setting.value.value());
        if (!number) {
            return wrongKind(setting.label, "a whole number");
        }
        // Long must fit int32 and Short must fit int16. For example, 40000 on a Short exceeds
        // 32767 and is refused as "40000 does not fit" followed by the label.
        const bool fits = def.type == FieldType::Long ? *number >= std::numeric_limits<std::int32_t>::min()
                && *number <= std::numeric_limits<std::int32_t>::max()
                                                      : *number >= std::numeric_limits<std::int16_t>::min()
                && *number <= std::numeric_limits<std::int16_t>::max();
        if (!fits) {
            return QStringLiteral("%1 does not fit %2").arg(*number).arg(labelOf(setting.label));
        }
        // After the range check the cast loses nothing, for Short values as well.
        record.setInteger(field, static_cast<std::int32_t>(*number));
        return {};
    }
    case FieldType::Date:
        if (const auto* date = std::get_if<Date>(&setting.value.value())) {
            record.setDate(field, *date);
            return {};
        }
        return wrongKind(setting.label, "a date");
    case FieldType::Decimal:
        // setDecimal returning false means the value does not fit; the message shows it formatted
        // as hundredths.
        if (const auto* decimal = std::get_if<Hundredths>(&setting.value.value())) {
            return record.setDecimal(field, decimal->value)
                ? QString()
                : QStringLiteral("%1 does not fit %2")
                      .arg(codec::formatHundredths(decimal->value), labelOf(setting.label));
        }
        return wrongKind(setting.label, "a decimal");
    }
    // Reached only for a field type the switch does not list.
    return wrongKind(setting.label, "nothing");
}

} // namespace

QString setFields(Record& record, std::span<const FieldSetting> settings)
{
    for (const FieldSetting& setting : settings) {
        const FileDef& def = record.def();
        QString refused;
        // Field labels are searched before memo labels, so a label naming both sets the field.
        if (const int field = def.fieldIndex(setting.label); field >= 0) {
            refused = setField(record, field, setting);
        } else if (const int memo = def.memoIndex(setting.label); memo >= 0) {
            refused = setMemo(record, memo, setting);
        } else {
            refused = QStringLiteral("%1 has no field %2").arg(labelOf(def.label), labelOf(setting.label));
        }
        // Settings applied before the refused one stay in the record.
        if (!refused.isEmpty()) {
            return refused;
        }
    }
    return {};
}

QString setFields(Record& record, FieldSettings settings)
{
    // Viewing the settings as a span lets both overloads share one loop.
    return setFields(record, std::span<const FieldSetting>(settings.begin(), settings.size()));
}

QString fillRecord(Record& record, FieldSettings settings)
{
    // Clearing first means fields not named in the settings hold cleared values, not leftovers
    // from earlier use of the record.
    record.clear();
    return setFields(record, settings);
}

RecordOutcome insertRecord(FileManager& file, FieldSettings settings)
{
    Record record(file.def());
    // A refused fill returns before the file is touched, so nothing is written.
    if (QString refused = fillRecord(record, settings); !refused.isEmpty()) {
        return {Status::Error, QStringLiteral("%1: %2").arg(file.name(), refused), {}};
    }
    // tryInsert returns the failure without reporting it; the store's error text goes into the
    // returned outcome. On an auto-numbered file whose key field is 0, tryInsert draws the number
    // into `record`.
    const Status status = file.tryInsert(record);
    if (status != Status::Ok) {
        return {
            status, QStringLiteral("%1: cannot add a record: %2").arg(file.name(), file.lastErrorText()), {}};
    }
    // The moved record carries any number the file gave it during the insert.
    return {Status::Ok, {}, std::move(record)};
}

} // namespace kv
