// The content synchronisation on tracking files of 100,000 and 1,000,000
// rows over 200 subjects, side by side, for a subject with 40 catalogue
// entries and 35 students: (a) the first run, which creates 1,400 rows, and
// (b) a repeated run, which changes nothing. Target: each under 50 ms at
// 1,000,000 rows. The removal reads one row per catalogue entry that the
// file's rows carry, so the two sizes should take about the same time.
//
// The reference is far too slow to run whole on 100,000 rows (each of its
// 1,400 searches reads the whole tracking file record by record), so its
// time there is estimated from its own scans: a bounded number of searches
// and of removal steps, timed on the same file, times the number of each a
// whole run makes. On a small file (2,000 rows) both run whole, as a check
// of the estimate.
//
// The data folders are built once into $KV_BENCH_DIR (default
// /tmp/kvapp-bench) and copied for each benchmark.

#include "bench/bench_data.h"
#include "catalogue/content_sync.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "reporting/error_service.h"
#include "tests/catalogue/reference_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <chrono>
#include <set>
#include <vector>

namespace {

using namespace kv;

constexpr std::int32_t kSubject = 201; // the tracking file holds subjects 1 to 200
constexpr std::int32_t kCourse = 41; // and courses 1 to 40
constexpr int kEntries = 40;
constexpr int kStudents = 35;
constexpr int kNewRows = kEntries * kStudents;
constexpr int kOtherStudents = 2000;

// An entry for every content the tracking rows hold (each subject's rows
// cycle through three), so that none of them is removed.
void addCatalogue(Dictionary& dict)
{
    Record& e = dict.kvaprende.buffer;
    Record g(kvseguirFile());
    std::set<std::pair<std::int32_t, QByteArray>> seen;
    for (std::int64_t n = 0; n < 600; ++n) { // the contents repeat every 600 rows
        bench::fillTracking(g, n);
        const auto key = std::make_pair(g.integer(KVG::COD_MATERIA), g.rawText(KVG::CONTENIDO_PRIORIZADO));
        if (!seen.insert(key).second) {
            continue;
        }
        e.clear();
        e.setInteger(KVAP::COD_MATERIA, key.first);
        e.setInteger(KVAP::NRO_ORDEN, static_cast<std::int32_t>(seen.size()));
        e.setRawText(KVAP::MATERIAS, g.rawText(KVG::MATERIAS));
        e.setRawText(KVAP::CONTENIDO_PRIORIZADO, key.second);
        e.setRawMemo(KVAP::APRENDIZAJE_TRABAJO, g.rawMemo(KVG::APRENDIZAJE_TRABAJO));
        dict.kvaprende.access.tryInsert();
    }
    for (int i = 0; i < kEntries; ++i) {
        bench::insertOrStop(dict.kvaprende.access,
            {{"KVAP:COD_MATERIA", kSubject}, {"KVAP:COD_CURSO", kCourse}, {"KVAP:COD_DOCENTE", 77},
                {"KVAP:NRO_ORDEN", i + 1}, {"KVAP:MATERIAS", CutText {QStringLiteral("Ciencias Naturales")}},
                {"KVAP:DOCENTE", CutText {QStringLiteral("FERNÁNDEZ, CLAUDIA")}},
                {"KVAP:CONTENIDO_PRIORIZADO",
                    CutText {QStringLiteral(
                        "Los seres vivos y su ambiente: diversidad, unidad e interrelaciones, eje %1")
                                 .arg(i)}},
                {"KVAP:APRENDIZAJE_TRABAJO",
                    CutText {
                        QStringLiteral("Identifica relaciones entre los seres vivos y su ambiente, y las "
                                       "explica con ejemplos de su entorno (%1).")
                            .arg(i)}}});
    }
}

void addSchool(Dictionary& dict)
{
    for (std::int32_t s = 1; s <= kSubject; ++s) {
        bench::insertOrStop(dict.kvmaterias.access,
            {{"KVM:NRO_REGISTRO", s}, {"KVM:COD_CURSO", s == kSubject ? kCourse : 1 + s % 40},
                {"KVM:COD_PROFESOR", 77}, {"KVM:MATERIA", CutText {QStringLiteral("Materia %1").arg(s)}}});
    }
    for (int i = 0; i < kStudents + kOtherStudents; ++i) {
        bench::insertOrStop(dict.kvaluap.access,
            {{"KVA:LEGAJO", 10'000 + i},
                {"KVA:APELLIDO_NOMBRE",
                    CutText {QStringLiteral("ALUMNO %1, NOMBRE").arg((i * 7919) % 10'007)}},
                {"KVA:COD_CURSO", i < kStudents ? kCourse : 1 + i % 40}});
    }
}

// The tracking file of `rows` rows with the catalogue and school beside it.
QString syncFolder(std::int64_t rows)
{
    const QString tracking = bench::trackingFile(rows);
    const QString dir = QFileInfo(tracking).dir().filePath(QStringLiteral("sync-%1").arg(rows));
    if (QFile::exists(dir + QStringLiteral("/KVAPRENDE.TPS"))) {
        return dir;
    }
    const QString building = dir + QStringLiteral("-building");
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    QFile::copy(tracking + QStringLiteral("/KVSEGUIR.TPS"), building + QStringLiteral("/KVSEGUIR.TPS"));
    {
        ErrorService errors;
        Dictionary dict(errors, building);
        for (DataFile* f : dict.all()) {
            f->access.beginBatch();
        }
        addCatalogue(dict);
        addSchool(dict);
        for (DataFile* f : dict.all()) {
            f->access.endBatch();
        }
    }
    QDir(dir).removeRecursively();
    QDir().rename(building, dir);
    return dir;
}

// A scratch copy of the data with its dictionary, ready to synchronise.
struct Run {
    explicit Run(std::int64_t rows, const char* name)
        : dict(errors, bench::scratchCopy(syncFolder(rows), name))
        , subject(kvmateriasFile())
    {
        dict.kvmaterias.buffer.setInteger(KVM::NRO_REGISTRO, kSubject);
        dict.kvmaterias.access.fetch(KVM::CLAVE_PRINCIPAL);
        subject = dict.kvmaterias.buffer;
        for (DataFile* f : dict.all()) {
            f->access.recordCount(); // opened outside the timings
        }
        lastPosition = highestPosition();
    }

    std::int64_t highestPosition()
    {
        std::int64_t highest = 0;
        dict.kvseguir.access.readColumns({}, [&](const ColumnRow& row) {
            highest = row.position();
            return true;
        });
        return highest;
    }
    // Takes back the rows a first run created.
    void dropNewRows()
    {
        FileManager& seguir = dict.kvseguir.access;
        std::vector<std::int64_t> created;
        seguir.readColumns({}, [&](const ColumnRow& row) {
            if (row.position() > lastPosition) {
                created.push_back(row.position());
            }
            return true;
        });
        seguir.beginBatch();
        for (const std::int64_t position : created) {
            seguir.deleteAt(position);
        }
        seguir.endBatch();
    }

    ErrorService errors;
    Dictionary dict;
    Record subject;
    std::int64_t lastPosition = 0;
};

bool expected(const SyncResult& r, bool repeated)
{
    return r.ok && r.created == (repeated ? 0 : kNewRows) && r.deleted == 0;
}

// Times `sync` on a run; a first run drops the new rows between iterations,
// a repeated one runs once beforehand so that nothing is left to do.
template <class Sync> void timeSync(benchmark::State& state, const char* name, Sync sync)
{
    const bool repeated = state.range(1) != 0;
    Run run(state.range(0), name);
    if (repeated && !expected(synchroniseContents(run.dict, run.subject), false)) {
        state.SkipWithError("the first run did not create the rows");
        return;
    }
    for (auto _ : state) {
        if (!repeated) {
            state.PauseTiming();
            run.dropNewRows();
            state.ResumeTiming();
        }
        if (!sync(run, repeated)) {
            state.SkipWithError("unexpected result");
            return;
        }
    }
}

// (a) and (b): args are the rows of the tracking file and whether the run is
// a repeated one.
void BM_Sync(benchmark::State& state)
{
    timeSync(state, "sync", [](Run& run, bool repeated) {
        return expected(synchroniseContents(run.dict, run.subject), repeated);
    });
}
BENCHMARK(BM_Sync)
    ->ArgNames({"rows", "repeated"})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Args({2'000, 0})
    ->Args({2'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The reference run whole (small files only).
void BM_Reference(benchmark::State& state)
{
    timeSync(state, "reference", [](Run& run, bool repeated) {
        const test::ReferenceResult r = test::referenceSync(run.dict, run.subject);
        return r.ok && r.created == (repeated ? 0 : kNewRows) && r.deleted == 0;
    });
}
BENCHMARK(BM_Reference)
    ->ArgNames({"rows", "repeated"})
    ->Args({2'000, 0})
    ->Args({2'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

double seconds(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference's time on a file it cannot run whole, estimated from a
// bounded number of its searches and removal steps (the reported time is
// the estimate; the counters hold the measured parts).
void BM_ReferenceEstimated(benchmark::State& state)
{
    const bool repeated = state.range(1) != 0;
    constexpr std::int64_t kSearches = 3;
    constexpr std::int64_t kRemovalRows = 2'000;
    Run run(state.range(0), "estimate");
    if (repeated && !expected(synchroniseContents(run.dict, run.subject), false)) {
        state.SkipWithError("the first run did not create the rows");
        return;
    }
    const auto rowsAfterRun
        = static_cast<double>(run.dict.kvseguir.access.recordCount() + (repeated ? 0 : kNewRows));
    for (auto _ : state) {
        const double searchTime = seconds([&] {
            test::referenceSync(run.dict, run.subject, {kSearches, 0});
        }) / kSearches;
        // The first of these steps comes after no search at all.
        const double removalTime = seconds([&] {
            test::referenceSync(run.dict, run.subject, {0, kRemovalRows});
        }) / kRemovalRows;
        const double estimate = searchTime * kNewRows + removalTime * rowsAfterRun;
        state.SetIterationTime(estimate);
        state.counters["search_ms"] = searchTime * 1e3;
        state.counters["removal_step_us"] = removalTime * 1e6;
    }
}
BENCHMARK(BM_ReferenceEstimated)
    ->ArgNames({"rows", "repeated"})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({2'000, 0})
    ->Args({2'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
