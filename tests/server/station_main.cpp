// A station for the two-station tests: adds COUNT tracking rows, each
// numbered by the server store on its own, and prints how many it added.
//   kv_test_station CONNINFO COUNT

#include "data/files/kvseguir.h"
#include "data/server/server_store.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONNINFO COUNT\n", argv[0]);
        return 2;
    }
    kv::server::ServerStorage storage(QString::fromUtf8(argv[1]));
    auto store = storage.storeFor(kv::kvseguirFile());
    if (!store->open().ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(store->errorText()));
        return 1;
    }
    const int count = std::atoi(argv[2]);
    kv::Record record(kv::kvseguirFile());
    int added = 0;
    for (int i = 0; i < count; ++i) {
        record.clear();
        record.setInteger(kv::KVG::NRO_LEGAJO, i);
        std::int64_t position = 0;
        if (store->insertNumbered(kv::KVG::CLAVE_PRIMARIA, record, position) != kv::Status::Ok) {
            std::fprintf(stderr, "row %d: %s\n", i, qPrintable(store->errorText()));
            break;
        }
        ++added;
    }
    std::printf("%d\n", added);
    return added == count ? 0 : 1;
}
