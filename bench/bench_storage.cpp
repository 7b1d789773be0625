// Storage benchmarks on the district's tracking file (bench/bench_data.h)
// of 1,000,000 rows (and 10,000 for comparison):
//  - batch insert, ours against a bare SQLite insert of the same columns and
//    indexes, alternating in one run (--rounds, default 15), medians and
//    their ratio;
//  - one page of a student's rows through a key, and a keyed fetch (after
//    the insert figures; Google Benchmark's flags apply to these).
//
// The files are built once into $KV_BENCH_DIR (default /tmp/kvapp-bench) and
// reused by later runs.

#include "bench/bench_data.h"
#include "bench/rounds.h"
#include "data/access/key_reader.h"
#include "data/files/kvseguir.h"
#include "data/record/cp1252.h"
#include "data/sqlite/row_codec.h"
#include "data/sqlite/table_schema.h"
#include "data/store/key_encoding.h"
#include "reporting/error_service.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kv;

constexpr int kInsertChunk = 5000;
// Rows of each round are numbered from here on, a chunk after another.
constexpr std::int32_t kFirstNumber = 2'000'000;

// Row `i` of the rows inserted: a district row, numbered.
void fillInserted(Record& buffer, int i)
{
    bench::fillTracking(buffer, 7919LL * i);
    buffer.setInteger(KVG::NRO_REGISTRO, kFirstNumber + i);
}

// Ours: the rows through the file manager, in batch mode, one batch a round.
class OursInsert {
public:
    explicit OursInsert(int rows)
        : buffer_(kvseguirFile())
        , file_(kvseguirFile(), errors_, bench::scratchCopy(bench::trackingFile(1'000'000), "insert"))
    {
        file_.recordCount();
        // Records are made beforehand, so that only the insert is measured.
        for (int i = 0; i < rows; ++i) {
            fillInserted(buffer_, i);
            rows_.push_back(buffer_);
        }
    }

    double chunk()
    {
        return bench::secondsOf([&] {
            file_.beginBatch();
            for (int i = 0; i < kInsertChunk; ++i) {
                buffer_ = rows_[next_++];
                if (file_.tryInsert(buffer_) != Status::Ok) {
                    qFatal("insert: %s", qPrintable(file_.lastErrorText()));
                }
            }
            file_.endBatch();
        });
    }

private:
    ErrorService errors_;
    Record buffer_;
    FileManager file_;
    std::vector<Record> rows_;
    std::size_t next_ = 0;
};

// The limit of this machine: the same columns and key tables through
// prepared statements, values bound directly (converted and with their sort
// values beforehand), in one transaction a round.
class BareInsert {
public:
    explicit BareInsert(int rows)
    {
        const QString dir = bench::scratchCopy(bench::trackingFile(1'000'000), "bare");
        sqlite3* raw = nullptr;
        sql::openConnection(
            QFile::encodeName(QDir(dir).filePath("KVSEGUIR.TPS")), SQLITE_OPEN_READWRITE, &raw);
        db_ = std::make_unique<sql::Database>(raw);
        db_->exec("PRAGMA cache_size=-65536");
        std::string placeholders;
        for (int i = 0; i < rowcodec::boundCount(def_); ++i) {
            placeholders += i == 0 ? "?" : ",?";
        }
        insert_ = db_->cached("INSERT INTO " + schema::table(def_) + " (" + schema::dataColumns(def_)
            + ") VALUES (" + placeholders + ")");
        for (const KeyDef& key : def_.keys) {
            keyInserts_.push_back(
                db_->cached("INSERT INTO " + schema::keyTable(def_, key) + " (sort, pos) VALUES (?, ?)"));
        }
        Record buffer(def_);
        for (int i = 0; i < rows; ++i) {
            fillInserted(buffer, i);
            prepare(buffer);
        }
    }

