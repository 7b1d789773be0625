/*
 * Compares the record as read with the record as stored, cell by cell, using the CSV cell texts.
 * It lists each differing cell with its label, its stored value and its read value. The loop
 * indexes both lists by the stored record's size, so both records must share one definition.
 */
#include "data/record/record_change.h"

#include "data/record/record_cells.h"

#include <QStringList>

namespace kv {
namespace {

// Enough of a value to recognise it in a message.
constexpr qsizetype kShownLength = 40;

QString quotedShort(const QString& value)
{
    // A 45-character value shows as its first 40 characters plus an ellipsis, all in quotes; 40 or
    // fewer show whole.
    return u'"' + (value.size() > kShownLength ? value.left(kShownLength) + u'…' : value) + u'"';
}

QString labelOf(std::string_view label)
{
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

} // namespace

QString storedMeanwhile(const Record& asRead, const Record& stored)
{
    const FileDef& def = stored.def();
    const std::vector<QString> now = csv::recordCells(stored);
    const std::vector<QString> before = csv::recordCells(asRead);
    QStringList changes;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] == before[i]) {
            continue;
        }
        // Cells past the fields are memos: with 10 fields, cell 12 is memo 2.
        const std::string_view label
            = i < def.fields.size() ? def.fields[i].label : def.memos[i - def.fields.size()].label;
        changes << QStringLiteral("%1 %2 (was %3)")
                       .arg(labelOf(label), quotedShort(now[i]), quotedShort(before[i]));
    }
    return changes.join(QStringLiteral(", "));
}

} // namespace kv
