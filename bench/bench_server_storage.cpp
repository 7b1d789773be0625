// The storage of a tracking file in a folder and on the school server, side
// by side in one run, rounds alternating, medians reported:
//  - batch insert of N rows (one batch, records handed over in chunks with
//    their history entries, as kvadmin import does), against the same
//    without the entries and against psql's \copy of the same rows from a
//    CSV into the same table and indexes (made by our store; the CSV carries
//    the sort values we compute, since psql cannot compute them), which
//    writes no history; who goes first changes every round;
//  - a page of 30 rows of one student through a key;
//  - a fetch by the primary key.
//
//   bench_server_storage --server CONNINFO [--rows N] [--rounds R] [--lookups L] [--work DIR]
//
// scripts/bench-server-storage.sh starts a throwaway cluster and runs it.

#include "bench/bench_data.h"
#include "bench/server_bench.h"
#include "data/access/file_manager.h"
#include "data/access/key_reader.h"
#include "data/backup/folder_storage.h"
#include "data/files/kvseguir.h"
#include "data/record/cp1252.h"
#include "data/server/server_storage.h"
#include "data/sqlite/table_schema.h"
#include "data/store/bulk_load.h"
#include "data/store/history.h"
#include "data/store/key_encoding.h"
#include "data/store/storage.h"
#include "reporting/error_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

using namespace kv;
using Clock = std::chrono::steady_clock;

// Defaults to 100'000 rows, 3 rounds and 2'000 lookups per round. main removes the work folder
// wholesale at both start and end, so it must not point at a folder holding anything else.
struct Options {
    QString server;
    int rows = 100'000;
    int rounds = 3;
    int lookups = 2'000;
    QString work = QDir::tempPath() + QStringLiteral("/kvapp-bench-server");
};

// Exits with status 1 without any cleanup. Schemas already made by freshSchema and the work folder
// stay behind when a run stops midway.
[[noreturn]] void stop(const QString& why)
{
    std::fprintf(stderr, "bench_server_storage: %s\n", qPrintable(why));
    std::exit(1);
}

// One Record is refilled for each n and copied into the vector. NRO_REGISTRO is set to n + 1, so
// primary keys run from 1 to rows; timeFetch relies on this when it looks up n + 1 for each n in
// 0..rows-1.
std::vector<Record> makeRows(int rows)
{
    std::vector<Record> out;
    out.reserve(rows);
    Record r(kvseguirFile());
    for (int n = 0; n < rows; ++n) {
        bench::fillTracking(r, n);
        r.setInteger(KVG::NRO_REGISTRO, n + 1);
        out.push_back(r);
    }
    return out;
}

// Wraps the text in double quotes and doubles each inner quote, e.g. a"b becomes "a""b". Because
// every text is quoted, an empty text loads as an empty string rather than NULL, unlike the empty
// key cells.
std::string csvText(const std::string& text)
{
    std::string q = "\"";
    for (char c : text) {
        q += c;
        if (c == '"') {
            q += '"';
        }
    }
    return q + '"';
}

// The rows in the table's column order: fields, memos, sort values as
// "\x…" (an empty cell is NULL).
void writePeerCsv(const std::vector<Record>& rows, const QString& path)
{
    const FileDef& def = kvseguirFile();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        stop(QStringLiteral("cannot write %1").arg(path));
    }
    std::string line, utf8;
    for (const Record& r : rows) {
        line.clear();
        // Cells go in this order: every field in definition order, then each memo, then one cell
        // per key. This must line up with the column list timePeerCopy gives \copy (data columns,
        // then key columns), since CSV columns are matched by position.
        for (int f = 0; f < static_cast<int>(def.fields.size()); ++f) {
            if (f > 0) {
                line += ',';
            }
            if (def.fields[f].type == FieldType::Text) {
                // Text fields are taken as a cp1252 slice of the record's bytes at the field's
                // offset and size, converted to UTF-8, then quoted. Any other field type is
                // written as its integer value.
                cp1252::toUtf8(r.bytes().constData() + def.fields[f].offset, def.fields[f].size, utf8, true);
                line += csvText(utf8);
            } else {
                line += std::to_string(r.integer(f));
            }
        }
        for (const QByteArray& memo : r.memoBytes()) {
            cp1252::toUtf8(memo.constData(), memo.size(), utf8, false);
            line += ',' + csvText(utf8);
        }
        for (const KeyDef& key : def.keys) {
            const QByteArray value = keyValue(r, key);
            line += ',';
            // A null key value leaves the cell empty, which PostgreSQL's CSV reads as NULL. Any
            // other value becomes bytea hex input, e.g. bytes 01 AB give \x01ab.
            if (!value.isNull()) {
                line += "\\x" + value.toHex().toStdString();
            }
        }
        line += '\n';
        out.write(line.data(), static_cast<qint64>(line.size()));
    }
}

