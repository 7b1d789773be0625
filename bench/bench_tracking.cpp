// The tracking window on the district's files (bench/bench_data.h):
// KVSEGUIR of 1,000,000 rows (40 per student and subject, texts of 20 to
// 300 characters), the district's 5,000 students and a grade book of
// 100,000 rows, against the same window on the demo school. The teacher has
// the five subjects of a course of 31 students. Measures the time from
// changing the highlighted subject to all lists filled, and from changing
// the highlighted student to the tracking list filled (40 rows), and
// reports the process's peak memory.

#include "bench/bench_data.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "format/dialog_units.h"
#include "resources/kv_resources.h"
#include "shell/browse_list.h"
#include "tracking/tracking_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

using namespace kv;

constexpr int kTeacher = 20345678;
constexpr int kCourse = 1;

// The big school: the district's tracking file, students and grade book,
// and the subjects of one course given to the teacher.
QString bigSchool()
{
    const QString dir = bench::baseDir() + QStringLiteral("/district-school-1m");
    if (QFile::exists(dir + QStringLiteral("/KVLIBRETA.TPS"))) {
        return dir;
    }
    const QString building = dir + QStringLiteral("-building");
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    QFile::copy(bench::trackingFile(1'000'000) + QStringLiteral("/KVSEGUIR.TPS"),
        building + QStringLiteral("/KVSEGUIR.TPS"));
    {
        ErrorService errors;
        Dictionary d(errors, building);
        for (DataFile* f : {&d.kvmaterias, &d.kvaluap, &d.kvlibreta}) {
            f->access.beginBatch();
        }
        bench::addSubjects(d.kvmaterias.access, kTeacher, kCourse);
        bench::addStudents(d.kvaluap.access);
        // A row per student and subject, for this year and three before it
        // (their subjects numbered from 1000, 2000 and 3000 on).
        using namespace bench::district;
        std::int32_t number = 0;
        for (int year = 0; year < 4; ++year) {
            for (int course = 1; course <= courseCount(); ++course) {
                for (int j = 0; j < kSubjectsPerCourse; ++j) {
                    for (int i = 0; i < studentCount(course); ++i) {
                        const std::int32_t legajo = firstStudentOf(course) + i;
                        bench::insertOrStop(d.kvlibreta.access,
                            {{"KVL:NRO_REGISTRO", ++number}, {"KVL:NRO_LEGAJO", legajo},
                                {"KVL:COD_MATERIA", subjectOf(course, j) + 1000 * year},
                                {"KVL:ALUMNO", CutText {studentName(legajo)}},
                                {"KVL:FINAL1", (legajo + j) % 3 == 0 ? "MB" : "B"}});
                    }
                }
            }
        }
        for (DataFile* f : {&d.kvmaterias, &d.kvaluap, &d.kvlibreta}) {
            f->access.endBatch();
        }
    }
    QDir(dir).removeRecursively();
    QDir().rename(building, dir);
    return dir;
}

QString demoSchool()
{
    const QString dir = bench::baseDir() + QStringLiteral("/demo");
    if (!QFile::exists(dir + QStringLiteral("/KVMaterias.TPS"))) {
        QDir().mkpath(dir);
        QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/kvadmin"),
            {QStringLiteral("--dir"), dir, QStringLiteral("demo")});
    }
    return dir;
}

struct OpenWindow {
    explicit OpenWindow(const QString& dir)
        : app(dir)
    {
        app.dict.kvmaterias.buffer.setInteger(KVM::DNI_DOCENTE, kTeacher);
        app.dict.kvmaterias.access.fetch(KVM::CLAVE_DNI_PROFESOR);
        window = std::make_unique<TrackingWindow>(app, Teacher {kTeacher, QString()});
        window->openModeless();
    }
    ~OpenWindow() { window->closeModeless(); }
    AppState app;
    std::unique_ptr<TrackingWindow> window;
};

long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

// What the lists showed (tracking rows on average, students at the end),
// so that a figure over empty lists is seen as one, and the peak memory.
void countShown(benchmark::State& state, OpenWindow& w, std::int64_t trackingRows)
{
    state.counters["tracking_rows"] = static_cast<double>(trackingRows)
        / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["students"] = w.window->students().rowCount();
    state.counters["peak_MB"] = static_cast<double>(peakMemoryKb()) / 1024.0;
}

void changeSubject(benchmark::State& state, const QString& dir)
{
    OpenWindow w(dir);
    const int subjects = w.window->subjects().rowCount();
    int i = 0;
    std::int64_t shown = 0;
    for (auto _ : state) {
        w.window->subjectList()->setCurrentIndex(++i % subjects);
        shown += w.window->tracking().rowCount();
    }
    countShown(state, w, shown);
}

void changeStudent(benchmark::State& state, const QString& dir)
{
    OpenWindow w(dir);
    const int students = w.window->students().rowCount();
    int i = 0;
    std::int64_t shown = 0;
    for (auto _ : state) {
        w.window->students().setCurrentRow(++i % students);
        shown += w.window->tracking().rowCount();
    }
    countShown(state, w, shown);
}

void BM_SubjectChange_Large(benchmark::State& s)
{
    changeSubject(s, bigSchool());
}
void BM_SubjectChange_Demo(benchmark::State& s)
{
    changeSubject(s, demoSchool());
}
void BM_StudentChange_Large(benchmark::State& s)
{
    changeStudent(s, bigSchool());
}
void BM_StudentChange_Demo(benchmark::State& s)
{
    changeStudent(s, demoSchool());
}
BENCHMARK(BM_SubjectChange_Demo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubjectChange_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentChange_Demo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentChange_Large)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    kv::initResources();
    kv::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
