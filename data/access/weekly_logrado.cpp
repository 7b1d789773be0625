/*
 * Replays the subject's tracking-row history into weekly LOGRADO shares. readWeeklyLogrado feeds
 * each entry since the school year began to a WeeklyReplay, which keeps each week's net change in
 * rows and marks, keyed by Monday. weeks() then starts from the summary's counts of today and
 * subtracts those changes going back.
 */
#include "data/access/weekly_logrado.h"

#include "data/files/kvseguir.h"
#include "data/record/record_cells.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kv {
namespace {

QDate mondayOf(QDate day)
{
    // dayOfWeek is 1 for Monday to 7 for Sunday, so a Sunday steps back six days and a Monday
    // stays put.
    return day.addDays(1 - day.dayOfWeek());
}

bool logradoIn(QStringView mark)
{
    // Only the mark is handed to learningOf; its other inputs are left empty.
    return learningOf(mark, {}, {}, {}) == Learning::Logrado;
}

const QString& logradoLabel()
{
    // The LOGRADO column's header text in the tracking file, computed once.
    static const QString label = csv::headerCells(kvseguirFile())[KVG::LOGRADO];
    return label;
}

// Whether a whole record, as an entry keeps it (an object of its values by
// label), was marked LOGRADO; only that value is looked at.
bool wholeRecordLogrado(const QString& text)
{
    const QJsonObject values = QJsonDocument::fromJson(text.toUtf8()).object();
    return logradoIn(values.value(logradoLabel()).toString());
}

const QString& trackingLabel()
{
    static const QString label
        = QString::fromLatin1(kvseguirFile().label.data(), qsizetype(kvseguirFile().label.size()));
    return label;
}

// A share between 0 and 1; `none` when there are no rows to share.
double shareOf(int part, int rows, double none)
{
    // Clamped to 0..1; e.g. 3 of 4 rows is 0.75, and no rows gives `none`.
    return rows > 0 ? std::clamp(static_cast<double>(part) / rows, 0.0, 1.0) : none;
}

} // namespace

QDate schoolYearStart(QDate day)
{
    const QDate march(day.year(), 3, 1);
    // E.g. 10 February 2025 gives 1 March 2024, while 1 March 2025 gives itself.
    return day < march ? march.addYears(-1) : march;
}

WeeklyReplay::WeeklyReplay(std::int64_t student, QDate since)
    : student_(student)
    , since_(since)
{
}

void WeeklyReplay::take(const HistoryEntry& entry)
{
    // The first ten characters of the local stamp are read as an ISO date; undated entries,
    // earlier ones and other files' entries are ignored.
    const QDate day = QDate::fromString(entry.local.left(10), Qt::ISODate);
    if (!day.isValid() || day < since_ || entry.file != trackingLabel()) {
        return;
    }
    if (!first_.isValid() || day < first_) {
        first_ = day;
    }
    int rows = 0;
    int logrado = 0;
    switch (entry.kind) {
    case HistoryEntry::Kind::Added:
        rows = 1;
        logrado = wholeRecordLogrado(entry.after) ? 1 : 0;
        break;
    case HistoryEntry::Kind::Deleted:
        rows = -1;
        logrado = wholeRecordLogrado(entry.before) ? -1 : 0;
        break;
    case HistoryEntry::Kind::Changed:
        // Only a change to the LOGRADO field moves a count: setting gives +1, clearing gives -1,
        // no change of state gives 0; the row count stays.
        if (entry.field == logradoLabel()) {
            logrado = int(logradoIn(entry.after)) - int(logradoIn(entry.before));
        }
        break;
    }
    LogradoCounts& week = changes_[mondayOf(day)];
    week.rows += rows;
    week.logrado += logrado;
    if (student_ != 0 && entry.student == student_) {
        week.studentRows += rows;
        week.studentLogrado += logrado;
    }
}

std::vector<WeekShare> WeeklyReplay::weeks(const LogradoCounts& today, QDate today_) const
{
    std::vector<WeekShare> out;
    if (!first_.isValid()) {
        return out;
    }
    // From today back: the counts at the end of a week, less what that
    // week changed, are the counts at the end of the week before.
    LogradoCounts at = today;
    // Runs from the Monday of the later of today and the first entry back to the first entry's
    // Monday; e.g. 10 rows with 4 LOGRADO today, and 2 rows with 1 mark added this week, give 0.4
    // now and 3 of 8, 0.375, the week before.
    for (QDate week = mondayOf(std::max(today_, first_)); week >= mondayOf(first_); week = week.addDays(-7)) {
        out.push_back({week, shareOf(at.logrado, at.rows, 0),
            student_ != 0 ? shareOf(at.studentLogrado, at.studentRows, -1) : -1});
        if (const auto changed = changes_.find(week); changed != changes_.end()) {
            at.rows -= changed->second.rows;
            at.logrado -= changed->second.logrado;
            at.studentRows -= changed->second.studentRows;
            at.studentLogrado -= changed->second.studentLogrado;
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

LogradoCounts logradoCounts(const ClassSummary& summary, std::int32_t student)
{
    LogradoCounts out;
    // Today's counts are the sum of every student's figures; the asked-for student's own are
    // copied apart.
    for (const StudentFigures& s : summary.students) {
        out.rows += s.counts.total();
        out.logrado += s.counts[Learning::Logrado];
        if (student != 0 && s.legajo == student) {
            out.studentRows = s.counts.total();
            out.studentLogrado = s.counts[Learning::Logrado];
        }
    }
    return out;
}

Status readWeeklyLogrado(Dictionary& dict, std::int32_t subject, std::int32_t student,
    const ClassSummary& summary, QDate today, std::vector<WeekShare>& out)
{
    out.clear();
    FileManager& kvseguir = dict.kvseguir.access;
    RecordStore* store = kvseguir.isMissing() ? nullptr : kvseguir.store();
    if (!store) { // a file not made yet has no history
        return Status::Ok;
    }
    const QDate since = schoolYearStart(today);
    HistoryFilter ofSubject;
    ofSubject.subject = subject;
    ofSubject.sinceDate = since.toString(Qt::ISODate);
    WeeklyReplay replay(student, since);
    const Status s = store->readHistory(ofSubject, [&](const HistoryEntry& e) {
        replay.take(e);
        return true;
    });
    if (s == Status::Ok) {
        // The weeks are filled only on a successful read; otherwise `out` stays empty.
        out = replay.weeks(logradoCounts(summary, student), today);
    }
    return s;
}

} // namespace kv
