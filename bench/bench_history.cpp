// The history's cost in a folder or on the school server: a mark written
// with its entries against the same mark written with none (alternating
// rounds, medians), and the same marks in SQL alone, a row's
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
#include "data/server/pg_connection.h"
#include "data/server/server_history.h"
#include "data/server/server_storage.h"
#include "data/sqlite/sqlite_history.h"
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
#include <functional>
#include <memory>

using namespace kv;

namespace {

constexpr int kRows = 2000;
constexpr int kMarksPerRound = 400;

// Each of the timed marks' two entries, as ours writes them, for a mark
// that puts LOGRADO (flip 1) or PENDIENTE (flip 0): made before the timing.
using MadeEntries = std::array<std::vector<std::vector<HistoryEntry>>, 2>;
MadeEntries entriesOfMarks(FileManager& seguir, const std::vector<std::int64_t>& positions)
{
    MadeEntries made;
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
    return made;
}

// The same marks in SQL alone: the row's two fields updated, and with the
// history the same two entries inserted, each mark its own transaction.
// `mark(i, flip, withEntries)` writes one. What the history costs the
// database itself under this layout, whatever the program around it does.
void sqlAloneFloor(const char* where, int rounds, const std::function<void(int, int, bool)>& mark)
{
    int flip = 0;
    const auto marks = [&](bool withEntries) {
        ++flip;
        return bench::secondsOf([&] {
            for (int i = 0; i < kMarksPerRound; ++i) {
                mark(i, flip % 2, withEntries);
            }
        });
    };
    const bench::Alternated t = bench::alternate(
        rounds, [&] { return marks(true); }, [&] { return marks(false); });
    const double with = bench::median(t.ours) / kMarksPerRound * 1e6;
    const double without = bench::median(t.peer) / kMarksPerRound * 1e6;
    std::printf("mark write in SQL alone, %s: with the entries %.1f us, without %.1f us, ratio %.3f\n", where,
        with, without, with / without);
}

std::string markUpdateSql(const FileDef& def, char mark)
{
    const auto parameter = [&](int n) { return std::string(1, mark) + std::to_string(n); };
    return "UPDATE " + schema::table(def) + " SET " + schema::fieldColumn(def.fields[KVG::LOGRADO]) + " = "
        + parameter(1) + ", " + schema::fieldColumn(def.fields[KVG::PENDIENTE]) + " = " + parameter(2)
        + " WHERE pos = " + parameter(3);
}

const char* markText(int flip, bool logrado)
{
    return flip == (logrado ? 1 : 0) ? "X" : "-";
}

// In a folder: on a copy of the same file, through SQLite alone.
void folderFloor(
    const QString& file, FileManager& seguir, const std::vector<std::int64_t>& positions, int rounds)
{
    const QString copy = file + QStringLiteral(".sql-alone");
    bench::copyToDisk(file, copy);
    {
        bench::PlainDb db(copy);
        bench::PlainStatement update(db, markUpdateSql(seguir.def(), '?'));
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db.handle(), history::insertSql(2, '?', false, 1, "INSERT OR FAIL").c_str(),
                -1, &prepared, nullptr)
            != SQLITE_OK) {
            qFatal("%s", sqlite3_errmsg(db.handle()));
        }
        sql::Statement insert(prepared);
        const MadeEntries made = entriesOfMarks(seguir, positions);
        sqlAloneFloor("folder, same file", rounds, [&](int i, int flip, bool withEntries) {
            db.exec("BEGIN IMMEDIATE");
            update.reset();
            sqlite3_bind_text(update.get(), 1, markText(flip, true), 1, SQLITE_STATIC);
            sqlite3_bind_text(update.get(), 2, markText(flip, false), 1, SQLITE_STATIC);
            sqlite3_bind_int64(update.get(), 3, positions[static_cast<std::size_t>(i * 5 % kRows)]);
            update.step();
            if (withEntries) {
                insert.reset();
                sql::bindHistoryEntries(insert, made[flip][static_cast<std::size_t>(i)]);
                if (insert.step() != SQLITE_DONE) {
                    qFatal("%s", sqlite3_errmsg(db.handle()));
                }
            }
            db.exec("COMMIT");
        });
    }
    QFile::remove(copy);
}

// On the server: in the same schema, one request a mark (the update alone,
// or the update with its entries' insert), each its own transaction.
void serverFloor(
    const QString& conninfo, FileManager& seguir, const std::vector<std::int64_t>& positions, int rounds)
{
    pg::Connection db(conninfo);
    if (!db.ok()) {
        qFatal("%s: no connection", qPrintable(conninfo));
    }
    const std::string update = markUpdateSql(seguir.def(), '$');
    const std::string withEntries
        = "WITH changed AS (" + update + ") " + history::insertSql(2, '$', false, 4);
    const MadeEntries made = entriesOfMarks(seguir, positions);
    sqlAloneFloor("server, same schema", rounds, [&](int i, int flip, bool entries) {
        pg::Params params;
        params.text(markText(flip, true))
            .text(markText(flip, false))
            .integer(positions[static_cast<std::size_t>(i * 5 % kRows)]);
        if (entries) {
            server::addHistoryEntries(params, made[flip][static_cast<std::size_t>(i)]);
        }
        if (!db.execPrepared(entries ? withEntries : update, params).ok()) {
            qFatal("a mark in SQL alone failed on the server");
        }
    });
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
    QString schemaConninfo;
    if (!server.isEmpty()) {
        schemaConninfo = bench::freshSchema(server, QStringLiteral("bench_history"));
        onServer = std::make_unique<server::ServerStorage>(schemaConninfo);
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
    if (onServer) {
        serverFloor(schemaConninfo, seguir, positions, rounds);
    } else {
        folderFloor(dir.filePath(QStringLiteral("KVSEGUIR.TPS")), seguir, positions, rounds);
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
