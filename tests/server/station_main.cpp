// A station for the two-station tests, a program of its own with its own
// connection to the server:
//   kv_test_station CONNINFO number COUNT   adds COUNT tracking rows through
//       the file manager, each numbered on its own; prints how many it added
//   kv_test_station CONNINFO sync SUBJECT   synchronises the contents of the
//       subject with that number; prints how many rows it created
//   kv_test_station CONNINFO open TIMES     opens the five files TIMES times,
//       each time on a connection of its own; prints how many openings worked

#include "catalogue/sync/content_sync.h"
#include "data/access/dictionary.h"
#include "data/access/key_reader.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "reporting/error_service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int addNumbered(kv::Dictionary& dict, int count)
{
    int added = 0;
    for (int i = 0; i < count; ++i) {
        kv::Record row(dict.kvseguir.access.def());
        row.setInteger(kv::KVG::NRO_LEGAJO, i);
        if (dict.kvseguir.access.tryInsert(row) != kv::Status::Ok) {
            std::fprintf(stderr, "row %d: %s\n", i, qPrintable(dict.kvseguir.access.lastErrorText()));
            break;
        }
        ++added;
    }
    std::printf("%d\n", added);
    return added == count ? 0 : 1;
}

int synchronise(kv::Dictionary& dict, std::int32_t code)
{
    kv::Record subject(kv::kvmateriasFile());
    kv::RecordOrderReader(dict.kvmaterias.access).forEach([&](std::int64_t, const kv::Record& m) {
        if (m.integer(kv::KVM::NRO_REGISTRO) != code) {
            return true;
        }
        subject = m;
        return false;
    });
    // Opened beforehand, as the program has them open when it synchronises.
    for (kv::DataFile* file : dict.all()) {
        if (!file->access.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(file->access.lastErrorText()));
            return 1;
        }
    }
    const kv::SyncResult result = kv::synchroniseContents(dict, subject);
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%d\n", result.created);
    return 0;
}

int openRepeatedly(const QString& conninfo, int times)
{
    int opened = 0;
    for (int i = 0; i < times; ++i) {
        kv::server::ServerStorage storage(conninfo);
        kv::ErrorService errors;
        kv::Dictionary dict(errors, storage);
        bool all = true;
        for (kv::DataFile* file : dict.all()) {
            if (!file->access.open()) {
                std::fprintf(stderr, "%s\n", qPrintable(file->access.lastErrorText()));
                all = false;
            }
        }
        opened += all ? 1 : 0;
    }
    std::printf("%d\n", opened);
    return opened == times ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr,
            "usage: %s CONNINFO number COUNT | CONNINFO sync SUBJECT | CONNINFO open TIMES\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[2], "open") == 0) {
        return openRepeatedly(QString::fromUtf8(argv[1]), std::atoi(argv[3]));
    }
    kv::server::ServerStorage storage(QString::fromUtf8(argv[1]));
    kv::ErrorService errors;
    kv::Dictionary dict(errors, storage);
    const int value = std::atoi(argv[3]);
    if (std::strcmp(argv[2], "number") == 0) {
        return addNumbered(dict, value);
    }
    if (std::strcmp(argv[2], "sync") == 0) {
        return synchronise(dict, value);
    }
    std::fprintf(stderr, "unknown command %s\n", argv[2]);
    return 2;
}
