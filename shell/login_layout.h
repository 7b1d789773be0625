#pragma once

// Where the login window's controls stand (dialog units of its font).

#include "format/dialog_rect.h"

namespace kv::login_layout {

inline constexpr DialogSize kWindow {400, 106};

inline constexpr DialogRect kDniPrompt {124, 20, -1, 12};
inline constexpr DialogRect kDniEntry {204, 20, 60, 12};
inline constexpr DialogRect kPasswordPrompt {124, 36, -1, 12};
inline constexpr DialogRect kDateEntry {204, 36, 60, 12};
inline constexpr DialogRect kBirthDateHint {272, 38};
// Once the teacher is found, the date row moves down to this height and the
// date's "Aceptar" takes the place of the D.N.I.'s.
inline constexpr int kDateRowFoundY = 44;

inline constexpr DialogRect kAcceptDniButton {116, 76, 80, 24};
inline constexpr DialogRect kAcceptDateButton {28, 76, 80, 24};
inline constexpr DialogRect kExitButton {204, 76, 80, 24};
// Only when KVAPP took the data's place from the user's configuration.
inline constexpr DialogRect kChooseDataButton {292, 76, 80, 24};

// The teacher's name, centred across the window: high when found, low for
// the "not found" text.
inline constexpr int kTeacherTextX = 4;
inline constexpr int kTeacherTextWidth = 392;
inline constexpr int kTeacherFoundY = 16;
inline constexpr int kTeacherNotFoundY = 56;
inline constexpr int kSeparatorY = 72;

} // namespace kv::login_layout