// Adds user and system CPU time of this process only, in milliseconds; e.g. 1 s user plus 250000
// µs system gives 1250 ms. Work done by the server process is not counted.
double cpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// One batch, records in chunks, through the file manager's store, each
// chunk with its history entries, as kvadmin import writes them (or none).
enum class Entries { Written, None };
// The wall time runs from before beginBatch to after endBatch, so the commit is included. Any
// refusal ends the whole run rather than returning.
double timeInsert(FileManager& file, const std::vector<Record>& rows, Entries entries = Entries::Written)
{
    const auto start = Clock::now();
    const double cpuAtStart = cpuMilliseconds();
    RecordStore* store = file.store();
    if (!store || !file.beginBatch()) {
        stop(QStringLiteral("cannot write %1: %2").arg(file.name(), file.lastErrorText()));
    }
    // As many records at once as kvadmin import hands the store.
    const std::size_t together = store->bulkLoad().recordsTogether();
    for (std::size_t at = 0; at < rows.size(); at += together) {
        int failed = 0;
        // The last chunk may be shorter. With 100000 rows and chunks of 3000, it starts at 99000
        // and holds 1000 records.
        const auto chunk = std::span(rows).subspan(at, std::min(together, rows.size() - at));
        if (entries == Entries::Written) {
            if (const LoadedWithHistory loaded = loadWithHistory(*store, chunk);
                loaded.status != Status::Ok) {
                // failed may be negative; clamping it to 0 makes the reported position the chunk's
                // start.
                stop(QStringLiteral("insert or history refused at %1: %2 %3")
                         .arg(at + std::max(loaded.failed, 0))
                         .arg(store->bulkLoad().errorText(), file.lastErrorText()));
            }
        } else if (store->bulkLoad().insertMany(chunk, failed) != Status::Ok) {
            stop(QStringLiteral("insert refused at %1: %2")
                     .arg(at + failed)
                     .arg(store->bulkLoad().errorText()));
        }
    }
    if (!file.endBatch()) {
        stop(QStringLiteral("commit failed: %1").arg(file.lastErrorText()));
    }
    std::printf("    (this process's CPU: %.0f ms)\n", cpuMilliseconds() - cpuAtStart);
    return bench::millisecondsSince(start);
}

