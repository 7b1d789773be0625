#include "sheets/summary_weeks.h"

#include <algorithm>

namespace kv::sheets {

Status readSummaryWeeks(Dictionary& dict, std::int32_t subject, std::int32_t student,
    const ClassSummary& summary, QDate today, SummaryWeeks& out)
{
    out = {};
    const auto named = std::find_if(summary.students.begin(), summary.students.end(),
        [&](const StudentFigures& s) { return s.legajo == student; });
    if (named == summary.students.end()) {
        student = 0; // no rows and no marks of theirs in this subject: the class alone
    } else {
        out.student = named->name;
    }
    const Status s = readWeeklyLogrado(dict, subject, student, summary, today, out.points);
    if (s != Status::Ok) {
        out = {};
    }
    return s;
}

} // namespace kv::sheets
