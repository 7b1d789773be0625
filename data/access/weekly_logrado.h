#pragma once

// The share of LOGRADO week by week since the school year began, for the
// class and for one student, from the history of the tracking rows. The
// counts of today come from the grouped read of the summary; the subject's
// entries are read once and walked back from today, each undoing its change
// in the counts: a row added or deleted, a LOGRADO mark set or cleared. Rows
// that were there before the history was kept count as they stand.

#include "data/access/class_summary.h"
#include "data/store/history.h"

#include <QDate>
#include <map>
#include <vector>

namespace kv {

// The share of LOGRADO among the subject's rows at the end of one week.
struct WeekShare {
    QDate week; // its Monday
    double classShare = 0;
    double studentShare = -1; // negative: no student asked for, or none of their rows yet
    bool operator==(const WeekShare&) const = default;
};

// The rows and their LOGRADO marks of the class and of one student.
struct LogradoCounts {
    int rows = 0;
    int logrado = 0;
    int studentRows = 0;
    int studentLogrado = 0;
    bool operator==(const LogradoCounts&) const = default;
};

// The school year of the southern hemisphere: from 1 March to the end of
// February. The first day of the year that `day` falls in.
QDate schoolYearStart(QDate day);

// Walks a subject's entries (oldest first) into weeks.
class WeeklyReplay {
public:
    WeeklyReplay(std::int64_t student, QDate since);

    // Takes one entry of the subject's tracking rows; others are passed over.
    void take(const HistoryEntry& entry);
    // The weeks from the first entry's to `today`'s, given the counts of
    // today; none without an entry.
    std::vector<WeekShare> weeks(const LogradoCounts& today, QDate today_) const;

private:
    std::int64_t student_;
    QDate since_;
    QDate first_;
    std::map<QDate, LogradoCounts> changes_; // what each week's entries added, by Monday
};

// Today's counts from the subject's figures.
LogradoCounts logradoCounts(const ClassSummary& summary, std::int32_t student);

// The weeks of `subject` since the school year of `today` began, for the
// class and for `student` (0: none). A failed read comes back as its
// status; the file's store tells why.
Status readWeeklyLogrado(Dictionary& dict, std::int32_t subject, std::int32_t student,
    const ClassSummary& summary, QDate today, std::vector<WeekShare>& out);

} // namespace kv
