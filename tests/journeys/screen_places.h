#pragma once

// The program's windows and the places a person clicks in them, in the
// dialog units of the window layouts (centres of the controls).

#include "tests/journeys/desktop.h"

namespace kv::journey {

// The login has no caption: it is found by its shape.
inline const WindowShape kLogin {QString(), 400, 106};
inline const WindowShape kTracking {QStringLiteral("MIRADEL - Nivel Divodade 2025"), 900, 440};
inline const WindowShape kCatalogue {QStringLiteral("Caption"), 700, 360};
inline const WindowShape kContentForm {QStringLiteral("Actualización Aprendizajes ..."), 440, 120};
// The toolkit's own print windows have no layout of ours.
inline const WindowShape kPreview {QStringLiteral("Report Preview"), 1, 1};
inline const WindowShape kPrintDialog {QStringLiteral("Print"), 1, 1};

namespace login {
inline const Place kDniBox {&kLogin, 234, 26};
// The date box once the teacher is found (moved to y 44): its middle and
// its right end.
inline const Place kDateBoxMiddle {&kLogin, 234, 50};
inline const Place kDateBoxRightEnd {&kLogin, 261, 50};
// Both "Aceptar" buttons stand here in turn.
inline const Place kAceptar {&kLogin, 156, 88};
inline const Place kSalir {&kLogin, 244, 88};
} // namespace login

namespace tracking {
inline const Place kSalir {&kTracking, 852, 20};
inline const Place kPlanilla {&kTracking, 676, 20};
inline const Place kContenidosTab {&kTracking, 108, 78};
inline const Place kGradeBookTab {&kTracking, 30, 78};
// Some row of each list, below its header.
inline const Place kGradeBookList {&kTracking, 300, 130};
inline const Place kStudentList {&kTracking, 100, 130};
inline const Place kTrackingList {&kTracking, 500, 150};
// The "ETAPA 2" cell of that grade-book row.
inline const Place kGradeBookEtapa2 {&kTracking, 730, 130};
inline const Place kContenidosButton {&kTracking, 296, 104};
inline const Place kModificar {&kTracking, 384, 104};
inline const Place kObservationBox {&kTracking, 396, 362};
inline const Place kGrabarObservacion {&kTracking, 302, 404};
} // namespace tracking

namespace catalogue {
inline const Place kList {&kCatalogue, 350, 62};
inline const Place kAgregar {&kCatalogue, 50, 344};
inline const Place kSalir {&kCatalogue, 650, 344};
inline const Place kContentEntry {&kContentForm, 286, 14};
inline const Place kLearningText {&kContentForm, 286, 52};
inline const Place kAceptar {&kContentForm, 290, 104};
} // namespace catalogue

} // namespace kv::journey
