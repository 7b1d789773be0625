// kvadmin import and export of a district-sized KVSEGUIR against the sqlite3
// shell doing the same work on the same rows, run alternately (who goes
// first changes every round), with the median wall time and the peak memory
// (maximum resident set) of each, and the size of the file each leaves.
//
//   bench_csv --kvadmin PATH [--rows N] [--add M] [--rounds R] [--work DIR]
//
// What is compared:
//  - import: kvadmin reads the CSV into a new KVSEGUIR.TPS (one transaction,
//    every cell checked, sort values computed for its keys). The shell loads
//    the way a database engineer does, in one transaction: .import of the
//    same CSV into a plain table with the same columns (the record position
//    as the rowid), then one CREATE INDEX per key over the key's columns:
//    NOCASE where the key ignores letter case, DESC where a component
//    descends, partial where the key is optional. A text the key keeps as a
//    16-byte digest is indexed by its first 16 characters, which take about
//    as much room.
//    A second shell peer does the work kvadmin does besides: in the same
//    transaction it writes the history's table with its indexes and one
//    entry per row holding the whole row as JSON (json_object), as an
//    import records the records it added.
//  - add (with --add M): M more rows imported into a file of N, against the
//    shell's .import of the same rows into its indexed table of N, in one
//    transaction.
//  - size: the two files after the import.
//  - export: kvadmin export --key KVG:CLAVE_PRIMARIA against sqlite3 -csv
//    selecting the same data columns in the same order from the shell's
//    file through its index; both write to a file.
// Both sides have the same page cache (64 MB, what kvadmin takes for a
// batch) and the same durability (the default rollback journal, synced).

#include "bench/peer_history.h"
#include "data/files/kvseguir.h"
#include "data/sqlite/sqlite_history.h"
#include "data/sqlite/table_schema.h"
#include "data/store/table_names.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = 0;
    long peakKb = 0;
    int status = 0;
};