// The wall time covers starting psql, connecting and the copy, so process start-up is counted
// against the peer. Setting search_path through PGOPTIONS makes the unqualified table name resolve
// inside the given schema. waitForFinished(-1) waits with no time limit.
double timePeerCopy(const QString& base, const QString& schema, const QString& csv)
{
    const FileDef& def = kvseguirFile();
    const QString copy = QStringLiteral("\\copy %1 (%2, %3) FROM '%4' WITH (FORMAT csv)")
                             .arg(QString::fromStdString(schema::table(def)),
                                 QString::fromStdString(schema::dataColumns(def)),
                                 QString::fromStdString(schema::keyColumns(def)), csv);
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=%1").arg(schema));
    psql.setProcessEnvironment(env);
    const auto start = Clock::now();
    psql.start(QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-d"), base, QStringLiteral("-c"), copy});
    if (!psql.waitForFinished(-1) || psql.exitCode() != 0) {
        stop(QStringLiteral("psql failed: %1").arg(QString::fromLocal8Bit(psql.readAllStandardError())));
    }
    return bench::millisecondsSince(start);
}

// A page of 30 rows of one student through KVG:CLAVE_LEGAJO_ORDEN_MATERIA.
double timePage(KeyReader& reader, std::int64_t n)
{
    Record student(kvseguirFile());
    student.setInteger(KVG::NRO_LEGAJO, bench::studentOf(n));
    const auto start = Clock::now();
    reader.setPrefixRange(student, 1);
    int got = 0;
    reader.read(Direction::Forward, std::nullopt, 30, [&](const KeyAnchor&, const Record&) {
        ++got;
        return true;
    });
    const double ms = bench::millisecondsSince(start);
    if (got == 0) {
        stop(QStringLiteral("a student page came back empty"));
    }
    return ms;
}

double timeFetch(FileManager& file, std::int64_t n)
{
    const auto start = Clock::now();
    Record row(file.def());
    // The key n + 1 matches the numbering makeRows gives. The same record serves as the search key
    // and receives the fetched row.
    row.setInteger(KVG::NRO_REGISTRO, static_cast<std::int32_t>(n + 1));
    if (file.fetch(KVG::CLAVE_PRIMARIA, row, row) != Status::Ok) {
        stop(QStringLiteral("a fetch found nothing"));
    }
    return bench::millisecondsSince(start);
}

// insert gets one timing per round; page and fetch get one per lookup.
struct Figures {
    std::vector<double> insert, page, fetch;
};

double median(const std::vector<double>& ms)
{
    return bench::percentile(ms, 0.5);
}

void printLine(const char* what, const std::vector<double>& ms)
{
    std::printf("  %-22s median %9.3f ms   p99 %9.3f ms   (%zu timings)\n", what, bench::percentile(ms, 0.5),
        bench::percentile(ms, 0.99), ms.size());
}

// Arguments are read in name/value pairs, so a trailing name without a value is ignored. toInt
// gives 0 on bad input, which the check below rejects for rows and rounds. lookups is not checked:
// zero or less just skips the reads.
Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--server")) {
            o.server = value;
        } else if (name == QLatin1String("--rows")) {
            o.rows = value.toInt();
        } else if (name == QLatin1String("--rounds")) {
            o.rounds = value.toInt();
        } else if (name == QLatin1String("--lookups")) {
            o.lookups = value.toInt();
        } else if (name == QLatin1String("--work")) {
            o.work = value;
        } else {
            stop(QStringLiteral("unknown option %1").arg(name));
        }
    }
    if (o.server.isEmpty() || o.rows <= 0 || o.rounds <= 0) {
        stop(QStringLiteral("usage: --server CONNINFO [--rows N] [--rounds R] [--lookups L] [--work DIR]"));
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    const FileDef& def = kvseguirFile();
    QDir(o.work).removeRecursively();
    QDir().mkpath(o.work);
    const std::vector<Record> rows = makeRows(o.rows);
    const QString csv = o.work + QStringLiteral("/peer.csv");
    // The CSV is written once and reused by psql in every round.
    writePeerCsv(rows, csv);

    Figures folder, server;
    std::vector<double> peer, bare;
    ErrorService errors;
    for (int round = 0; round < o.rounds; ++round) {
        // Insert: folder, server with and without the history, psql, each
        // into a new empty file; the three on the server in turns.
        const QString dir = o.work + QStringLiteral("/round%1").arg(round);
        QDir().mkpath(dir);
        FileManager inFolder(def, errors, folderStorage(dir)->storeFor(def));
        const QString ours = QStringLiteral("bench_ours_%1").arg(round);
        const QString plain = QStringLiteral("bench_bare_%1").arg(round);
        const QString theirs = QStringLiteral("bench_peer_%1").arg(round);
        // Three separate schemas, so each server insert goes into its own empty table. peerFile is
        // opened through our store so that the table and indexes exist before psql copies into
        // them.
        server::ServerStorage serverStorage(bench::freshSchema(o.server, ours));
        FileManager onServer(def, errors, serverStorage.storeFor(def));
        server::ServerStorage bareStorage(bench::freshSchema(o.server, plain));
        FileManager bareFile(def, errors, bareStorage.storeFor(def));
        server::ServerStorage peerStorage(bench::freshSchema(o.server, theirs));
        FileManager peerFile(def, errors, peerStorage.storeFor(def));
        if (!inFolder.open() || !onServer.open() || !bareFile.open() || !peerFile.open()) {
            stop(QStringLiteral("a file cannot be made"));
        }
        // The folder insert always runs first. The server turns rotate by round: round 0 runs
        // ours, bare, psql; round 1 runs bare, psql, ours; round 2 runs psql, ours, bare.
        folder.insert.push_back(timeInsert(inFolder, rows));
        const std::vector<std::function<void()>> turns {
            [&] { server.insert.push_back(timeInsert(onServer, rows)); },
            [&] { bare.push_back(timeInsert(bareFile, rows, Entries::None)); },
            [&] { peer.push_back(timePeerCopy(o.server, theirs, csv)); }};
        for (std::size_t t = 0; t < turns.size(); ++t) {
            turns[(t + static_cast<std::size_t>(round)) % turns.size()]();
        }
        // Counting through peerFile also checks that psql's load landed every row.
        if (peerFile.recordCount() != o.rows || onServer.recordCount() != o.rows
            || bareFile.recordCount() != o.rows) {
            stop(QStringLiteral("a table does not hold every row"));
        }
        // The bare table is not read, so it is closed and dropped at once. The peer schema stays
        // until the end of the round.
        bareFile.close();
        bench::dropSchema(o.server, plain);

        // Reads, alternating between the two storages.
        KeyReader folderReader(inFolder, KVG::CLAVE_LEGAJO_ORDEN_MATERIA);
        KeyReader serverReader(onServer, KVG::CLAVE_LEGAJO_ORDEN_MATERIA);
        for (int i = 0; i < o.lookups; ++i) {
            // Spreads lookups across the rows, with each round starting at a different offset.
            // E.g. with 100000 rows, i = 13 in round 0 gives 102947 % 100000 = 2947. The same n is
            // used for both storages.
            const std::int64_t n = (static_cast<std::int64_t>(i + round * o.lookups) * 7919) % o.rows;
            folder.page.push_back(timePage(folderReader, n));
            server.page.push_back(timePage(serverReader, n));
            folder.fetch.push_back(timeFetch(inFolder, n));
            server.fetch.push_back(timeFetch(onServer, n));
        }
        bench::dropSchema(o.server, ours);
        bench::dropSchema(o.server, theirs);
        QDir(dir).removeRecursively();
        std::printf("round %d: insert folder %.0f ms, server %.0f ms, without history %.0f ms, psql \\copy "
                    "%.0f ms\n",
            round + 1, folder.insert.back(), server.insert.back(), bare.back(), peer.back());
        std::fflush(stdout);
    }

    std::printf("\nbatch insert of %d KVSEGUIR rows, median of %d rounds:\n", o.rows, o.rounds);
    // Rows per second is rows / median ms × 1000; e.g. 100000 rows in 2000 ms gives 50000 rows/s.
    for (const auto& [what, ms] :
        {std::pair {"folder (SQLite)", &folder.insert}, {"server (COPY)", &server.insert},
            {"server, no history", &bare}, {"psql \\copy (peer)", &peer}}) {
        std::printf("  %-22s %9.0f ms   %9.0f rows/s\n", what, median(*ms), o.rows / median(*ms) * 1000.0);
    }
    // The ratios are checked against the fixed targets 1.10 and 1.30. E.g. bare 1050 ms against
    // psql 1000 ms gives 1.05, which is met.
    const double withoutHistory = median(bare) / median(peer);
    const double ofHistory = median(server.insert) / median(bare);
    std::printf("  server without history / psql \\copy: %.2f (target <= 1.10: %s)\n", withoutHistory,
        withoutHistory <= 1.1 ? "met" : "NOT met");
    std::printf("  server with its history / without: %.2f (target <= 1.30: %s)\n", ofHistory,
        ofHistory <= 1.3 ? "met" : "NOT met");
    std::printf("  server with its history / psql \\copy: %.2f\n", median(server.insert) / median(peer));
    std::printf("\npage of 30 rows of a student by key (%d rows):\n", o.rows);
    printLine("folder (SQLite)", folder.page);
    printLine("server", server.page);
    std::printf("fetch by primary key:\n");
    printLine("folder (SQLite)", folder.fetch);
    printLine("server", server.fetch);
    // The per-round folders are already gone, so this removes the CSV and the work folder itself.
    QDir(o.work).removeRecursively();
    return 0;
}
