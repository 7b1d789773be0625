#pragma once

// Where the catalogue's windows place their controls (dialog units of each
// window's font): the list of contents and the form of one content.

#include "format/dialog_rect.h"

namespace kv::content_list_layout {

inline constexpr char kTitle[] = "Caption";
inline constexpr DialogSize kWindow {700, 360};

inline constexpr DialogRect kSubjectName {4, 4, 448, 16};
// The subject's course: cycle, course, division.
inline constexpr DialogRect kCycle {4, 24};
inline constexpr DialogRect kCourse {84, 24};
inline constexpr DialogRect kDivision {108, 24};
inline constexpr DialogRect kList {4, 44, 692, 284};
// The commands stand in a row under the list.
inline constexpr DialogRect kAddButton {4, 332, 92, 24};
inline constexpr DialogRect kChangeButton {104, 332, 92, 24};
inline constexpr DialogRect kDeleteButton {204, 332, 92, 24};
// Takes back the teacher's last change of the catalogue in this session.
inline constexpr DialogRect kUndoButton {304, 332, 92, 24};
inline constexpr DialogRect kExitButton {604, 332, 92, 24};

} // namespace kv::content_list_layout

namespace kv::content_form_layout {

inline constexpr char kTitle[] = "Actualización Aprendizajes ...";
inline constexpr DialogSize kWindow {440, 120};

inline constexpr DialogRect kContentPrompt {8, 8};
inline constexpr DialogRect kContent {136, 8, 300, 12};
inline constexpr DialogRect kLearningPrompt {8, 24};
inline constexpr DialogRect kLearning {136, 24, 300, 56};
inline constexpr int kSeparatorY = 88;
inline constexpr DialogRect kOkButton {244, 92, 92, 24};
inline constexpr DialogRect kCancelButton {344, 92, 92, 24};

} // namespace kv::content_form_layout

namespace kv::marks_question_layout {

// The questions asked before an entry's marks go (marks_question.h): their
// titles, by which the journeys find them too.
inline constexpr char kRewordingTitle[] = "Cambio de contenido";
inline constexpr char kDeletingTitle[] = "Borrar contenido";

} // namespace kv::marks_question_layout