// Runs a program with its output streams sent to files.
Run runChild(const std::vector<std::string>& args, const std::string& out, const std::string& in = {})
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!in.empty() && !std::freopen(in.c_str(), "r", stdin)) {
            _exit(126);
        }
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen((out + ".err").c_str(), "w", stderr)) {
            _exit(126);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

const char* const kWords[] = {"números", "operaciones", "suma", "resta", "lectura", "escritura", "textos",
    "comprensión", "geometría", "medidas", "ciencias", "naturales", "sociales", "historia", "región",
    "ambiente", "energía", "cuerpo", "salud", "arte", "música", "año", "niñas", "niños", "problemas",
    "fracciones", "decimales", "mapas", "\"citas\"", "ideas, y", "resolución"};

std::string sentence(std::mt19937& rng, std::size_t minChars, std::size_t maxChars)
{
    const std::size_t target = std::uniform_int_distribution<std::size_t>(minChars, maxChars)(rng);
    std::string s;
    std::size_t chars = 0; // characters, not bytes
    while (true) {
        const std::string word = kWords[rng() % std::size(kWords)];
        std::size_t wordChars = 0;
        for (const char c : word) {
            wordChars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
        if (chars + wordChars + 1 > target) {
            break;
        }
        if (!s.empty()) {
            s += ' ';
            ++chars;
        }
        s += word;
        chars += wordChars;
    }
    return s.empty() ? "tema" : s;
}

std::string csvCell(const std::string& cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        return cell;
    }
    std::string q = "\"";
    for (const char c : cell) {
        q += c;
        if (c == '"') {
            q += '"';
        }
    }
    return q + '"';
}

const char kHeader[]
    = "KVG:NRO_REGISTRO,KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:NRO_ORDEN,KVG:ALUMNO,KVG:MATERIAS,"
      "KVG:CONTENIDO_PRIORIZADO,KVG:LOGRADO,KVG:PENDIENTE,KVG:ENPROCESO,KVG:PPI,"
      "KVG:VALORACION_FINAL,KVG:COD_CURSO,KVG:INGRESO,KVG:OPERADOR,KVG:DOCENTE,"
      "KVG:COD_DOCENTE,KVG:OBSPPI,KVG:APRENDIZAJE_TRABAJO";

// The rows, as kvadmin and the shell read them, numbered from `first`.
void writeCsv(long rows, const std::string& path, long first = 1)
{
    std::mt19937 rng(12345 + static_cast<unsigned>(first));
    const int subjects = 200, students = 5000;
    std::vector<std::string> studentNames, subjectNames, teachers;
    for (int i = 0; i < students; ++i) {
        studentNames.push_back(sentence(rng, 12, 40));
    }
    for (int i = 0; i < subjects; ++i) {
        subjectNames.push_back(sentence(rng, 8, 40));
        teachers.push_back(sentence(rng, 10, 40));
    }
    std::ofstream a(path, std::ios::binary);
    a << kHeader << "\r\n";
    const char* marks[] = {"X", "-", ""};
    for (long n = first; n < first + rows; ++n) {
        const int student = static_cast<int>(rng() % students);
        const int subject = static_cast<int>(rng() % subjects);
        const std::vector<std::string> cells {std::to_string(n), std::to_string(student + 1),
            std::to_string(subject + 1), std::to_string(n % 30), studentNames[student], subjectNames[subject],
            sentence(rng, 20, 250), marks[rng() % 3], marks[rng() % 3], marks[rng() % 3], marks[rng() % 3],
            "", std::to_string(subject % 7), "", "admin", teachers[subject], std::to_string(subject + 100),
            n % 10 == 0 ? sentence(rng, 20, 300) : std::string(), sentence(rng, 20, 300)};
        std::string row;
        for (const std::string& cell : cells) {
            row += (row.empty() ? "" : ",") + csvCell(cell);
        }
        a << row << "\r\n";
    }
}

// The shell's table: the columns of ours, the rowid as the position.
std::string plainTable()
{
    std::string table = kv::schema::createTableSql(kv::kvseguirFile());
    const std::string position = "pos INTEGER PRIMARY KEY AUTOINCREMENT, ";
    table.erase(table.find(position), position.size());
    return table + ";\n";
}

// A plain index per key.
std::string plainIndexes()
{
    const kv::FileDef& def = kv::kvseguirFile();
    std::string out;
    for (const kv::KeyDef& key : def.keys) {
        std::string columns, present;
        for (const kv::KeyComponent& c : key.components) {
            const bool text = c.memo || def.fields[c.field].type == kv::FieldType::Text;
            const std::string column = c.memo ? kv::schema::memoColumn(def.memos[c.field])
                                              : kv::schema::fieldColumn(def.fields[c.field]);
            std::string indexed = c.memo || c.digest ? "substr(" + column + ", 1, 16)" : column;
            if (text && key.caseInsensitive && !c.memo && !c.digest) {
                indexed += " COLLATE NOCASE";
            }
            columns += (columns.empty() ? "" : ", ") + indexed + (c.descending ? " DESC" : "");
            present += (present.empty() ? "" : " OR ") + column + (text ? " <> ''" : " <> 0");
        }
        out += std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX "
            + kv::schema::indexName(def, key) + " ON " + kv::schema::table(def) + " (" + columns + ")"
            + (key.optional ? " WHERE " + present : "") + ";\n";
    }
    return out;
}

// The history's entries of an import, one per row with the whole row, as
// the shell can write them (an import's entries keep no position).
std::string historyEntries()
{
    return kv::schema::createHistorySql() + ";\n" + kv::bench::addedEntriesSql("kvadmin import", "0");
}

constexpr char kPeerCache[] = "PRAGMA cache_size=-65536;\n";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long largest(const std::vector<long>& v)
{
    return *std::max_element(v.begin(), v.end());
}

struct Series {
    std::vector<double> seconds;
    std::vector<long> peakKb;
    void add(const Run& r, const char* what)
    {
        if (r.status != 0) {
            std::fprintf(stderr, "bench_csv: %s failed (exit %d)\n", what, r.status);
            std::exit(1);
        }
        seconds.push_back(r.seconds);
        peakKb.push_back(r.peakKb);
    }
};

void report(const char* what, const Series& ours, const Series& peer, double target)
{
    if (ours.seconds.empty()) {
        return;
    }
    const double ratio = median(ours.seconds) / median(peer.seconds);
    std::printf("%-7s kvadmin %7.2f s %7.1f MB | sqlite3 %7.2f s %7.1f MB | ratio %.2f (target <= %.1f) %s\n",
        what, median(ours.seconds), double(largest(ours.peakKb)) / 1024, median(peer.seconds),
        double(largest(peer.peakKb)) / 1024, ratio, target, ratio <= target ? "ok" : "OVER");
}

double megabytes(const std::string& path)
{
    return double(fs::file_size(path)) / 1e6;
}

// Runs `ours` and `peer` once each, the first of them changing every round.
void alternately(int round, const std::function<void()>& ours, const std::function<void()>& peer)
{
    if (round % 2 == 0) {
        ours();
        peer();
    } else {
        peer();
        ours();
    }
}

void copyFile(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

} // namespace

int main(int argc, char** argv)
{
    long rows = 200000, add = 0;
    int rounds = 3;
    std::string kvadmin, work = (fs::temp_directory_path() / "kv-bench-csv").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--rows") {
            rows = std::atol(argv[i + 1]);
        } else if (opt == "--add") {
            add = std::atol(argv[i + 1]);
        } else if (opt == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (opt == "--kvadmin") {
            kvadmin = argv[i + 1];
        } else if (opt == "--work") {
            work = argv[i + 1];
        }
    }
    if (kvadmin.empty()) {
        std::fprintf(
            stderr, "usage: bench_csv --kvadmin PATH [--rows N] [--add M] [--rounds R] [--work DIR]\n");
        return 2;
    }
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string csv = work + "/tracking.csv", more = work + "/more.csv";
    writeCsv(rows, csv);
    if (add > 0) {
        writeCsv(add, more, rows + 1);
    }
    std::printf("%ld rows, %.1f MB of CSV, %d rounds\n", rows, megabytes(csv), rounds);
    const kv::FileDef& def = kv::kvseguirFile();
    {
        std::ofstream(work + "/import.sql")
            << kPeerCache << "BEGIN;\n"
            << plainTable() << ".mode csv\n.import --skip 1 " << csv << " KVSEGUIR\n"
            << plainIndexes() << "COMMIT;\n";
        std::ofstream(work + "/import-history.sql")
            << kPeerCache << "BEGIN;\n"
            << plainTable() << ".mode csv\n.import --skip 1 " << csv << " KVSEGUIR\n"
            << plainIndexes() << historyEntries() << "COMMIT;\n";
        std::ofstream(work + "/add.sql")
            << kPeerCache << "BEGIN;\n.mode csv\n.import --skip 1 " << more << " KVSEGUIR\nCOMMIT;\n";
        const std::string order = kv::schema::fieldColumn(def.fields[def.keys[0].components[0].field]);
        std::ofstream(work + "/select.sql")
            << "SELECT " << kv::schema::dataColumns(def) << " FROM " << kv::schema::table(def) << " WHERE "
            << order << " <> 0 ORDER BY " << order << ";\n";
    }

    const std::string dir = work + "/ours", db = work + "/peer.db";
    const std::string file = dir + "/" + std::string(def.fileName);
    Series importOurs, importPeer, importPeerHistory, exportOurs, exportPeer, addOurs, addPeer;
    double sizeOurs = 0, sizePeer = 0, sizePeerHistory = 0;
    // kvadmin importing `input` against the shell running `script`, in turns.
    const auto importBoth
        = [&](int round, const std::string& input, const std::string& script, Series& ours, Series& peer) {
              alternately(
                  round,
                  [&] {
                      ours.add(runChild({kvadmin, "--dir", dir, "import", "KVSEGUIR", input}, work + "/log"),
                          "kvadmin import");
                  },
                  [&] {
                      peer.add(runChild({"sqlite3", db}, work + "/log", script), "sqlite3 .import");
                  });
          };
    for (int r = 0; r < rounds; ++r) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::remove(db);
        // The shell with the history, before or after the other two in turns.
        const std::string dbHistory = work + "/peer-history.db";
        const auto peerWithHistory = [&] {
            fs::remove(dbHistory);
            importPeerHistory.add(
                runChild({"sqlite3", dbHistory}, work + "/log", work + "/import-history.sql"),
                "sqlite3 .import with the history");
            sizePeerHistory = megabytes(dbHistory);
            fs::remove(dbHistory);
        };
        if (r % 2 == 0) {
            peerWithHistory();
        }
        importBoth(r, csv, work + "/import.sql", importOurs, importPeer);
        if (r % 2 == 1) {
            peerWithHistory();
        }
        sizeOurs = megabytes(file);
        sizePeer = megabytes(db);
        alternately(
            r,
            [&] {
                exportOurs.add(runChild({kvadmin, "--dir", dir, "export", "KVSEGUIR", "--key",
                                            "KVG:CLAVE_PRIMARIA", work + "/out.csv"},
                                   work + "/log"),
                    "kvadmin export");
            },
            [&] {
                exportPeer.add(
                    runChild({"sqlite3", "-csv", "-header", db, "-cmd", ".read " + work + "/select.sql"},
                        work + "/out-shell.csv", "/dev/null"),
                    "sqlite3 -csv");
            });
    }
    // The files of the last round are the starting point of every round of adding.
    if (add > 0) {
        const std::string baseFile = work + "/base.tps", baseDb = work + "/base.db";
        fs::rename(file, baseFile);
        fs::rename(db, baseDb);
        for (int r = 0; r < rounds; ++r) {
            copyFile(baseFile, file);
            copyFile(baseDb, db);
            importBoth(r, more, work + "/add.sql", addOurs, addPeer);
        }
    }
    report("import", importOurs, importPeer, 1.2);
    report("import+h", importOurs, importPeerHistory, 1.2);
    report("add", addOurs, addPeer, 1.2);
    report("export", exportOurs, exportPeer, 1.3);
    const double sizeRatio = sizeOurs / sizePeer;
    std::printf("size    kvadmin %7.1f MB | sqlite3 %7.1f MB | ratio %.2f (target <= 1.25) %s\n", sizeOurs,
        sizePeer, sizeRatio, sizeRatio <= 1.25 ? "ok" : "OVER");
    const double sizeRatioHistory = sizeOurs / sizePeerHistory;
    std::printf("size+h  kvadmin %7.1f MB | sqlite3 %7.1f MB | ratio %.2f (target <= 1.25) %s\n", sizeOurs,
        sizePeerHistory, sizeRatioHistory, sizeRatioHistory <= 1.25 ? "ok" : "OVER");
    return 0;
}
