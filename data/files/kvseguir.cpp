/*
 * Assembles the fixed definition of KVSEGUIR: seventeen fields with their types and widths, two
 * memos, and thirteen keys whose components name fields by their KVG enumerators. Compile-time
 * checks tie the field and key lists to the header's enumerations. kvseguirFile hands out one
 * shared FileDef made from these arrays.
 */
#include "data/files/kvseguir.h"

#include <iterator>

namespace kv {
namespace {

using namespace KVG;

constexpr auto fields = layOut({
    {"KVG:NRO_REGISTRO", FieldType::Long, 4},
    {"KVG:NRO_LEGAJO", FieldType::Long, 4},
    {"KVG:COD_MATERIA", FieldType::Long, 4},
    {"KVG:NRO_ORDEN", FieldType::Short, 2},
    {"KVG:ALUMNO", FieldType::Text, 60},
    {"KVG:MATERIAS", FieldType::Text, 60},
    {"KVG:CONTENIDO_PRIORIZADO", FieldType::Text, 255},
    {"KVG:LOGRADO", FieldType::Text, 10},
    {"KVG:PENDIENTE", FieldType::Text, 10},
    {"KVG:ENPROCESO", FieldType::Text, 10},
    {"KVG:PPI", FieldType::Text, 10},
    {"KVG:VALORACION_FINAL", FieldType::Text, 10},
    {"KVG:COD_CURSO", FieldType::Long, 4},
    {"KVG:INGRESO", FieldType::Text, 10},
    {"KVG:OPERADOR", FieldType::Text, 20},
    {"KVG:DOCENTE", FieldType::Text, 60},
    {"KVG:COD_DOCENTE", FieldType::Long, 4},
});
// Only the count is checked, not the order: each entry must sit at the position of its KVG::Field
// enumerator, since that number is how the field is found.
static_assert(std::size(fields) == COD_DOCENTE + 1);
// The widths listed above add up to it: 4+4+4+2+60+60+255, then five texts of 10, then
// 4+10+20+60+4, giving 537.
constexpr int kRecordLength = 537;
static_assert(layoutLength(fields) == kRecordLength);

// In KVG::Memo order; the size is the largest number of encoded bytes setMemo accepts.
constexpr MemoDef memos[] = {
    {"KVG:OBSPPI", 1000},
    {"KVG:APRENDIZAJE_TRABAJO", 1000},
};

// Components sort in array order, the first being the most significant, since keyPrefix appends
// them one after another.
constexpr KeyComponent k_primaria[] = {{NRO_REGISTRO}};
constexpr KeyComponent k_legajo_orden_materia[] = {{NRO_LEGAJO}, {NRO_ORDEN}, {COD_MATERIA}};
constexpr KeyComponent k_cod_materia[] = {{COD_MATERIA}};
constexpr KeyComponent k_alfa_materias[] = {{MATERIAS}, {COD_MATERIA}};
constexpr KeyComponent k_materia_registro_legajo[] = {{COD_MATERIA}, {NRO_REGISTRO}, {NRO_LEGAJO}};
constexpr KeyComponent k_materia_legajo[] = {{COD_MATERIA}, {NRO_LEGAJO}};
constexpr KeyComponent k_codmateria_alualfa[] = {{COD_MATERIA}, {ALUMNO}};
constexpr KeyComponent k_promediaen_legajo[] = {{NRO_LEGAJO}};
constexpr KeyComponent k_legajo_estado_orden_cmateria[] = {{NRO_LEGAJO}, {NRO_ORDEN}, {COD_MATERIA}};
constexpr KeyComponent k_alfamageria_legajo[] = {{MATERIAS}, {NRO_LEGAJO}};
constexpr KeyComponent k_legajo_cod_materia[] = {{NRO_LEGAJO}, {COD_MATERIA}};
constexpr KeyComponent k_legajo_materia_orden[] = {{NRO_LEGAJO}, {COD_MATERIA}, {NRO_ORDEN}};
// The texts as digests: the synchronisation steps from one catalogue entry's
// rows to the next without reading the rows in between.
constexpr KeyComponent k_materia_contenido_aprendizaje[] = {{COD_MATERIA},
    {.field = CONTENIDO_PRIORIZADO, .digest = true}, {.field = APRENDIZAJE_TRABAJO, .memo = true}};

// In KVG::Key order; a caseInsensitive key folds its text components to capitals, so letters that
// differ only in case fall together.
constexpr KeyDef keys[] = {
    // Numbered on insert: highest existing NRO_REGISTRO plus one.
    {.label = "KVG:CLAVE_PRIMARIA",
        .components = k_primaria,
        .unique = true,
        .primary = true,
        .autoNumber = true},
    {.label = "KVG:CLAVE_LEGAJO_ORDEN_MATERIA", .components = k_legajo_orden_materia},
    {.label = "KVG:CLAVE_COD_MATERIA", .components = k_cod_materia},
    {.label = "KVG:CLAVE_ALFA_MATERIAS", .components = k_alfa_materias},
    {.label = "KVG:CLAVE_MATERIA_REGISTRO_LEGAJO", .components = k_materia_registro_legajo},
    {.label = "KVG:CLAVE_MATERIA_LEGAJO", .components = k_materia_legajo, .caseInsensitive = true},
    {.label = "KVG:CLAVE_CODMATERIA_ALUALFA", .components = k_codmateria_alualfa},
    {.label = "KVG:CLAVE_PROMEDIAEN_LEGAJO", .components = k_promediaen_legajo, .caseInsensitive = true},
    {.label = "KVG:CLAVE_LEGAJO_ESTADO_ORDEN_CMATERIA",
        .components = k_legajo_estado_orden_cmateria,
        .caseInsensitive = true},
    {.label = "KVG:CLAVE_ALFAMAGERIA_LEGAJO", .components = k_alfamageria_legajo, .caseInsensitive = true},
    {.label = "KVG:CLAVE_LEGAJO_COD_MATERIA", .components = k_legajo_cod_materia, .caseInsensitive = true},
    {.label = "KVG:CLAVE_LEGAJO_MATERIA_ORDEN", .components = k_legajo_materia_orden},
    // Every row, whatever it holds: a row left out would never be found orphaned.
    {.label = "KVG:CLAVE_MATERIA_CONTENIDO_APRENDIZAJE",
        .components = k_materia_contenido_aprendizaje,
        .optional = false},
};
static_assert(std::size(keys) == CLAVE_MATERIA_CONTENIDO_APRENDIZAJE + 1);

} // namespace

// The function-local static is built on the first call, once even with concurrent callers, and
// every later call returns the same object.
const FileDef& kvseguirFile()
{
    static const FileDef def {"KVSEGUIR", "KVSEGUIR.TPS", "KVG", kRecordLength, fields, memos, keys};
    return def;
}

} // namespace kv
