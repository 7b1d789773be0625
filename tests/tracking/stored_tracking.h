#pragma once

// What a folder's KVSEGUIR holds for one tracking row, read through a
// connection of its own, as another program would see it.

#include "data/access/dictionary.h"
#include "data/files/kvseguir.h"

#include <gtest/gtest.h>

namespace kv::test {

inline Record storedTrackingRow(
    FileOutcomeListener& outcomes, const QString& folder, int legajo, int subject, int order)
{
    Dictionary other(outcomes, folder);
    Record g(other.kvseguir.access.def());
    g.setInteger(KVG::NRO_LEGAJO, legajo);
    g.setInteger(KVG::NRO_ORDEN, order);
    g.setInteger(KVG::COD_MATERIA, subject);
    EXPECT_EQ(other.kvseguir.access.fetch(KVG::CLAVE_LEGAJO_ORDEN_MATERIA, g, g), Status::Ok);
    return g;
}

} // namespace kv::test
