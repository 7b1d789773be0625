#pragma once

// The program's windows and the places a person clicks in them, read from
// the windows' own layouts (dialog units), so that a moved control moves
// here too.

#include "catalogue/catalogue_layout.h"
#include "shell/login_layout.h"
#include "tests/journeys/desktop.h"
#include "tracking/tracking_layout.h"

namespace kv::journey {

inline WindowShape shapeOf(const char* title, DialogSize size)
{
    return {QString::fromUtf8(title), size.width, size.height};
}

inline Place placeIn(const WindowShape& window, DialogPoint point)
{
    return {&window, point.x, point.y};
}

// The login has no caption: it is found by its shape.
inline const WindowShape kLogin {QString(), login_layout::kWindow.width, login_layout::kWindow.height};
inline const WindowShape kTracking = shapeOf(tracking_layout::kTitle, tracking_layout::kWindow);
inline const WindowShape kCatalogue = shapeOf(content_list_layout::kTitle, content_list_layout::kWindow);
inline const WindowShape kContentForm = shapeOf(content_form_layout::kTitle, content_form_layout::kWindow);
inline const WindowShape kHistory = shapeOf(history_layout::kTitle, history_layout::kWindow);
// The question before an entry's marks go: found by its title.
inline const WindowShape kRewordingQuestion {QString::fromUtf8(marks_question_layout::kRewordingTitle), 1, 1};
// The toolkit's own print windows have no layout of ours; the print dialog
// speaks Spanish.
inline const WindowShape kPreview {QStringLiteral("Report Preview"), 1, 1};
inline const WindowShape kPrintDialog {QStringLiteral("Imprimir"), 1, 1};
// The first start's question, where the school's data are.
inline const WindowShape kDataQuestion {QStringLiteral("KVAPP - Datos de la escuela"), 1, 1};

namespace login {
namespace layout = login_layout;
inline const Place kDniBox = placeIn(kLogin, layout::kDniEntry.centre());
// The date box once the teacher is found (moved down): its middle and its
// right end.
inline const DialogRect kDateFound {
    layout::kDateEntry.x, layout::kDateRowFoundY, layout::kDateEntry.width, layout::kDateEntry.height};
inline const Place kDateBoxMiddle = placeIn(kLogin, kDateFound.centre());
inline const Place kDateBoxRightEnd
    = placeIn(kLogin, kDateFound.at(kDateFound.width - 3, kDateFound.height / 2));
// Both "Aceptar" buttons stand here in turn.
inline const Place kAceptar = placeIn(kLogin, layout::kAcceptDniButton.centre());
inline const Place kSalir = placeIn(kLogin, layout::kExitButton.centre());
} // namespace login

namespace tracking {
namespace layout = tracking_layout;
inline const Place kSalir = placeIn(kTracking, layout::kExitButton.centre());
inline const Place kEditar = placeIn(kTracking, layout::kEditGradesButton.centre());
inline const Place kPlanilla = placeIn(kTracking, layout::kPrintProgressButton.centre());
// The tabs, on their bar: "Informe de Progreso" first, then "Contenidos".
inline const Place kGradeBookTab {&kTracking, 30, layout::kTabBarY + 6};
inline const Place kContenidosTab {&kTracking, 108, layout::kTabBarY + 6};
// Some row of each list, below its header.
inline const Place kGradeBookList = placeIn(kTracking, layout::kGradeBook.at(296, 42));
inline const Place kStudentList = placeIn(kTracking, layout::kStudents.at(96, 42));
inline const Place kTrackingList = placeIn(kTracking, layout::kTrackingRows.at(244, 30));
// The "PPI" cell of that tracking row, the list's fourth mark column.
inline const Place kTrackingListPpi = placeIn(kTracking, layout::kTrackingRows.at(537, 30));
// The "ETAPA 2" cell of that grade-book row (the columns' widths place it).
inline const Place kGradeBookEtapa2 = placeIn(kTracking, layout::kGradeBook.at(726, 42));
inline const Place kContenidosButton = placeIn(kTracking, layout::kContentsButton.centre());
inline const Place kModificar = placeIn(kTracking, layout::kEditTrackingButton.centre());
inline const Place kObservationBox = placeIn(kTracking, layout::kObservationBox.centre());
inline const Place kGrabarObservacion = placeIn(kTracking, layout::kSaveObservationButton.centre());
} // namespace tracking

namespace catalogue {
inline const Place kList = placeIn(kCatalogue, content_list_layout::kList.at(346, 18));
inline const Place kAgregar = placeIn(kCatalogue, content_list_layout::kAddButton.centre());
inline const Place kSalir = placeIn(kCatalogue, content_list_layout::kExitButton.centre());
inline const Place kContentEntry = placeIn(kContentForm, content_form_layout::kContent.centre());
inline const Place kLearningText = placeIn(kContentForm, content_form_layout::kLearning.centre());
inline const Place kAceptar = placeIn(kContentForm, content_form_layout::kOkButton.centre());
} // namespace catalogue

} // namespace kv::journey
