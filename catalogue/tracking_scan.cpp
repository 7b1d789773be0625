#include "catalogue/tracking_scan.h"

#include "data/files/kvseguir.h"

#include <array>

namespace kv {

Status forEachTrackingLink(FileManager& seguir, const std::function<bool(const StoredTrackingLink&)>& sink)
{
    constexpr std::array<ColumnRef, 4> columns {{
        {ColumnRef::Kind::Field, KVG::NRO_LEGAJO},
        {ColumnRef::Kind::Field, KVG::COD_MATERIA},
        {ColumnRef::Kind::Field, KVG::CONTENIDO_PRIORIZADO},
        {ColumnRef::Kind::Memo, KVG::APRENDIZAJE_TRABAJO},
    }};
    return seguir.readColumns(columns, [&](const ColumnRow& row) {
        return sink({row.position(), static_cast<std::int32_t>(row.integer(0)),
            static_cast<std::int32_t>(row.integer(1)), row.text(2), row.text(3)});
    });
}

} // namespace kv
