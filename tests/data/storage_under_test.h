#pragma once

// The storages the storage tests run over: a temporary folder of files and
// a schema of its own on the test server. A test asks its place for a
// Storage; a second one on the same place is another program's view of the
// same files, with connections of its own.

#include "data/backup/folder_storage.h"
#include "data/server/server_storage.h"
#include "data/storage_choice.h"
#include "data/store/storage.h"
#include "tests/server/test_server_cluster.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kv::test {

enum class StorageKind { Folder, Server };

class StoragePlace {
public:
    virtual ~StoragePlace() = default;
    // A new storage on this place, as a program of its own opens it.
    virtual std::unique_ptr<Storage> open() const = 0;
    // The place as KVAPP is given it (KVAPP.INI in a folder of its own).
    virtual StorageChoice choice() const = 0;
};

class FolderPlace final : public StoragePlace {
public:
    std::unique_ptr<Storage> open() const override { return folderStorage(folder_.path()); }
    StorageChoice choice() const override { return {folder_.path(), {}, {}}; }

private:
    TempFolder folder_;
};

class ServerPlace final : public StoragePlace {
public:
    ServerPlace()
        : conninfo_(isolatedServer())
    {
        EXPECT_FALSE(testServer().isEmpty()) << "the test cluster did not start";
    }
    std::unique_ptr<Storage> open() const override
    {
        return std::make_unique<server::ServerStorage>(conninfo_);
    }
    StorageChoice choice() const override { return {settings_.path(), conninfo_, {}}; }
    const QString& conninfo() const { return conninfo_; }

private:
    QString conninfo_;
    TempFolder settings_;
};

inline std::unique_ptr<StoragePlace> makePlace(StorageKind kind)
{
    if (kind == StorageKind::Server) {
        return std::make_unique<ServerPlace>();
    }
    return std::make_unique<FolderPlace>();
}

inline std::string storageName(const ::testing::TestParamInfo<StorageKind>& info)
{
    return info.param == StorageKind::Server ? "Server" : "Folder";
}

// For the storage tests: a place of the test's kind and the storage the
// test works on.
class OnEitherStorage : public ::testing::TestWithParam<StorageKind> {
protected:
    std::unique_ptr<StoragePlace> place = makePlace(GetParam());
    std::unique_ptr<Storage> storage = place->open();
};

} // namespace kv::test

// Runs the tests of `fixture` on a folder and on the server.
#define KV_ON_EITHER_STORAGE(fixture)                                                                        \
    INSTANTIATE_TEST_SUITE_P(Storages, fixture,                                                              \
        ::testing::Values(::kv::test::StorageKind::Folder, ::kv::test::StorageKind::Server),                 \
        ::kv::test::storageName)
