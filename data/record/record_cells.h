#pragma once

// A record as the texts of its cells, as a CSV row and a message show it:
// the labels of the fields then the memos, texts without their padding,
// dates as YYYY-MM-DD (empty for no date), decimals with a point and two
// decimals, whole numbers plain.

#include "data/record/record.h"

#include <QString>
#include <vector>

namespace kv::csv {

std::vector<QString> headerCells(const FileDef& def);
QString fieldText(const Record& record, int field);
std::vector<QString> recordCells(const Record& record);

} // namespace kv::csv
