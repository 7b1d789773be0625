/*
 * Describes the KVLIBRETA record as 131 fixed fields, no memo and twelve keys. The field entries
 * must stay in the order of the header's Field enum, because key components name fields by their
 * enum value. The static_asserts check only the field count, the key count and the packed length,
 * so a reordering that keeps all three goes unnoticed. Most keys lead with COD_MATERIA or
 * NRO_LEGAJO and add further fields after it. kvlibretaFile builds the definition once and returns
 * the same object on every call.
 */
#include "data/files/kvlibreta.h"

#include <iterator>

namespace kv {
namespace {

using namespace KVL;

// Entries are packed in order, and layoutLength adds up their widths, so changing any width means
// changing kRecordLength as well.
constexpr auto fields = layOut({
    {"KVL:NRO_REGISTRO", FieldType::Long, 4},
    {"KVL:NRO_LEGAJO", FieldType::Long, 4},
    {"KVL:NRO_ORDEN", FieldType::Short, 2},
    {"KVL:SEXO", FieldType::Text, 10},
    {"KVL:ALUMNO", FieldType::Text, 30},
    {"KVL:COD_MATERIA", FieldType::Long, 4},
    {"KVL:MATERIAS", FieldType::Text, 60},
    {"KVL:CAMPO", FieldType::Text, 6},
    {"KVL:ETAPA1", FieldType::Decimal, 4},
    {"KVL:ETAPA2", FieldType::Decimal, 4},
    {"KVL:ETAPA3", FieldType::Decimal, 4},
    {"KVL:ETAPA4", FieldType::Decimal, 4},
    {"KVL:ETAPA5", FieldType::Decimal, 4},
    {"KVL:ETAPA6", FieldType::Decimal, 4},
    {"KVL:ETAPA7", FieldType::Decimal, 4},
    {"KVL:ETAPA8", FieldType::Decimal, 4},
    {"KVL:ETAPA9", FieldType::Decimal, 4},
    {"KVL:ETAPA10", FieldType::Decimal, 4},
    {"KVL:ETAPA11", FieldType::Decimal, 4},
    {"KVL:ETAPA12", FieldType::Decimal, 4},
    {"KVL:ETAPA13", FieldType::Decimal, 4},
    {"KVL:ETAPA14", FieldType::Decimal, 4},
    {"KVL:ETAPA15", FieldType::Decimal, 4},
    {"KVL:ETAPA16", FieldType::Decimal, 4},
    {"KVL:ETAPA17", FieldType::Decimal, 4},
    {"KVL:ETAPA18", FieldType::Decimal, 4},
    {"KVL:ETAPA19", FieldType::Decimal, 4},
    {"KVL:ETAPA20", FieldType::Decimal, 4},
    {"KVL:ETAPA21", FieldType::Decimal, 4},
    {"KVL:ETAPA22", FieldType::Decimal, 4},
    {"KVL:ETAPA23", FieldType::Decimal, 4},
    {"KVL:ETAPA24", FieldType::Decimal, 4},
    {"KVL:ETAPA25", FieldType::Decimal, 4},
    {"KVL:ETAPA26", FieldType::Decimal, 4},
    {"KVL:ETAPA27", FieldType::Decimal, 4},
    {"KVL:ETAPA28", FieldType::Decimal, 4},
    {"KVL:ETAPA29", FieldType::Decimal, 4},
    {"KVL:ETAPA30", FieldType::Decimal, 4},
    {"KVL:PRONOSTICO1", FieldType::Decimal, 3},
    {"KVL:PRONOSTICO2", FieldType::Decimal, 4},
    {"KVL:PRONOSTICO3", FieldType::Decimal, 3},
    {"KVL:FINALETAPAI", FieldType::Decimal, 4},
    {"KVL:FINALETAPAII", FieldType::Decimal, 4},
    {"KVL:FINALETAPAIII", FieldType::Decimal, 4},
    {"KVL:EVALUACION_ANUAL", FieldType::Decimal, 4},
    {"KVL:DICIEMBRE", FieldType::Decimal, 4},
    {"KVL:MARZO", FieldType::Decimal, 4},
    {"KVL:FINAL", FieldType::Decimal, 4},
    {"KVL:CUALIFICA1", FieldType::Text, 3},
    {"KVL:CUALIFICA2", FieldType::Text, 3},
    {"KVL:CUALIFICA3", FieldType::Text, 3},
    {"KVL:CUALIFICA4", FieldType::Text, 3},
    {"KVL:CUALIFICA5", FieldType::Text, 3},
    {"KVL:CUALIFICA6", FieldType::Text, 3},
    {"KVL:CUALIFICA7", FieldType::Text, 3},
    {"KVL:CUALIFICA8", FieldType::Text, 3},
    {"KVL:CUALIFICA9", FieldType::Text, 3},
    {"KVL:CUALIFICA10", FieldType::Text, 3},
    {"KVL:CUALIFICA11", FieldType::Text, 3},
    {"KVL:CUALIFICA12", FieldType::Text, 3},
    {"KVL:CUALIFICA13", FieldType::Text, 3},
    {"KVL:CUALIFICA14", FieldType::Text, 3},
    {"KVL:CUALIFICA15", FieldType::Text, 3},
    {"KVL:CUALIFICA16", FieldType::Text, 3},
    {"KVL:CUALIFICA17", FieldType::Text, 3},
    {"KVL:CUALIFICA18", FieldType::Text, 3},
    {"KVL:CUALIFICA19", FieldType::Text, 3},
    {"KVL:CUALIFICA20", FieldType::Text, 3},
    {"KVL:FINAL1", FieldType::Text, 3},
    {"KVL:FINAL2", FieldType::Text, 3},
    {"KVL:FINAL3", FieldType::Text, 3},
    {"KVL:FINALANUAL", FieldType::Text, 3},
    {"KVL:EXTRA1", FieldType::Decimal, 4},
    {"KVL:EXTRA2", FieldType::Decimal, 4},
    {"KVL:EXTRA3", FieldType::Decimal, 4},
    {"KVL:EXTRA4", FieldType::Decimal, 4},
    {"KVL:EXTRA5", FieldType::Decimal, 4},
    {"KVL:EXTRA6", FieldType::Decimal, 4},
    {"KVL:EXTRA7", FieldType::Decimal, 4},
    {"KVL:EXTRA8", FieldType::Decimal, 4},
    {"KVL:EXTRA9", FieldType::Decimal, 4},
    {"KVL:EXTRA10", FieldType::Decimal, 4},
    {"KVL:EXTRA11", FieldType::Decimal, 4},
    {"KVL:EXTRA12", FieldType::Decimal, 4},
    {"KVL:EXTRA13", FieldType::Decimal, 4},
    {"KVL:EXTRA14", FieldType::Decimal, 4},
    {"KVL:EXTRA15", FieldType::Decimal, 4},
    {"KVL:EXTRA16", FieldType::Decimal, 4},
    {"KVL:EXTRA17", FieldType::Decimal, 4},
    {"KVL:EXTRA18", FieldType::Decimal, 4},
    {"KVL:EXTRA19", FieldType::Decimal, 4},
    {"KVL:EXTRA20", FieldType::Decimal, 4},
    {"KVL:ETADO", FieldType::Text, 20},
    {"KVL:FECHA_OPERACION", FieldType::Date, 4},
    {"KVL:FECHA1", FieldType::Date, 4},
    {"KVL:FECHA2", FieldType::Date, 4},
    {"KVL:FECHA3", FieldType::Date, 4},
    {"KVL:FECHA4", FieldType::Date, 4},
    {"KVL:FECHA5", FieldType::Date, 4},
    {"KVL:FECHA6", FieldType::Date, 4},
    {"KVL:FECHA7", FieldType::Date, 4},
    {"KVL:FECHA8", FieldType::Date, 4},
    {"KVL:FECHA9", FieldType::Date, 4},
    {"KVL:FECHA10", FieldType::Date, 4},
    {"KVL:FECHA11", FieldType::Date, 4},
    {"KVL:FECHA12", FieldType::Date, 4},
    {"KVL:AC", FieldType::Text, 10},
    {"KVL:AM", FieldType::Text, 10},
    {"KVL:TOTALFALTAS", FieldType::Long, 4},
    {"KVL:ASISTENCIAS", FieldType::Long, 4},
    {"KVL:PORCENTAJE", FieldType::Long, 4},
    {"KVL:COD_CURSO", FieldType::Long, 4},
    {"KVL:INGRESO", FieldType::Text, 10},
    {"KVL:OPERADOR", FieldType::Text, 20},
    {"KVL:OBSERVACION1", FieldType::Text, 255},
    {"KVL:OBSERVACION2", FieldType::Text, 255},
    {"KVL:OBSERVACION3", FieldType::Text, 255},
    {"KVL:OBSERVACION4", FieldType::Text, 255},
    {"KVL:OBSERVACION5", FieldType::Text, 255},
    {"KVL:OBSERVACION6", FieldType::Text, 255},
    {"KVL:OBSERVACION7", FieldType::Text, 255},
    {"KVL:OBSERVACION8", FieldType::Text, 255},
    {"KVL:OBSERVACION9", FieldType::Text, 255},
    {"KVL:OBSERVACION10", FieldType::Text, 255},
    {"KVL:OBSERVACION11", FieldType::Text, 255},
    {"KVL:OBSERVACION12", FieldType::Text, 255},
    {"KVL:OBSERVACION13", FieldType::Text, 255},
    {"KVL:OBSERVACION14", FieldType::Text, 255},
    {"KVL:OBSERVACION15", FieldType::Text, 255},
    {"KVL:PROMEDIAEN", FieldType::Long, 4},
    {"KVL:CANTIDAD", FieldType::Short, 2},
});
static_assert(std::size(fields) == CANTIDAD + 1);
// The first eight fields take 120 bytes, ETAPA 120, PRONOSTICO 10, the seven Decimals from
// FINALETAPAI to FINAL 28, CUALIFICA 60, FINAL1 to FINALANUAL 12, EXTRA 80, ETADO 20, the thirteen
// dates 52, AC and AM 20, the four Longs 16, INGRESO and OPERADOR 30, OBSERVACION 3825 and the
// last two 6, for 4399 bytes in all.
constexpr int kRecordLength = 4399;
static_assert(layoutLength(fields) == kRecordLength);

constexpr KeyComponent k_primaria[] = {{NRO_REGISTRO}};
constexpr KeyComponent k_legago[] = {{NRO_LEGAJO}, {NRO_ORDEN}, {COD_MATERIA}};
constexpr KeyComponent k_materia[] = {{COD_MATERIA}};
// MATERIAS first, then COD_MATERIA among records with equal MATERIAS values.
constexpr KeyComponent k_alfa_materias[] = {{MATERIAS}, {COD_MATERIA}};
// Despite ORDEN in the label, the second component is NRO_REGISTRO, not NRO_ORDEN.
constexpr KeyComponent k_materia_orden_legajo[] = {{COD_MATERIA}, {NRO_REGISTRO}, {NRO_LEGAJO}};
constexpr KeyComponent k_materia_legajos[] = {{COD_MATERIA}, {NRO_LEGAJO}};
constexpr KeyComponent k_materia_sexo_alumno[] = {{COD_MATERIA}, {SEXO}, {ALUMNO}};
// Same components as k_materia_sexo_alumno, except that the SEXO component sets its second member
// to true. The key built on it is also marked caseInsensitive.
constexpr KeyComponent k_materia_sexo_alumno2[] = {{COD_MATERIA}, {SEXO, true}, {ALUMNO}};
constexpr KeyComponent k_codmateria_alualfa[] = {{COD_MATERIA}, {ALUMNO}};
// Four Decimal fields, from EVALUACION_ANUAL back to FINALETAPAI, each with its second member set
// to true.
constexpr KeyComponent k_rendimiento_academico[]
    = {{EVALUACION_ANUAL, true}, {FINALETAPAIII, true}, {FINALETAPAII, true}, {FINALETAPAI, true}};
// PROMEDIAEN first, then NRO_LEGAJO among records with equal PROMEDIAEN values.
constexpr KeyComponent k_promediaen_legajo[] = {{PROMEDIAEN}, {NRO_LEGAJO}};
// ETADO, a 20-byte text field, is the only text component of this caseInsensitive key.
constexpr KeyComponent k_legajo_estado_orden_cmateria[] = {{NRO_LEGAJO}, {ETADO}, {NRO_ORDEN}, {COD_MATERIA}};

// Only CLAVE_PRIMARIA is marked unique and primary; no other key carries either mark.
constexpr KeyDef keys[] = {
    {.label = "KVL:CLAVE_PRIMARIA", .components = k_primaria, .unique = true, .primary = true},
    {.label = "KVL:CLAVE_LEGAGO", .components = k_legago},
    {.label = "KVL:CLAVE_MATERIA", .components = k_materia},
    {.label = "KVL:CLAVE_ALFA_MATERIAS", .components = k_alfa_materias},
    {.label = "KVL:CLAVE_MATERIA_ORDEN_LEGAJO", .components = k_materia_orden_legajo},
    {.label = "KVL:CLAVE_MATERIA_LEGAJOS", .components = k_materia_legajos, .caseInsensitive = true},
    {.label = "KVL:CLAVE_MATERIA_SEXO_ALUMNO", .components = k_materia_sexo_alumno},
    {.label = "KVL:CLAVE_MATERIA_SEXO_ALUMNO2",
        .components = k_materia_sexo_alumno2,
        .caseInsensitive = true},
    {.label = "KVL:CLAVE_CODMATERIA_ALUALFA", .components = k_codmateria_alualfa},
    // The only key of all the files that also holds records whose components are all empty.
    {.label = "KVL:CLAVE_RENDIMIENTO_ACADEMICO",
        .components = k_rendimiento_academico,
        .optional = false,
        .caseInsensitive = true},
    {.label = "KVL:CLAVE_PROMEDIAEN_LEGAJO", .components = k_promediaen_legajo, .caseInsensitive = true},
    {.label = "KVL:CLAVE_LEGAJO_ESTADO_ORDEN_CMATERIA",
        .components = k_legajo_estado_orden_cmateria,
        .caseInsensitive = true},
};
// Checks counts only, so a key added here also needs its entry in the header's Key enum.
static_assert(std::size(keys) == CLAVE_LEGAJO_ESTADO_ORDEN_CMATERIA + 1);

} // namespace

const FileDef& kvlibretaFile()
{
    // The empty braces mean this file has no memo fields.
    static const FileDef def {"KVLIBRETA", "KVLIBRETA.TPS", "KVL", kRecordLength, fields, {}, keys};
    return def;
}

} // namespace kv