    double chunk()
    {
        return bench::secondsOf([&] {
            db_->exec("BEGIN IMMEDIATE");
            for (int i = 0; i < kInsertChunk; ++i, ++next_) {
                sql::StatementUse use(*insert_);
                int p = 1, ti = 0, ii = 0;
                for (const FieldDef& f : def_.fields) {
                    if (f.type == FieldType::Text) {
                        use->bindText(p++, texts_[next_][ti++]);
                    } else {
                        use->bindInt(p++, ints_[next_][ii++]);
                    }
                }
                use->bindText(p++, texts_[next_][ti++]);
                use->bindText(p++, texts_[next_][ti++]);
                if (use->step() != SQLITE_DONE) {
                    qFatal("bare insert failed");
                }
                const std::int64_t position = sqlite3_last_insert_rowid(db_->get());
                for (std::size_t k = 0; k < keys_[next_].size(); ++k) {
                    if (keys_[next_][k].isNull()) {
                        continue;
                    }
                    sql::StatementUse key(*keyInserts_[k]);
                    key->bindBlob(1, keys_[next_][k]);
                    key->bindInt(2, position);
                    if (key->step() != SQLITE_DONE) {
                        qFatal("bare key insert failed");
                    }
                }
            }
            db_->exec("COMMIT");
        });
    }

private:
    void prepare(const Record& buffer)
    {
        std::vector<std::string> t;
        std::vector<std::int64_t> iv;
        std::string s;
        for (int f = 0; f < static_cast<int>(def_.fields.size()); ++f) {
            if (def_.fields[f].type == FieldType::Text) {
                cp1252::toUtf8(
                    buffer.bytes().constData() + def_.fields[f].offset, def_.fields[f].size, s, true);
                t.push_back(s);
            } else {
                iv.push_back(buffer.integer(f));
            }
        }
        for (int m = 0; m < 2; ++m) {
            t.push_back(buffer.memo(m).toStdString());
        }
        std::vector<QByteArray> k;
        for (const KeyDef& key : def_.keys) {
            k.push_back(keyValue(buffer, key));
        }
        texts_.push_back(std::move(t));
        ints_.push_back(std::move(iv));
        keys_.push_back(std::move(k));
    }

    const FileDef& def_ = kvseguirFile();
    std::unique_ptr<sql::Database> db_;
    sql::Statement* insert_ = nullptr;
    std::vector<sql::Statement*> keyInserts_;
    std::vector<std::vector<std::string>> texts_;
    std::vector<std::vector<QByteArray>> keys_;
    std::vector<std::vector<std::int64_t>> ints_;
    std::size_t next_ = 0;
};

void compareInserts(int rounds)
{
    std::fprintf(stderr, "preparing the insert comparison...\n");
    OursInsert ours(rounds * kInsertChunk);
    BareInsert bare(rounds * kInsertChunk);
    const bench::Alternated t = bench::alternate(
        rounds, [&] { return ours.chunk(); }, [&] { return bare.chunk(); });
    const double o = bench::median(t.ours);
    const double b = bench::median(t.peer);
    std::printf(
        "batch insert of %d rows into 1,000,000, medians of %d alternating rounds\n", kInsertChunk, rounds);
    std::printf("  ours        %8.1f ms  %9.0f rows/s\n", o * 1e3, kInsertChunk / o);
    std::printf("  bare SQLite %8.1f ms  %9.0f rows/s\n", b * 1e3, kInsertChunk / b);
    std::printf("  ours/bare   %8.2fx\n\n", o / b);
    std::fflush(stdout);
}

// (b) One page of 30 rows of one student through KVG:CLAVE_LEGAJO_ORDEN_MATERIA.
void BM_StudentPage(benchmark::State& state)
{
    const auto rows = state.range(0);
    ErrorService errors;
    FileManager fm(kvseguirFile(), errors, bench::trackingFile(rows));
    fm.recordCount();
    KeyReader reader(fm, KVG::CLAVE_LEGAJO_ORDEN_MATERIA);
    Record student(kvseguirFile());
    std::int64_t n = 0;
    for (auto _ : state) {
        student.setInteger(KVG::NRO_LEGAJO, bench::studentOf(n++ * 7919 % rows));
        reader.setPrefixRange(student, 1);
        int got = 0;
        reader.read(Direction::Forward, std::nullopt, 30, [&](const KeyAnchor&, const Record&) {
            ++got;
            return true;
        });
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_StudentPage)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// (c) Fetch by key (KVG:CLAVE_PRIMARIA).
void BM_Fetch(benchmark::State& state)
{
    const auto rows = state.range(0);
    ErrorService errors;
    Record buffer(kvseguirFile());
    FileManager fm(kvseguirFile(), errors, bench::trackingFile(rows));
    fm.recordCount();
    std::int64_t n = 0;
    for (auto _ : state) {
        buffer.setInteger(KVG::NRO_REGISTRO, static_cast<std::int32_t>(1 + (n++ * 7919) % rows));
        if (fm.fetch(KVG::CLAVE_PRIMARIA, buffer, buffer) != Status::Ok) {
            state.SkipWithError("fetch found nothing");
            return;
        }
    }
}
BENCHMARK(BM_Fetch)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    int rounds = 15;
    bool inserts = true;
    // Our own flags are taken out before Google Benchmark sees the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-insert") == 0) {
            inserts = false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (inserts) {
        compareInserts(rounds);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
