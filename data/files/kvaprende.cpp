/*
 * Describes the KVAPRENDE record as eight fixed fields, one memo and eleven keys. The
 * static_asserts size the field and key arrays against the header enums and check the packed
 * length against kRecordLength. The last key is the only one that reaches into the memo, and it
 * mixes a plain field, a digested field and that memo. kvaprendeFile builds the definition once
 * and returns the same object on every call.
 */
#include "data/files/kvaprende.h"

#include <iterator>

namespace kv {
namespace {

using namespace KVAP;

constexpr auto fields = layOut({
    {"KVAP:NRO_REGISTRO", FieldType::Long, 4},
    {"KVAP:COD_MATERIA", FieldType::Long, 4},
    {"KVAP:COD_CURSO", FieldType::Long, 4},
    {"KVAP:COD_DOCENTE", FieldType::Long, 4},
    {"KVAP:NRO_ORDEN", FieldType::Short, 2},
    {"KVAP:MATERIAS", FieldType::Text, 60},
    {"KVAP:DOCENTE", FieldType::Text, 60},
    {"KVAP:CONTENIDO_PRIORIZADO", FieldType::Text, 255},
});
static_assert(std::size(fields) == CONTENIDO_PRIORIZADO + 1);
// 4 + 4 + 4 + 4 + 2 + 60 + 60 + 255 = 393 bytes; the memo is not counted in it.
constexpr int kRecordLength = 393;
static_assert(layoutLength(fields) == kRecordLength);

// APRENDIZAJE_TRABAJO, value 0 of the Memo enum, is the memo that the last key's third component
// names through .memo.
constexpr MemoDef memos[] = {
    {"KVAP:APRENDIZAJE_TRABAJO", 1000},
};

// Several labels name student fields this file does not have; the components are what count.
constexpr KeyComponent k_primaria[] = {{NRO_REGISTRO}};
constexpr KeyComponent k_legajo_orden_materia[] = {{NRO_ORDEN}, {COD_MATERIA}};
// This single component recurs unchanged in k_materia_legajo, k_codmateria_alualfa and
// k_legajo_cod_materia. The keys built on them differ at most in caseInsensitive.
constexpr KeyComponent k_cod_materia[] = {{COD_MATERIA}};
constexpr KeyComponent k_alfa_materias[] = {{MATERIAS}, {COD_MATERIA}};
constexpr KeyComponent k_materia_registro_legajo[] = {{COD_MATERIA}, {NRO_REGISTRO}};
constexpr KeyComponent k_materia_legajo[] = {{COD_MATERIA}};
constexpr KeyComponent k_codmateria_alualfa[] = {{COD_MATERIA}};
// Same components as k_legajo_orden_materia; only the key's caseInsensitive mark tells the two
// keys apart.
constexpr KeyComponent k_legajo_estado_orden_cmateria[] = {{NRO_ORDEN}, {COD_MATERIA}};
constexpr KeyComponent k_alfamageria_legajo[] = {{MATERIAS}};
constexpr KeyComponent k_legajo_cod_materia[] = {{COD_MATERIA}};
// The components and attributes of KVSEGUIR's key of the same name, so that
// an entry's sort value is byte for byte that of its tracking rows.
constexpr KeyComponent k_materia_contenido_aprendizaje[] = {{COD_MATERIA},
    {.field = CONTENIDO_PRIORIZADO, .digest = true}, {.field = APRENDIZAJE_TRABAJO, .memo = true}};

// CLAVE_PRIMARIA is the only key marked unique and primary. The last key is the only one here that
// sets optional to false.
constexpr KeyDef keys[] = {
    {.label = "KVAP:CLAVE_PRIMARIA", .components = k_primaria, .unique = true, .primary = true},
    {.label = "KVAP:CLAVE_LEGAJO_ORDEN_MATERIA", .components = k_legajo_orden_materia},
    {.label = "KVAP:CLAVE_COD_MATERIA", .components = k_cod_materia},
    {.label = "KVAP:CLAVE_ALFA_MATERIAS", .components = k_alfa_materias},
    {.label = "KVAP:CLAVE_MATERIA_REGISTRO_LEGAJO", .components = k_materia_registro_legajo},
    {.label = "KVAP:CLAVE_MATERIA_LEGAJO", .components = k_materia_legajo, .caseInsensitive = true},
    {.label = "KVAP:CLAVE_CODMATERIA_ALUALFA", .components = k_codmateria_alualfa},
    {.label = "KVAP:CLAVE_LEGAJO_ESTADO_ORDEN_CMATERIA",
        .components = k_legajo_estado_orden_cmateria,
        .caseInsensitive = true},
    {.label = "KVAP:CLAVE_ALFAMAGERIA_LEGAJO", .components = k_alfamageria_legajo, .caseInsensitive = true},
    {.label = "KVAP:CLAVE_LEGAJO_COD_MATERIA", .components = k_legajo_cod_materia, .caseInsensitive = true},
    {.label = "KVAP:CLAVE_MATERIA_CONTENIDO_APRENDIZAJE",
        .components = k_materia_contenido_aprendizaje,
        .optional = false},
};
static_assert(std::size(keys) == CLAVE_MATERIA_CONTENIDO_APRENDIZAJE + 1);

} // namespace

const FileDef& kvaprendeFile()
{
    static const FileDef def {"KVAPRENDE", "KVAPRENDE.TPS", "KVAP", kRecordLength, fields, memos, keys};
    return def;
}

} // namespace kv
