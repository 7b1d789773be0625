/*
 * Turns a record into the texts of its cells in one fixed order: every field in the definition's
 * order, then every memo. `headerCells` and `recordCells` walk that same order, so cell i of a row
 * lines up with label i of the header. `fieldText` picks each field's conversion from its declared
 * type.
 */
#include "data/record/record_cells.h"

namespace kv::csv {

std::vector<QString> headerCells(const FileDef& def)
{
    std::vector<QString> cells;
    for (const FieldDef& f : def.fields) {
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
    // Reached only for a type value outside the five named ones; such a field shows as an empty
    // cell.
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

} // namespace kv::csv
