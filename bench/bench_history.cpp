// The history's cost in a folder or on the school server: a mark written
// with its entries against the same mark written with none (alternating
// rounds, medians), in a folder also the same marks in SQL alone, a row's
// history read with many entries in the file (the Historial window's
// query), and the room an entry takes (in a folder).
//
//   bench_history [--server CONNINFO] [ROUNDS] [ENTRIES]
//   (defaults: 15 rounds, 1,000,000 entries; scripts/bench-history.sh runs
//   both storages, the server on a throwaway cluster)

#include "bench/bench_data.h"
#include "bench/plain_sql.h"
#include "bench/rounds.h"
#include "bench/server_bench.h"
#include "data/access/dictionary.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "data/store/history.h"
#include "data/store/history_table.h"
#include "data/store/table_names.h"
#include "reporting/error_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace kv;

namespace {

constexpr int kRows = 2000;
constexpr int kMarksPerRound = 400;

// The same marks in SQL alone, on a copy of the same file: the row's two
// fields updated, and with the history the same two entries inserted, each
// mark its own transaction. What the history costs SQLite itself under this
// layout, whatever the program around it does.
void sqlAloneFloor(
    const QString& file, FileManager& seguir, const std::vector<std::int64_t>& positions, int rounds)
{
    const QString copy = file + QStringLiteral(".sql-alone");
    bench::copyToDisk(file, copy);
    bench::PlainDb db(copy);
    const FileDef& def = seguir.def();
    bench::PlainStatement update(db,
        "UPDATE " + schema::table(def) + " SET " + schema::fieldColumn(def.fields[KVG::LOGRADO]) + " = ?1, "
            + schema::fieldColumn(def.fields[KVG::PENDIENTE]) + " = ?2 WHERE pos = ?3");
    bench::PlainStatement entries(db, history::insertSql(2, '?', false, 1, "INSERT OR FAIL"));
    // Each mark's two entries, as ours writes them, made before the timing.
    std::array<std::vector<std::vector<HistoryEntry>>, 2> made;
    for (int flip = 0; flip < 2; ++flip) {
        for (int i = 0; i < kMarksPerRound; ++i) {
            const std::int64_t position = positions[static_cast<std::size_t>(i * 5 % kRows)];
            const auto marked = [&](bool logrado) {
                Record row(seguir.def());
                seguir.reget(position, row);
                row.setText(KVG::LOGRADO, logrado ? QStringLiteral("X") : QStringLiteral("-"));
                row.setText(KVG::PENDIENTE, logrado ? QStringLiteral("-") : QStringLiteral("X"));
                return row;
            };
            const Record before = marked(!flip);
            const Record after = marked(flip);
            made[flip].push_back(history::entriesFor(&before, &after, position));
        }
    }
    int flip = 0;
    const auto marks = [&](bool withEntries) {
        ++flip;
        return bench::secondsOf([&] {
            for (int i = 0; i < kMarksPerRound; ++i) {
                db.exec("BEGIN IMMEDIATE");
                update.reset();
                sqlite3_bind_text(update.get(), 1, flip % 2 ? "X" : "-", 1, SQLITE_STATIC);
                sqlite3_bind_text(update.get(), 2, flip % 2 ? "-" : "X", 1, SQLITE_STATIC);
                sqlite3_bind_int64(update.get(), 3, positions[static_cast<std::size_t>(i * 5 % kRows)]);
                update.step();
                if (withEntries) {
                    entries.reset();
                    int parameter = 1;
                    for (const HistoryEntry& entry : made[flip % 2][static_cast<std::size_t>(i)]) {
                        for (const history::Value& value : history::writtenValues(entry)) {
                            if (const auto* number = std::get_if<std::int64_t>(&value)) {
                                sqlite3_bind_int64(entries.get(), parameter++, *number);
                            } else {
                                const QByteArray text = std::get<QString>(value).toUtf8();
                                sqlite3_bind_text(entries.get(), parameter++, text.constData(),
                                    static_cast<int>(text.size()), SQLITE_TRANSIENT);
                            }
                        }
                    }
                    entries.step();
                }
                db.exec("COMMIT");
            }
        });
    };
    const bench::Alternated t = bench::alternate(
        rounds, [&] { return marks(true); }, [&] { return marks(false); });
    const double with = bench::median(t.ours) / kMarksPerRound * 1e6;
    const double without = bench::median(t.peer) / kMarksPerRound * 1e6;
    std::printf("mark write in SQL alone, same file: with the entries %.1f us, without %.1f us, ratio %.3f\n",
        with, without, with / without);
    QFile::remove(copy);
}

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
    if (!onServer) {
        sqlAloneFloor(dir.filePath(QStringLiteral("KVSEGUIR.TPS")), seguir, positions, rounds);
    }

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
