// The synchronisation's walk over the tracking rows' groups on a second
// thread: it runs beside a batch of this process that holds the file, and
// sees the file as that batch found it, not what the batch has written since.

#include "catalogue/sync/tracking_scan.h"
#include "data/access/key_reader.h"
#include "data/files/kvseguir.h"
#include "tests/catalogue/catalogue_files.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using test::CatalogueFiles;

std::vector<QByteArray> groupsReadInTurn(FileManager& seguir)
{
    std::vector<QByteArray> values;
    KeyReader byEntry(seguir, KVG::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE);
    EXPECT_EQ(byEntry.forEachDistinctValue([&](const QByteArray& v) {
        values.push_back(v);
        return true;
    }),
        Status::Ok);
    return values;
}

TEST(GroupWalk, ReadsBesideTheBatchTheFileAsTheBatchFoundIt)
{
    test::TempFolder folder;
    CatalogueFiles f(folder.path());
    f.row(101, 7, QStringLiteral("Fracciones"), QStringLiteral("Compara fracciones."));
    f.row(102, 7, QStringLiteral("Fracciones"), QStringLiteral("Compara fracciones."));
    f.row(101, 8, QStringLiteral("Ríos"), QStringLiteral("Nombra los ríos."));
    FileManager& seguir = f.dict.kvseguir.access;
    const std::vector<QByteArray> committed = groupsReadInTurn(seguir);
    ASSERT_EQ(committed.size(), 2u);

    ASSERT_TRUE(seguir.beginBatch());
    // Written by the batch and not yet committed: a group the walk must not see.
    f.row(103, 9, QStringLiteral("Energía"), QStringLiteral("Reconoce fuentes."));
    const std::unique_ptr<IdentityWalk> walk = startGroupWalk(f.dict.storage(), seguir);
    ASSERT_NE(walk, nullptr);
    const std::optional<std::vector<QByteArray>> walked = walk->values();
    ASSERT_TRUE(walked.has_value()) << "the walk beside the batch did not read";
    EXPECT_EQ(*walked, committed);
    EXPECT_FALSE(walk->values().has_value()) << "the values are given once";
    EXPECT_EQ(groupsReadInTurn(seguir).size(), 3u) << "the batch sees its own row";
    seguir.abandonBatch();
    EXPECT_TRUE(f.recorded.presenter.messages.empty());
}

} // namespace
} // namespace kv
