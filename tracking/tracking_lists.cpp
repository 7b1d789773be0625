/*
 * Defines the browse-list setups (key, columns, locator and search field) for the subject list,
 * the grade book, the student list and the tracking list. It also defines the edit settings for
 * the grade book and the tracking list, whose `normalise` callbacks rewrite a row after an edit.
 * Grade marks and tracking marks are uppercased byte by byte in CP1252. In a tracking row, an "X"
 * in one mark turns the other three marks into "-". `rowWhere` and `highlightContent` fetch every
 * row of a list's model and then scan for the first row that matches.
 */
#include "tracking/tracking_lists.h"

#include "data/access/class_summary.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/record/cp1252.h"
#include "shell/theme.h"

#include <functional>

namespace kv {
namespace {

// Works on the raw bytes, so each CP1252 byte is uppercased on its own and the field is written
// back with the same byte length; for example "x" becomes "X".
void capitalise(Record& row, int field)
{
    QByteArray bytes = row.rawText(field);
    for (char& c : bytes) {
        c = static_cast<char>(cp1252::toUpper(static_cast<unsigned char>(c)));
    }
    row.setRawText(field, bytes);
}

// The order matters: index i here must match index i of the mark columns that `trackingEditing`
// looks up, which lists the same four fields in the same order.
constexpr int kMarks[] = {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI};

} // namespace

// Subject rows use the key `KVM::CLAVE_DNI_PROFESOR`; the locator searches `KVM::DNI_DOCENTE` and
// ignores case. "MATERIA" is the column flagged `namesRow`. The "DIVISION" column has no header
// text, only a spoken header.
BrowseSetup subjectListSetup()
{
    return {
        .key = KVM::CLAVE_DNI_PROFESOR,
        // clang-format off
        .columns = {
            {.source = "KVM:MATERIA", .width = 200, .indent = 2, .border = true, .underline = true,
                .header = "MATERIA", .spokenHeader = "Materia", .namesRow = true, .picture = "@s60", .background = theme::kShadedColumn},
            {.source = "KVM:CICLO", .width = 100, .indent = 2, .border = true, .underline = true,
                .header = "CICLO", .spokenHeader = "Ciclo", .picture = "@s30"},
            {.source = "KVM:CURSO", .width = 40, .align = Qt::AlignHCenter, .indent = 2, .underline = true,
                .header = "CURSO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Curso", .picture = "@n3", .background = theme::kShadedColumn},
            {.source = "KVM:DIVISION", .width = 40, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .headerAlign = Qt::AlignLeft, .spokenHeader = "División", .picture = "@s4", .background = theme::kShadedColumn},
            {.source = "KVM:ESPECIALIDAD", .width = 275, .indent = 2, .border = true, .underline = true,
                .header = "ESPECIALIDAD", .spokenHeader = "Especialidad", .picture = "@s40"},
            {.source = "KVM:DNI_DOCENTE", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "DNI_DOCENTE", .headerAlign = Qt::AlignLeft, .spokenHeader = "D.N.I. del docente", .picture = "@n-14"},
            {.source = "KVM:NRO_REGISTRO", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "NRO_REGISTRO", .headerAlign = Qt::AlignLeft,
                .spokenHeader = "Número de registro", .picture = "@n-14"},
            {.source = "KVM:COD_CURSO", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "COD_CURSO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Código de curso", .picture = "@n-14"},
            {.source = "KVM:COD_PROFESOR", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "COD_PROFESOR", .headerAlign = Qt::AlignLeft,
                .spokenHeader = "Código de docente", .picture = "@n-14"},
            {.source = "KVM:NRO_ORDEN", .width = 28, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "NRO_ORDEN", .headerAlign = Qt::AlignLeft, .spokenHeader = "Número de orden", .picture = "@n-7"},
            {.source = "KVM:PROMEDIAEN", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "PROMEDIAEN", .headerAlign = Qt::AlignLeft, .spokenHeader = "Promedia en", .picture = "@n-14"},
        },
        // clang-format on
        .locatorField = KVM::DNI_DOCENTE,
        .locatorIgnoresCase = true,
    };
}

// Grade-book rows use the key `KVL::CLAVE_CODMATERIA_ALUALFA`. Both the locator and the search use
// `KVL::ALUMNO`, and the locator is case-sensitive. The three mark columns are "ETAPA 1", "ETAPA
// 2" and "ANUAL", which `gradeBookEditing` makes editable. The last two columns use
// `kConcealedColumn` for text and background, both plain and selected, so they stay unreadable on
// screen even when highlighted.
BrowseSetup gradeBookSetup()
{
    // The last two columns are there to be read, not seen: grey on grey.
    return {
        .key = KVL::CLAVE_CODMATERIA_ALUALFA,
        // clang-format off
        .columns = {
            {.source = "KVL:NRO_LEGAJO", .width = 85, .align = Qt::AlignHCenter, .border = true,
                .underline = true, .header = "Nº Legajo", .headerAlign = Qt::AlignLeft, .spokenHeader = "Número de legajo", .picture = "@n_10"},
            {.source = "KVL:ALUMNO", .width = 491, .indent = 2, .border = true, .underline = true,
                .header = "ALUMNO", .spokenHeader = "Alumno", .namesRow = true, .picture = "@s80", .background = theme::kLightColumn},
            {.source = "KVL:FINAL1", .width = 100, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .header = "ETAPA 1", .picture = "@s3", .background = theme::kPlainColumn},
            {.source = "KVL:FINAL2", .width = 100, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .header = "ETAPA 2", .picture = "@s3", .background = theme::kPlainColumn},
            {.source = "KVL:FINALANUAL", .width = 100, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .header = "ANUAL", .picture = "@s3", .background = theme::kPlainColumn},
            {.source = "KVL:ETAPA28", .width = 70, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .header = "Justif.", .spokenHeader = "Faltas justificadas", .picture = "@n6.2B", .background = theme::kPlainColumn},
            {.source = "KVL:ETAPA29", .width = 70, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .header = "Injustif", .spokenHeader = "Faltas injustificadas", .picture = "@n6.2B", .background = theme::kPlainColumn},
            {.source = "KVL:ETAPA30", .width = 70, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .header = "F. Total", .spokenHeader = "Faltas en total", .picture = "@n6.2B", .background = theme::kPlainColumn},
            {.source = "KVL:NRO_REGISTRO", .width = 30, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "NRO_REGISTRO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Número de registro", .picture = "@n-14",
                .text = theme::kConcealedColumn, .background = theme::kConcealedColumn, .selectedText = theme::kConcealedColumn,
                .selectedBackground = theme::kConcealedColumn},
            {.source = "KVL:COD_MATERIA", .width = 56, .align = Qt::AlignHCenter, .indent = 2, .border = true,
                .underline = true, .header = "COD_MATERIA", .headerAlign = Qt::AlignLeft, .spokenHeader = "Código de materia", .picture = "@n3",
                .text = theme::kConcealedColumn, .background = theme::kConcealedColumn, .selectedText = theme::kConcealedColumn,
                .selectedBackground = theme::kConcealedColumn},
        },
        // clang-format on
        .locatorField = KVL::ALUMNO,
        .locatorIgnoresCase = false,
        .searchField = KVL::ALUMNO,
    };
}

// Student rows use the key `KVA::CLAVE_TIPO_CURSO_DIVISION`. The locator and the search both use
// `KVA::APELLIDO_NOMBRE`, and the locator ignores case. This is the only setup here with a column
// flagged `namesRow` that is also the search field for a case-insensitive locator.
BrowseSetup studentListSetup()
{
    return {
        .key = KVA::CLAVE_TIPO_CURSO_DIVISION,
        // clang-format off
        .columns = {
            {.source = "KVA:APELLIDO_NOMBRE", .width = 184, .indent = 2, .border = true, .underline = true,
                .header = "APELLIDO_NOMBRE", .spokenHeader = "Apellido y nombre", .namesRow = true, .picture = "@s50", .background = theme::kShadedColumn},
            {.source = "KVA:LEGAJO", .width = 50, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "LEGAJO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Legajo", .picture = "@n_10"},
            {.source = "KVA:DNI", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "DNI", .headerAlign = Qt::AlignLeft, .spokenHeader = "D.N.I.", .picture = "@n-14"},
            {.source = "KVA:SEXO", .width = 80, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "SEXO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Sexo", .picture = "@s20"},
            {.source = "KVA:COD_CURSO", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "COD_CURSO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Código de curso", .picture = "@n-14"},
        },
        // clang-format on
        .locatorField = KVA::APELLIDO_NOMBRE,
        .locatorIgnoresCase = true,
        .searchField = KVA::APELLIDO_NOMBRE,
    };
}

// Tracking rows use the key `KVG::CLAVE_LEGAJO_MATERIA_ORDEN`, and the locator is
// `KVG::NRO_ORDEN`. The three long-text columns set `wholeTextTip`. `rowFields` names ten fields:
// it includes `KVG:NRO_REGISTRO`, which is not a column, and leaves out `APRENDIZAJE_TRABAJO` and
// `OBSPPI`, the two fields read elsewhere as memos.
BrowseSetup trackingListSetup()
{
    return {
        .key = KVG::CLAVE_LEGAJO_MATERIA_ORDEN,
        // clang-format off
        .columns = {
            {.source = "KVG:CONTENIDO_PRIORIZADO", .width = 167, .indent = 2, .border = true,
                .underline = true, .header = "CONTENIDO PRIORIZADO", .spokenHeader = "Contenido priorizado", .namesRow = true, .picture = "@s255", .wholeTextTip = true},
            {.source = "KVG:APRENDIZAJE_TRABAJO", .width = 220, .indent = 2, .border = true,
                .underline = true, .header = "APRENDIZAJE", .spokenHeader = "Aprendizaje", .picture = "@s255", .wholeTextTip = true},
            {.source = "KVG:LOGRADO", .width = 43, .align = Qt::AlignHCenter, .border = true,
                .underline = true, .header = "LOGRADO", .picture = "@s1"},
            {.source = "KVG:PENDIENTE", .width = 43, .align = Qt::AlignHCenter, .border = true,
                .underline = true, .header = "PENDIENTE", .picture = "@s1"},
            {.source = "KVG:ENPROCESO", .width = 43, .align = Qt::AlignHCenter, .border = true,
                .underline = true, .header = "EN PROCESO", .picture = "@s1"},
            {.source = "KVG:PPI", .width = 43, .align = Qt::AlignHCenter, .border = true, .underline = true,
                .header = "PPI", .picture = "@s1"},
            {.source = "KVG:OBSPPI", .width = 62, .indent = 2, .border = true, .underline = true,
                .header = "OBSPPI", .spokenHeader = "Observación PPI", .picture = "@s255", .wholeTextTip = true},
            {.source = "KVG:NRO_ORDEN", .width = 28, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "NRO_ORDEN", .headerAlign = Qt::AlignLeft, .spokenHeader = "Número de orden", .picture = "@n-7"},
            {.source = "KVG:ALUMNO", .width = 240, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "ALUMNO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Alumno", .picture = "@s60"},
            {.source = "KVG:NRO_LEGAJO", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "NRO_LEGAJO", .headerAlign = Qt::AlignLeft, .spokenHeader = "Número de legajo", .picture = "@n-14"},
            {.source = "KVG:COD_MATERIA", .width = 56, .align = Qt::AlignRight, .indent = 2, .border = true,
                .underline = true, .header = "COD_MATERIA", .headerAlign = Qt::AlignLeft, .spokenHeader = "Código de materia", .picture = "@n-14"},
        },
        // clang-format on
        .rowFields = {"KVG:CONTENIDO_PRIORIZADO", "KVG:LOGRADO", "KVG:PENDIENTE", "KVG:ENPROCESO", "KVG:PPI",
            "KVG:NRO_ORDEN", "KVG:ALUMNO", "KVG:NRO_LEGAJO", "KVG:COD_MATERIA", "KVG:NRO_REGISTRO"},
        .locatorField = KVG::NRO_ORDEN,
        .locatorIgnoresCase = false,
    };
}

// Uppercases all three final marks whichever one was edited, so a stored "ap" reads back as "AP".
void capitaliseGradeMarks(Record& row)
{
    for (int f : {KVL::FINAL1, KVL::FINAL2, KVL::FINALANUAL}) {
        capitalise(row, f);
    }
}

// `ownedField` is the mark field that was just edited. All four marks are uppercased first. Only
// when the edited field then reads exactly "X" are the other three set to "-". For example, typing
// "x" under PENDIENTE yields "X" there and "-" in LOGRADO, ENPROCESO and PPI. An empty field or
// any other value leaves the other marks as they are, apart from uppercasing.
void applyTrackingMarks(Record& row, int ownedField)
{
    for (int f : kMarks) {
        capitalise(row, f);
    }
    // The test comes after uppercasing, so a lowercase "x" typed by the teacher also counts.
    if (row.text(ownedField) != QLatin1String("X")) {
        return;
    }
    for (int f : kMarks) {
        if (f != ownedField) {
            row.setRawText(f, QByteArray("-"));
        }
    }
}

// Only the three final-mark columns can be edited; `tabContinues` is false. The normaliser ignores
// the column index and uppercases all three marks on every edit.
EditSettings gradeBookEditing()
{
    EditSettings s;
    s.editableColumns = columnsOf(gradeBookSetup(), {"KVL:FINAL1", "KVL:FINAL2", "KVL:FINALANUAL"});
    s.tabContinues = false;
    s.normalise = [](Record& row, int) { capitaliseGradeMarks(row); };
    return s;
}

// The four marks and the observation can be edited, and `tabContinues` is true. The column indices
// come from `trackingListSetup`, so they follow that setup's column order.
EditSettings trackingEditing()
{
    EditSettings s;
    const BrowseSetup list = trackingListSetup();
    s.editableColumns
        = columnsOf(list, {"KVG:LOGRADO", "KVG:PENDIENTE", "KVG:ENPROCESO", "KVG:PPI", "KVG:OBSPPI"});
    s.tabContinues = true;
    // The four marks, in the order of kMarks; the observation has no rule of its own.
    s.normalise = [marks = columnsOf(list, {"KVG:LOGRADO", "KVG:PENDIENTE", "KVG:ENPROCESO", "KVG:PPI"})](
                      Record& row, int column) {
        // `marks` holds the list's column indices in `kMarks` order, so position i links a column
        // to its field. An edit of the OBSPPI column matches no entry and changes nothing.
        for (size_t i = 0; i < marks.size(); ++i) {
            if (marks[i] == column) {
                applyTrackingMarks(row, kMarks[i]);
            }
        }
    };
    return s;
}

} // namespace kv

