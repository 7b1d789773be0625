#pragma once

// What each sheet reads and how: its procedure name (also its section in
// KVAPP.INI), the files it opens, the file and key it reads, the field its
// progress is estimated on, and its layout.

#include "data/access/dictionary.h"
#include "sheets/page_model.h"
#include "sheets/report_layout.h"

#include <QString>
#include <optional>
#include <vector>

namespace kv::sheets {

struct SheetDefinition {
    QString procedure;
    std::vector<DataFile Dictionary::*> files; // opened in this order
    DataFile Dictionary::*read; // the file whose records are printed
    int key; // read in this key's order, within its first component ...
    int rangeField; // ... which is this field, the subject code
    int progressField; // the student's name
    const ReportLayout& layout;
};

// Imprimir_Planilla_Informe_Progreso: KVLIBRETA by subject and student name.
const SheetDefinition& progressSheet();
// Imprimir_Planilla_Informe_Contenidos: KVSEGUIR by subject and student name.
const SheetDefinition& contentsSheet();

// The range of the read file's records that print `subject` (a KVMATERIAS
// record): those of its code.
Record sheetRange(const SheetDefinition& sheet, Dictionary& dict, const Record& subject);

// Builds every page of `subject`'s sheet at once, without a window, the
// subject's fields in the page headers. Nothing when the subject has no
// records.
std::optional<SheetDocument> buildSheet(
    const SheetDefinition& sheet, Dictionary& dict, const Record& subject);

} // namespace kv::sheets
