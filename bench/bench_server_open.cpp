// Stations starting at once on the school server: each opens the five
// files on a connection of its own, as the program does when it starts.
// Rounds alternate, in one run, with two peers on plain libpq:
//  - connect: a connection and SELECT 1, the floor of any start;
//  - look under the lock: the look at each file's layout as every opening
//    made it before (each file in a transaction under the layout lock, four
//    statements, its columns from information_schema), where a made,
//    current table is now looked at without the lock in two statements.
// Reported: median and 99th percentile of one station's start, and the
// medians' ratios.
//
//   bench_server_open --server CONNINFO [--stations N] [--rounds R]
//
// scripts/bench-server-open.sh starts a throwaway cluster and runs it.

#include "bench/server_bench.h"
#include "data/access/dictionary.h"
#include "data/files/all_files.h"
#include "data/server/pg_connection.h"
#include "data/server/server_locks.h"
#include "data/server/server_storage.h"
#include "data/sqlite/table_schema.h"
#include "reporting/error_service.h"

#include <QCoreApplication>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using namespace kv;
using Clock = std::chrono::steady_clock;

struct Options {
    QString server;
    int stations = 50;
    int rounds = 5;
};

[[noreturn]] void stop(const QString& why)
{
    std::fprintf(stderr, "bench_server_open: %s\n", qPrintable(why));
    std::exit(1);
}

// KVAPP's start: the five files opened on a new connection.
bool openFiles(const QString& server)
{
    server::ServerStorage storage(server);
    ErrorService errors;
    Dictionary dict(errors, storage);
    for (DataFile* f : dict.all()) {
        if (!f->access.open()) {
            return false;
        }
    }
    return true;
}

bool connectOnly(const QString& server)
{
    pg::Connection db(server);
    return db.ok() && db.exec("SELECT 1").ok();
}

// The look at every file's layout as an opening made it before: each file
// in a transaction of its own under the layout lock.
bool lookUnderTheLock(const QString& server)
{
    pg::Connection db(server);
    if (!db.ok()) {
        return false;
    }
    for (const FileDef* def : allFiles()) {
        const std::string label(def->label);
        const pg::Params table = pg::Params().text(schema::table(*def));
        bool ok = db.exec("BEGIN").ok()
            && db.exec("SELECT pg_advisory_xact_lock($1, $2)",
                     pg::Params().integer(server::kApplicationLock).integer(server::kLayoutLock))
                   .ok()
            && db.exec("SELECT to_regclass('kvapp_layout') IS NOT NULL, to_regclass($1) IS NOT NULL", table)
                   .ok()
            && db.exec("SELECT layout, sort_version FROM kvapp_layout WHERE file = $1",
                     pg::Params().text(label))
                   .ok()
            && db.exec("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                       "current_schema() AND table_name = $1 ORDER BY ordinal_position",
                     pg::Params().text(label))
                   .ok()
            && db.exec("SELECT has_table_privilege($1, 'INSERT') AND has_table_privilege($1, 'UPDATE') "
                       "AND has_table_privilege($1, 'DELETE')",
                     table)
                   .ok()
            && db.exec("COMMIT").ok();
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Every station starts at the same moment; the time of each one's start.
std::vector<double> startAtOnce(int stations, const std::function<bool()>& start)
{
    std::vector<double> ms(stations);
    std::barrier ready(stations);
    std::atomic<bool> failed = false;
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < stations; ++i) {
            threads.emplace_back([&, i] {
                ready.arrive_and_wait();
                const auto begin = Clock::now();
                if (!start()) {
                    failed = true;
                }
                ms[i] = bench::millisecondsSince(begin);
            });
        }
    }
    if (failed) {
        stop(QStringLiteral("a station could not start"));
    }
    return ms;
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        if (name == QLatin1String("--server")) {
            o.server = args[i + 1];
        } else if (name == QLatin1String("--stations")) {
            o.stations = args[i + 1].toInt();
        } else if (name == QLatin1String("--rounds")) {
            o.rounds = args[i + 1].toInt();
        } else {
            stop(QStringLiteral("unknown option %1").arg(name));
        }
    }
    if (o.server.isEmpty() || o.stations <= 0 || o.rounds <= 0) {
        stop(QStringLiteral("usage: --server CONNINFO [--stations N] [--rounds R]"));
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    const QString server = bench::freshSchema(o.server, QStringLiteral("opening"));
    if (!openFiles(server)) {
        stop(QStringLiteral("the five files cannot be made"));
    }
    struct Way {
        const char* name;
        std::function<bool()> start;
        std::vector<double> ms;
    };
    Way ways[] = {
        {"open five files", [&] { return openFiles(server); }, {}},
        {"connect", [&] { return connectOnly(server); }, {}},
        {"look under the lock", [&] { return lookUnderTheLock(server); }, {}},
    };
    for (int round = 0; round < o.rounds; ++round) {
        for (Way& way : ways) {
            const std::vector<double> ms = startAtOnce(o.stations, way.start);
            way.ms.insert(way.ms.end(), ms.begin(), ms.end());
        }
    }
    std::printf("%d stations starting at once, %d rounds:\n", o.stations, o.rounds);
    const double ours = bench::percentile(ways[0].ms, 0.5);
    for (const Way& way : ways) {
        const double median = bench::percentile(way.ms, 0.5);
        std::printf("  %-20s median %7.2f ms   p99 %7.2f ms   median / open five files %5.2f\n", way.name,
            median, bench::percentile(way.ms, 0.99), median / ours);
    }
    bench::dropSchema(o.server, QStringLiteral("opening"));
    return 0;
}
