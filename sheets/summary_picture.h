#pragma once

// The pictures of a subject's figures (bars per content and per student, the
// grade book per stage, the weeks of LOGRADO) as page items in report units,
// so that one piece of code draws them on the screen, the preview, a printer
// and a PDF.

#include "data/access/class_summary.h"
#include "sheets/page_model.h"

#include <QDate>
#include <vector>

namespace kv::sheets {

// The share of LOGRADO in one week, for the class and for one student.
struct WeekPoint {
    QDate week; // its Monday
    double classShare = 0;
    double studentShare = -1; // negative: no highlighted student
};

// Where the weekly points come from: the history of the marks. Until a
// history is kept, none.
class WeeklyLogrado {
public:
    virtual ~WeeklyLogrado() = default;
    virtual std::vector<WeekPoint> weeks(std::int32_t subject, std::int32_t student) const = 0;
};

// What a bar stands for, where it is drawn.
struct SummaryBar {
    enum class Kind { Content, Student };
    Kind kind;
    int index; // in ClassSummary::contents or in the students as shown
    QRectF rect; // report units
};

struct SummaryPicture {
    Page page;
    double height = 0; // report units used
    std::vector<SummaryBar> bars;
    std::vector<StudentFigures> students; // in the order shown: attention first
};

// The fill of each state, apart in colour, in grey and for colour-blind eyes.
struct LearningLook {
    QColor fill;
    Qt::BrushStyle hatch;
    const char* name;
};
const LearningLook& lookOf(Learning learning);

// Lays the pictures out from the top-left corner `origin`, `width` wide.
SummaryPicture layOutSummary(
    const ClassSummary& summary, const std::vector<WeekPoint>& weeks, QPointF origin, double width);

// "ACUÑA, Ignacio: LOGRADO 3 (30 %), EN PROCESO 2 (20 %), …": a bar in words.
QString describeCounts(const QString& what, const LearningCounts& counts);

} // namespace kv::sheets
