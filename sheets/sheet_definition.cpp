/*
 * Describes the two record-driven sheets, each built once on first use as a function-local static,
 * and builds one subject's sheet. A range record pins the read file's key to the subject's code, a
 * RecordProcess walks the records in that key's order, and each record goes to a ReportWriter
 * whose finish yields the pages.
 */
#include "sheets/sheet_definition.h"

#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "sheets/record_process.h"
#include "sheets/report_writer.h"
#include "sheets/sheet_layouts.h"

namespace kv::sheets {

const SheetDefinition& progressSheet()
{
    static const SheetDefinition sheet {
        QStringLiteral("Imprimir_Planilla_Informe_Progreso"),
        {&Dictionary::kvlibreta, &Dictionary::kvmaterias},
        &Dictionary::kvlibreta,
        KVL::CLAVE_CODMATERIA_ALUALFA,
        KVL::COD_MATERIA,
        KVL::ALUMNO,
        progressSheetLayout(),
    };
    return sheet;
}

const SheetDefinition& contentsSheet()
{
    static const SheetDefinition sheet {
        QStringLiteral("Imprimir_Planilla_Informe_Contenidos"),
        {&Dictionary::kvmaterias, &Dictionary::kvseguir},
        &Dictionary::kvseguir,
        KVG::CLAVE_CODMATERIA_ALUALFA,
        KVG::COD_MATERIA,
        KVG::ALUMNO,
        contentsSheetLayout(),
    };
    return sheet;
}

Record sheetRange(const SheetDefinition& sheet, Dictionary& dict, const Record& subject)
{
    // An empty record of the read file with only its range field set to the subject's
    // NRO_REGISTRO, the code its key starts with.
    Record range((dict.*sheet.read).access.def());
    range.setInteger(sheet.rangeField, subject.integer(KVM::NRO_REGISTRO));
    return range;
}

std::optional<SheetDocument> buildSheet(const SheetDefinition& sheet, Dictionary& dict, const Record& subject)
{
    RecordProcess process((dict.*sheet.read).access, sheet.key, sheet.progressField);
    if (!process.open(sheetRange(sheet, dict, subject))) {
        return std::nullopt;
    }
    ReportWriter writer(sheet.layout, subject);
    // A do-while, since a successful open already holds the first record; next() reports whether
    // another follows.
    do {
        writer.take(process.record());
    } while (process.next());
    return writer.finish();
}

} // namespace kv::sheets
