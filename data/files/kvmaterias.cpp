/*
 * Describes the KVMATERIAS record as 27 fixed fields, one memo and eleven keys. The static_asserts
 * check the field and key counts against the header enums and check the packed length, but they do
 * not check the memo count. kvmateriasFile builds the definition once and returns the same object
 * on every call.
 */
#include "data/files/kvmaterias.h"

#include <iterator>

namespace kv {
namespace {

using namespace KVM;

constexpr auto fields = layOut({
    {"KVM:NRO_REGISTRO", FieldType::Long, 4},
    {"KVM:NRO_ORDEN", FieldType::Short, 2},
    {"KVM:MATERIA", FieldType::Text, 60},
    {"KVM:BILINGUE_MATERIA", FieldType::Text, 50},
    {"KVM:TIPO", FieldType::Text, 10},
    {"KVM:TIPO_LENGUAJE", FieldType::Text, 10},
    {"KVM:COD_PROFESOR", FieldType::Long, 4},
    {"KVM:PROFESOR", FieldType::Text, 50},
    {"KVM:COD_CURSO", FieldType::Long, 4},
    {"KVM:SEXO", FieldType::Text, 20},
    {"KVM:HORAS", FieldType::Decimal, 3},
    {"KVM:SINPROMEDIO", FieldType::Text, 4},
    {"KVM:PROMEDIOGRAL", FieldType::Text, 4},
    {"KVM:VINCULANTE", FieldType::Text, 4},
    {"KVM:CONTENIDOSACTITUDINALES", FieldType::Text, 2},
    {"KVM:INTEGRADORA", FieldType::Text, 2},
    {"KVM:MATERIASCORRELATIVAS", FieldType::Text, 120},
    {"KVM:PROMEDIAEN", FieldType::Long, 4},
    {"KVM:CANTIDADMATEPROM", FieldType::Short, 2},
    {"KVM:CICLO", FieldType::Text, 30},
    {"KVM:CURSO", FieldType::Short, 2},
    {"KVM:DIVISION", FieldType::Text, 4},
    {"KVM:ESPECIALIDAD", FieldType::Text, 40},
    {"KVM:TURNO", FieldType::Text, 20},
    {"KVM:MAIL_PEN_DRIVE", FieldType::Text, 60},
    {"KVM:DNI_DOCENTE", FieldType::Long, 4},
    {"KVM:KVP_FECHANAC", FieldType::Date, 4},
});
static_assert(std::size(fields) == KVP_FECHANAC + 1);
constexpr int kRecordLength = 523;
// Text fields take 490 of the 523 bytes. Five Longs of 4, three Shorts of 2, the Decimal of 3 and
// the Date of 4 make up the other 33.
static_assert(layoutLength(fields) == kRecordLength);

// OBJETIVO is the file's only memo, and no key here refers to it.
constexpr MemoDef memos[] = {
    {"KVM:OBJETIVO", 4000},
};

// NRO_REGISTRO alone. Unlike the NRO_REGISTRO keys of KVLIBRETA and KVAPRENDE, CLAVE_PRINCIPAL is
// marked neither unique nor primary.
constexpr KeyComponent k_principal[] = {{NRO_REGISTRO}};
constexpr KeyComponent k_curso[] = {{COD_CURSO}};
constexpr KeyComponent k_profesor[] = {{COD_PROFESOR}, {MATERIA}};
constexpr KeyComponent k_alfa[] = {{MATERIA}};
constexpr KeyComponent k_profesor_curso[] = {{COD_PROFESOR}, {COD_CURSO}};
constexpr KeyComponent k_materia_sexo[] = {{MATERIA}, {SEXO}};
// NRO_REGISTRO comes last, so records with equal COD_CURSO and NRO_ORDEN values still fall in a
// fixed order.
constexpr KeyComponent k_curso_orden_codigo[] = {{COD_CURSO}, {NRO_ORDEN}, {NRO_REGISTRO}};
constexpr KeyComponent k_promedia[] = {{PROMEDIAEN}, {NRO_REGISTRO}};
constexpr KeyComponent k_curso_materia[] = {{COD_CURSO}, {MATERIA}};
// Despite CODMATERIA in the label, this key starts with NRO_REGISTRO, because the file has no
// COD_MATERIA field.
constexpr KeyComponent k_codmateria_codprofesor[] = {{NRO_REGISTRO}, {COD_PROFESOR}};
constexpr KeyComponent k_dni_profesor[] = {{DNI_DOCENTE}};

constexpr KeyDef keys[] = {
    {.label = "KVM:CLAVE_PRINCIPAL", .components = k_principal, .caseInsensitive = true},
    {.label = "KVM:CLAVE_CURSO", .components = k_curso},
    {.label = "KVM:CLAVE_PROFESOR", .components = k_profesor},
    {.label = "KVM:CLAVE_ALFA", .components = k_alfa},
    {.label = "KVM:CLAVE_PROFESOR_CURSO", .components = k_profesor_curso},
    {.label = "KVM:CLAVE_MATERIA_SEXO", .components = k_materia_sexo},
    {.label = "KVM:CLAVE_CURSO_ORDEN_CODIGO", .components = k_curso_orden_codigo, .caseInsensitive = true},
    {.label = "KVM:CLAVE_PROMEDIA", .components = k_promedia, .caseInsensitive = true},
    {.label = "KVM:CLAVE_CURSO_MATERIA", .components = k_curso_materia, .caseInsensitive = true},
    {.label = "KVM:CLAVE_CODMATERIA_CODPROFESOR", .components = k_codmateria_codprofesor},
    {.label = "KVM:CLAVE_DNI_PROFESOR", .components = k_dni_profesor, .caseInsensitive = true},
};
static_assert(std::size(keys) == CLAVE_DNI_PROFESOR + 1);

} // namespace

const FileDef& kvmateriasFile()
{
    static const FileDef def {"KVMATERIAS", "KVMaterias.TPS", "KVM", kRecordLength, fields, memos, keys};
    return def;
}

} // namespace kv
