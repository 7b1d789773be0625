#pragma once

// The weekly lines of a subject's summary as the tab and the sheet draw
// them, read from the history of its tracking rows.

#include "sheets/summary_picture.h"

namespace kv::sheets {

// The weeks of `subject` up to `today`, for the class and for `student`
// (0: the class alone), named as `summary` names the student. A failed read
// leaves no weeks and comes back as its status (the store tells why).
Status readSummaryWeeks(Dictionary& dict, std::int32_t subject, std::int32_t student,
    const ClassSummary& summary, QDate today, SummaryWeeks& out);

} // namespace kv::sheets