namespace kv {

namespace {

// The first row of `rows` that `matches`, every row read; -1 when none does.
int firstRowWhere(BrowseList& rows, const std::function<bool(const Record&)>& matches)
{
    // `fetchAll` runs before the scan so rows not yet loaded into the model are also checked. On a
    // long list this reads every row, even when the match is near the top.
    BrowseModel& model = rows.model();
    model.fetchAll();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (matches(model.record(row))) {
            return row;
        }
    }
    return -1;
}

} // namespace

// Compares the field's integer value, returns the first matching row, or -1 when no row matches or
// the list is empty.
int rowWhere(BrowseList& rows, int field, std::int64_t value)
{
    return firstRowWhere(rows, [&](const Record& r) { return r.integer(field) == value; });
}

// Both sides go through `matchable`, so the content is compared with the text field
// `CONTENIDO_PRIORIZADO` and the learning with the memo `APRENDIZAJE_TRABAJO`, each in the same
// matchable form. Both must match. The current row moves only when a match is found; on false the
// highlight is left where it was.
bool highlightContent(BrowseList& rows, const QString& content, const QString& learning)
{
    const QString wantedContent = matchable(content);
    const QString wantedLearning = matchable(learning);
    const int row = firstRowWhere(rows, [&](const Record& r) {
        return matchable(r.text(KVG::CONTENIDO_PRIORIZADO)) == wantedContent
            && matchable(r.memo(KVG::APRENDIZAJE_TRABAJO)) == wantedLearning;
    });
    if (row < 0) {
        return false;
    }
    rows.setCurrentRow(row);
    return true;
}

} // namespace kv
