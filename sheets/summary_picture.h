#pragma once

// The pictures of a subject's figures (bars per content and per student, the
// grade book per stage, the weeks of LOGRADO) as page items in report units,
// so that one piece of code draws them on the screen, the preview, a printer
// and a PDF.

#include "data/access/class_summary.h"
#include "data/access/weekly_logrado.h"
#include "sheets/page_model.h"

#include <vector>

namespace kv::sheets {

// The share of LOGRADO in one week, for the class and for one student.
using WeekPoint = WeekShare;

// The weekly line of the class and, when one is highlighted, of a student.
struct SummaryWeeks {
    std::vector<WeekPoint> points;
    QString student; // the name the student's line is drawn for, empty: none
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
    // Stretches (top, bottom) in report units that a page must not cut: a
    // picture that would not read in halves.
    std::vector<std::pair<double, double>> wholeBlocks;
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
    const ClassSummary& summary, const SummaryWeeks& weeks, QPointF origin, double width);

// "ACUÑA, Ignacio: LOGRADO 3 (30 %), EN PROCESO 2 (20 %), …": a bar in words.
QString describeCounts(const QString& what, const LearningCounts& counts);

} // namespace kv::sheets
