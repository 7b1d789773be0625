#pragma once

// The third sheet, "Resumen del curso": the pictures of a subject's figures
// on A4 landscape pages, with the subject, the teacher, the page number and
// the day it was printed on each page.

#include "sheets/summary_picture.h"

#include <QDate>

namespace kv::sheets {

SheetDocument buildSummarySheet(const ClassSummary& summary, const QString& subject, const QString& teacher,
    const SummaryWeeks& weeks = {}, QDate made = QDate::currentDate());

} // namespace kv::sheets
