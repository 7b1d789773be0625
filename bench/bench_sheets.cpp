// Printed sheets: a subject with 1,000 grade-book rows (progress sheet) and
// one with 5,000 tracking rows (contents sheet, 200 students of 25 contents).
// Measured: the page model built from the file, and the PDF written from the
// file (pages built and drawn). Targets: pages under 300 ms, PDF under 3 s.
//
// The data folder is built once per run in a temporary folder.

#include "bench/bench_data.h"
#include "data/access/dictionary.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "reporting/error_service.h"
#include "sheets/sheet_definition.h"
#include "sheets/sheet_pdf.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace kv;

// The subject numbers that build() writes into the subject record, so that each sheet reads only
// its own rows: 1 for the progress sheet, 2 for the contents sheet.
constexpr std::int32_t kProgressSubject = 1;
constexpr std::int32_t kContentsSubject = 2;
constexpr int kGradeRows = 1000;
// 200 students times 25 contents gives the 5,000 tracking rows.
constexpr int kStudents = 200;
constexpr int kContents = 25;

QString studentName(int n)
{
    // The number is padded to four digits, so n = 7 gives "... María José 0007".
    return QStringLiteral("GONZÁLEZ PEÑA, María José %1").arg(n, 4, 10, QLatin1Char('0'));
}

void fillFolder(Dictionary& dict)
{
    FileManager& grades = dict.kvlibreta.access;
    // All inserts of each file happen between one beginBatch() and its endBatch().
    grades.beginBatch();
    for (int n = 0; n < kGradeRows; ++n) {
        // FINAL1 is "B" only when n is a multiple of 3 (n = 0 gives "B", n = 1 gives "MB"); FINAL2
        // is "S" for odd n and empty otherwise.
        bench::insertOrStop(grades,
            {{"KVL:NRO_REGISTRO", n + 1}, {"KVL:COD_MATERIA", kProgressSubject},
                {"KVL:ALUMNO", CutText {studentName(n)}},
                {"KVL:MATERIAS", CutText {QStringLiteral("Matemática")}}, {"KVL:FINAL1", n % 3 ? "MB" : "B"},
                {"KVL:FINAL2", n % 2 ? "S" : ""}});
    }
    grades.endBatch();

    FileManager& tracking = dict.kvseguir.access;
    tracking.beginBatch();
    for (int s = 0; s < kStudents; ++s) {
        for (int c = 0; c < kContents; ++c) {
            // LOGRADO is "X" for c = 0, 4, …, 24 (7 of 25 contents) and PENDIENTE for c = 1, 5, …,
            // 21 (6 of 25); OBSPPI has text only for c = 0, 7, 14, 21.
            bench::insertOrStop(tracking,
                {{"KVG:COD_MATERIA", kContentsSubject}, {"KVG:ALUMNO", CutText {studentName(s)}},
                    {"KVG:MATERIAS", CutText {QStringLiteral("Prácticas del Lenguaje")}},
                    {"KVG:CONTENIDO_PRIORIZADO",
                        CutText {
                            QStringLiteral("Lectura y escritura de textos narrativos breves, contenido %1")
                                .arg(c)}},
                    {"KVG:LOGRADO", c % 4 == 0 ? "X" : "-"}, {"KVG:PENDIENTE", c % 4 == 1 ? "X" : "-"},
                    {"KVG:APRENDIZAJE_TRABAJO",
                        CutText {QStringLiteral("Reconoce la estructura de un cuento y la secuencia de sus "
                                                "hechos principales.")}},
                    {"KVG:OBSPPI",
                        CutText {c % 7 == 0 ? QStringLiteral("Trabaja con apoyo de la maestra integradora.")
                                            : QString()}}});
        }
    }
    tracking.endBatch();
}

// One data folder for the whole run, with the caller's subject.
struct School {
    School()
        : dict(errors, folder.path())
    {
        fillFolder(dict);
        // The subject's other fields are set once here; its NRO_REGISTRO is set on a copy in
        // build().
        bench::fillOrStop(subject,
            {{"KVM:PROFESOR", u"GONZÁLEZ, María Inés"}, {"KVM:CICLO", "Segundo Ciclo"}, {"KVM:CURSO", 4},
                {"KVM:DIVISION", "A"}, {"KVM:TURNO", u"Mañana"}});
    }
    // Declared before dict because members are initialised in declaration order, so folder.path()
    // already exists when dict is built from it.
    QTemporaryDir folder;
    ErrorService errors;
    Dictionary dict;
    Record subject {kvmateriasFile()}; // as the tracking window hands it
};

School& school()
{
    // Built on the first call; main() makes that call before any benchmark runs, so building the
    // folder is never timed.
    static School s;
    return s;
}

// 0: the progress sheet, 1: the contents sheet.
const sheets::SheetDefinition& sheetOf(std::int64_t which)
{
    // Any value other than 0 selects the contents sheet.
    return which == 0 ? sheets::progressSheet() : sheets::contentsSheet();
}

sheets::SheetDocument build(const sheets::SheetDefinition& sheet)
{
    Dictionary& dict = school().dict;
    // A copy, so that setting the subject number for one sheet leaves the shared record unchanged.
    Record subject = school().subject;
    subject.setInteger(
        KVM::NRO_REGISTRO, &sheet == &sheets::progressSheet() ? kProgressSubject : kContentsSubject);
    return *sheets::buildSheet(sheet, dict, subject);
}

void BM_PageModel(benchmark::State& state, std::int64_t which)
{
    const sheets::SheetDefinition& sheet = sheetOf(which);
    std::size_t pages = 0;
    for (auto _ : state) {
        // Only the last iteration's page count is kept and reported as the "pages" counter.
        pages = build(sheet).pages.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK_CAPTURE(BM_PageModel, progress_1000_rows, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_PageModel, contents_5000_rows, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Pdf(benchmark::State& state, std::int64_t which)
{
    const sheets::SheetDefinition& sheet = sheetOf(which);
    // Every iteration writes the same file inside the temporary folder, replacing the previous
    // PDF.
    const QString path = school().folder.filePath(QStringLiteral("Planilla.pdf"));
    for (auto _ : state) {
        QString error;
        if (!sheets::writeSheetPdf(build(sheet), path, &error)) {
            // The write's own error text becomes the reason the benchmark is marked as failed.
            state.SkipWithError(qPrintable(error));
        }
    }
}
BENCHMARK_CAPTURE(BM_Pdf, progress_1000_rows, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_Pdf, contents_5000_rows, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no window opens.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A platform the caller has already chosen is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument that Google Benchmark does not recognise ends the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    school();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
