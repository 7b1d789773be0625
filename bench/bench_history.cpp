// The history's cost in a folder or on the school server: a mark written
// with its entries against the same mark written with none (alternating
// rounds, medians), a row's history read with many entries in the file (the
// Historial window's query), and the room an entry takes (in a folder).
//
//   bench_history [--server CONNINFO] [ROUNDS] [ENTRIES]
//   (defaults: 15 rounds, 1,000,000 entries; scripts/bench-history.sh runs
//   both storages, the server on a throwaway cluster)

#include "bench/rounds.h"
#include "bench/server_bench.h"
#include "data/access/dictionary.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "data/store/history.h"
#include "reporting/error_service.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace kv;

namespace {

constexpr int kRows = 2000;
constexpr int kMarksPerRound = 400;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString server;
    if (argc > 2 && std::strcmp(argv[1], "--server") == 0) {
        server = QString::fromLocal8Bit(argv[2]);
        argc -= 2;
        argv += 2;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const long long entries = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
    const char* where = server.isEmpty() ? "folder" : "server";
    QTemporaryDir dir(QStringLiteral("/tmp/kvapp-bench-history-XXXXXX"));
    ErrorService errors; // failures on standard error
    std::unique_ptr<server::ServerStorage> onServer;
    if (!server.isEmpty()) {
        onServer = std::make_unique<server::ServerStorage>(
            bench::freshSchema(server, QStringLiteral("bench_history")));
    }
    std::unique_ptr<Dictionary> opened = onServer ? std::make_unique<Dictionary>(errors, *onServer)
                                                  : std::make_unique<Dictionary>(errors, dir.path());
    Dictionary& dict = *opened;
    FileManager& seguir = dict.kvseguir.access;
    history::setAuthor(
        QStringLiteral("20345678"), QStringLiteral("GONZÁLEZ, María Inés"), QStringLiteral("bench"));

    std::vector<std::int64_t> positions;
    std::vector<Record> imported; // the rows as an import adds them, with one entry each
    {
        const history::NotRecorded filling;
        seguir.beginBatch();
        for (int i = 0; i < kRows; ++i) {
            Record row(seguir.def());
            row.clear();
            row.setInteger(KVG::NRO_LEGAJO, 1000 + i / 20);
            row.setInteger(KVG::COD_MATERIA, 101);
            row.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Contenido %1").arg(i % 20));
            seguir.insert(row);
            positions.push_back(seguir.position());
            imported.push_back(row);
        }
        seguir.endBatch();
    }
    seguir.store()->recordHistory(history::addedEntries(imported));

    // One mark a write, each its own transaction, as a teacher's Enter.
    int flip = 0;
    const auto marks = [&] {
        return bench::secondsOf([&] {
            ++flip;
            for (int i = 0; i < kMarksPerRound; ++i) {
                Record row(seguir.def());
                seguir.reget(positions[static_cast<std::size_t>(i * 5 % kRows)], row);
                row.setText(KVG::LOGRADO, flip % 2 ? QStringLiteral("X") : QStringLiteral("-"));
                row.setText(KVG::PENDIENTE, flip % 2 ? QStringLiteral("-") : QStringLiteral("X"));
                seguir.update(row);
            }
        });
    };
    const bench::Alternated t = bench::alternate(rounds, marks, [&] {
        const history::NotRecorded without;
        return marks();
    });
    const double with = bench::median(t.ours) / kMarksPerRound * 1e6;
    const double without = bench::median(t.peer) / kMarksPerRound * 1e6;
    std::printf("mark write, %s: with history %.1f us, without %.1f us, ratio %.3f (%d rounds of %d)\n",
        where, with, without, with / without, rounds, kMarksPerRound);

    // Many entries, spread over the rows, then the query of one row.
    const QString path = QFileInfo(dir.filePath(QStringLiteral("KVSEGUIR.TPS"))).absoluteFilePath();
    const qint64 sizeBefore = QFileInfo(path).size();
    RecordStore* store = seguir.store();
    std::vector<HistoryEntry> batch;
    const HistoryEntry model = [&] {
        Record before(seguir.def());
        seguir.reget(positions[0], before);
        Record after = before;
        after.setText(KVG::LOGRADO, QStringLiteral("X"));
        return history::entriesFor(&before, &after, positions[0]).front();
    }();
    long long written = 0;
    while (written < entries) {
        seguir.beginBatch();
        for (int i = 0; i < 100'000 && written < entries; ++i, ++written) {
            HistoryEntry e = model;
            e.position = positions[static_cast<std::size_t>(written % kRows)];
            batch.push_back(e);
            if (batch.size() == 5000) {
                store->recordHistory(batch);
                batch.clear();
            }
        }
        store->recordHistory(batch);
        batch.clear();
        seguir.endBatch();
    }
    const qint64 sizeAfter = QFileInfo(path).size();
    std::vector<double> queries;
    for (int r = 0; r < 50; ++r) {
        // As the Historial window asks: the row's entries and its import's.
        const std::size_t row = static_cast<std::size_t>(r * 37 % kRows);
        HistoryFilter ofRow = history::ofRecord(imported[row], positions[row]);
        ofRow.limit = 200;
        queries.push_back(bench::secondsOf([&] {
            int n = 0;
            store->readHistory(ofRow, [&](const HistoryEntry&) {
                ++n;
                return true;
            });
        }));
    }
    std::printf("row history, %s, %lld entries: median %.2f ms (200 newest of ~%lld, with its import's)\n",
        where, entries, bench::median(queries) * 1e3, entries / kRows);
    if (onServer) {
        return 0;
    }
    std::printf("size per entry: %.1f bytes (%lld entries, file %lld -> %lld bytes)\n",
        double(sizeAfter - sizeBefore) / double(entries), entries, static_cast<long long>(sizeBefore),
        static_cast<long long>(sizeAfter));
    return 0;
}
