// The tracking window on the district's files (bench/bench_data.h):
// KVSEGUIR of 1,000,000 rows (40 per student and subject, texts of 20 to
// 300 characters), the district's 5,000 students and a grade book of
// 100,000 rows, against the same window on the demo school. The teacher has
// the five subjects of a course of 31 students. Measures the time from
// changing the highlighted subject to all lists filled, and from changing
// the highlighted student to the tracking list filled (40 rows), and
// reports the process's peak memory.
//
// First, on the big school, both changes against plain SQL reading the same
// rows of the same columns from a plain copy of the files (bench/plain_sql.h),
// alternating in one run (--rounds, default 15), medians and their ratio:
// a student change is the student's rows of the subject in entry order; a
// subject change is also the course's students and the subject's grade book.

#include "bench/bench_data.h"
#include "bench/plain_sql.h"
#include "bench/rounds.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "format/dialog_units.h"
#include "shell/browse_list.h"
#include "shell/offscreen_screen.h"
#include "tracking/tracking_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>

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
        Record subject(app.dict.kvmaterias.access.def());
        subject.setInteger(KVM::DNI_DOCENTE, kTeacher);
        app.dict.kvmaterias.access.fetch(KVM::CLAVE_DNI_PROFESOR, subject, subject);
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

// The big school's tracking file, students and grade book in plain tables.
QString plainSchool()
{
    const QString path = bench::baseDir() + QStringLiteral("/district-school-plain.db");
    if (QFile::exists(path)) {
        return path;
    }
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    {
        ErrorService errors;
        Dictionary d(errors, bigSchool());
        bench::PlainDb db(building);
        for (DataFile* f : {&d.kvseguir, &d.kvaluap, &d.kvlibreta}) {
            bench::copyToPlain(f->access, db);
        }
    }
    QFile::rename(building, path);
    return path;
}

// The lists' rows read by plain SQL, each column taken as a text.
class PlainLists {
public:
    explicit PlainLists(const QString& path)
        : db_(path)
        , tracking_(db_,
              "SELECT CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO, LOGRADO, PENDIENTE, ENPROCESO, PPI, OBSPPI, "
              "NRO_ORDEN, ALUMNO, NRO_LEGAJO, COD_MATERIA, NRO_REGISTRO FROM KVSEGUIR "
              "WHERE NRO_LEGAJO = ?1 AND COD_MATERIA = ?2 ORDER BY NRO_ORDEN, pos")
        , students_(db_,
              "SELECT APELLIDO_NOMBRE, LEGAJO, DNI, SEXO, COD_CURSO FROM KVALUAP WHERE COD_CURSO = ?1 "
              "ORDER BY APELLIDO_NOMBRE COLLATE NOCASE, pos")
        , gradeBook_(db_,
              "SELECT NRO_LEGAJO, ALUMNO, FINAL1, FINAL2, FINALANUAL, ETAPA28, ETAPA29, ETAPA30, "
              "NRO_REGISTRO, "
              "COD_MATERIA FROM KVLIBRETA WHERE COD_MATERIA = ?1 ORDER BY ALUMNO, pos")
    {
    }

    int student(std::int32_t legajo, std::int32_t subject)
    {
        sqlite3_bind_int(tracking_.get(), 1, legajo);
        sqlite3_bind_int(tracking_.get(), 2, subject);
        return rows(tracking_);
    }

    int subject(std::int32_t subject, int course, std::int32_t firstLegajo)
    {
        sqlite3_bind_int(students_.get(), 1, course);
        sqlite3_bind_int(gradeBook_.get(), 1, subject);
        return rows(students_) + rows(gradeBook_) + student(firstLegajo, subject);
    }

private:
    int rows(bench::PlainStatement& stmt)
    {
        int n = 0;
        while (stmt.step() == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
                cell_.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), c)));
            }
            ++n;
        }
        stmt.reset();
        return n;
    }

    bench::PlainDb db_;
    bench::PlainStatement tracking_;
    bench::PlainStatement students_;
    bench::PlainStatement gradeBook_;
    std::string cell_;
};

void compareWithPlainSql(int rounds)
{
    constexpr int kChanges = 50;
    std::fprintf(stderr, "preparing the comparison with plain SQL...\n");
    const QString plainPath = plainSchool();
    OpenWindow w(bigSchool());
    PlainLists plain(plainPath);
    using namespace bench::district;
    const std::int32_t first = firstStudentOf(kCourse);
    const int students = w.window->students().rowCount();
    const int subjects = w.window->subjects().rowCount();
    if (students != studentCount(kCourse) || subjects != kSubjectsPerCourse) {
        qFatal("the window shows %d students and %d subjects", students, subjects);
    }
    int i = 0;
    int j = 0;
    const bench::Alternated student = bench::alternate(
        rounds,
        [&] {
            return bench::secondsOf([&] {
                for (int n = 0; n < kChanges; ++n) {
                    w.window->students().setCurrentRow(++i % students);
                    benchmark::DoNotOptimize(w.window->tracking().rowCount());
                }
            }) / kChanges;
        },
        [&] {
            return bench::secondsOf([&] {
                for (int n = 0; n < kChanges; ++n) {
                    if (plain.student(first + ++j % students, subjectOf(kCourse, 0)) != kEntriesPerSubject) {
                        qFatal("plain SQL read a wrong number of tracking rows");
                    }
                }
            }) / kChanges;
        });
    const bench::Alternated subject = bench::alternate(
        rounds,
        [&] {
            return bench::secondsOf([&] {
                for (int n = 0; n < kChanges; ++n) {
                    w.window->subjectList()->setCurrentIndex(++i % subjects);
                    benchmark::DoNotOptimize(w.window->tracking().rowCount());
                }
            }) / kChanges;
        },
        [&] {
            return bench::secondsOf([&] {
                for (int n = 0; n < kChanges; ++n) {
                    benchmark::DoNotOptimize(
                        plain.subject(subjectOf(kCourse, ++j % subjects), kCourse, first));
                }
            }) / kChanges;
        });
    std::printf(
        "tracking window on 1,000,000 tracking rows, medians of %d alternating rounds of %d changes\n",
        rounds, kChanges);
    std::printf("%-15s  %9s  %13s  %10s\n", "change", "ours ms", "plain SQL ms", "ours/plain");
    for (const auto& [name, t] : {std::pair {"student", student}, std::pair {"subject", subject}}) {
        const double o = bench::median(t.ours);
        const double p = bench::median(t.peer);
        std::printf("%-15s  %9.3f  %13.3f  %9.1fx\n", name, o * 1e3, p * 1e3, o / p);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const kv::FullHdOffscreenScreen screen; // the tracking window as designed
    QApplication qapp(argc, argv);
    kv::installFontSubstitutions();
    int rounds = 15;
    bool compare = true;
    // Our own flags are taken out before Google Benchmark sees the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-compare") == 0) {
            compare = false;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (compare) {
        compareWithPlainSql(rounds);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
