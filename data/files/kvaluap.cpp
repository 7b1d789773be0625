/*
 * Describes the KVALUAP record as six fixed-width fields and six keys over them, with no memo
 * fields. The static_asserts check the field and key counts against the header enums and check the
 * packed length. kvaluapFile builds the definition once and returns the same object on every call.
 */
#include "data/files/kvaluap.h"

#include <iterator>

namespace kv {
namespace {

using namespace KVA;

constexpr auto fields = layOut({
    {"KVA:LEGAJO", FieldType::Long, 4},
    {"KVA:APELLIDO_NOMBRE", FieldType::Text, 50},
    {"KVA:DNI", FieldType::Long, 4},
    {"KVA:SEXO", FieldType::Text, 20},
    {"KVA:E_MAIL", FieldType::Text, 80},
    {"KVA:COD_CURSO", FieldType::Long, 4},
});
static_assert(std::size(fields) == COD_CURSO + 1);
// 4 + 50 + 4 + 20 + 80 + 4 = 162 bytes.
constexpr int kRecordLength = 162;
static_assert(layoutLength(fields) == kRecordLength);

constexpr KeyComponent k_principal[] = {{LEGAJO}};
constexpr KeyComponent k_alfa[] = {{APELLIDO_NOMBRE}};
constexpr KeyComponent k_dni[] = {{DNI}};
constexpr KeyComponent k_tipo_curso_division[] = {{COD_CURSO}, {APELLIDO_NOMBRE}};
constexpr KeyComponent k_curso_sexo_alfa[] = {{COD_CURSO}, {SEXO}, {APELLIDO_NOMBRE}};
constexpr KeyComponent k_curso_legajo[] = {{COD_CURSO}, {LEGAJO}};

// Only CLAVE_DNI is marked unique. CLAVE_PRINCIPAL and CLAVE_DNI are the only keys not marked
// caseInsensitive.
constexpr KeyDef keys[] = {
    {.label = "KVA:CLAVE_PRINCIPAL", .components = k_principal},
    {.label = "KVA:CLAVE_ALFA", .components = k_alfa, .caseInsensitive = true},
    {.label = "KVA:CLAVE_DNI", .components = k_dni, .unique = true},
    {.label = "KVA:CLAVE_TIPO_CURSO_DIVISION", .components = k_tipo_curso_division, .caseInsensitive = true},
    {.label = "KVA:CLAVE_CURSO_SEXO_ALFA", .components = k_curso_sexo_alfa, .caseInsensitive = true},
    {.label = "KVA:CLAVE_CURSO_LEGAJO", .components = k_curso_legajo, .caseInsensitive = true},
};
static_assert(std::size(keys) == CLAVE_CURSO_LEGAJO + 1);

} // namespace

const FileDef& kvaluapFile()
{
    static const FileDef def {"KVALUAP", "KVAluAP.TPS", "KVA", kRecordLength, fields, {}, keys};
    return def;
}

} // namespace kv
