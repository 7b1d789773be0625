#pragma once

// Where the tracking window's controls stand (dialog units of its font).
// Both tabs' controls stand at their own places and are shown per tab.

#include "format/dialog_rect.h"

namespace kv::tracking_layout {

inline constexpr char kTitle[] = "MIRADEL - Nivel Divodade 2025";
inline constexpr DialogSize kWindow {900, 440};

inline constexpr DialogRect kTeacherName {8, 4, 432, 16};
inline constexpr DialogRect kSubjectBox {8, 20, 432, 12};
// The chosen subject's course: cycle, course, division, speciality.
inline constexpr DialogRect kCycle {8, 36};
inline constexpr DialogRect kCourse {68, 36};
inline constexpr DialogRect kDivision {92, 36};
inline constexpr DialogRect kSpeciality {120, 36};
inline constexpr DialogRect kSubjectName {8, 52, 360, 12};
// The tab bar's top edge; the tabs are as wide as their titles.
inline constexpr int kTabBarY = 72;

inline constexpr DialogRect kExitButton {812, 8, 80, 24};
inline constexpr DialogRect kEditGradesButton {724, 8, 80, 24};
// The highlighted row's changes, and taking back the teacher's own last one.
inline constexpr DialogRect kHistoryButton {456, 8, 84, 24};
inline constexpr DialogRect kUndoButton {546, 8, 84, 24};

// "Informe de Progreso"
inline constexpr DialogRect kGradeBook {4, 88, 892, 348};
inline constexpr DialogRect kPrintProgressButton {636, 8, 80, 24};

// "Contenidos"
inline constexpr DialogRect kStudents {4, 88, 248, 348};
inline constexpr DialogRect kTrackingRows {256, 120, 640, 212};
inline constexpr DialogRect kObservationBox {256, 336, 280, 52};
inline constexpr DialogRect kSaveObservationButton {256, 392, 92, 24};
// Beside the button: the characters left in the box, or what became of an edit.
inline constexpr DialogRect kObservationRoom {352, 392, 184, 24};
inline constexpr DialogRect kPrintContentsButton {636, 8, 80, 24};
inline constexpr DialogRect kMarksHint {651, 100};
inline constexpr DialogRect kContentsButton {256, 92, 80, 24};
inline constexpr DialogRect kEditTrackingButton {344, 92, 80, 24};

} // namespace kv::tracking_layout

namespace kv::history_layout {

// "Historial": the changes of one row, newest first.
inline constexpr char kTitle[] = "Historial";
inline constexpr DialogSize kWindow {560, 250};
inline constexpr DialogRect kRowName {6, 4, 548, 12};
inline constexpr DialogRect kChanges {4, 20, 552, 200};
inline constexpr DialogRect kCloseButton {472, 224, 84, 22};
// Widths of the columns: when, who, field, before, after.
inline constexpr int kColumnWidths[] = {76, 152, 74, 104, 120};

} // namespace kv::history_layout
