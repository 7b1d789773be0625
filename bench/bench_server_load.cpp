// Many stations working on the school server at once. Each station is a
// thread with its own connection doing a teacher's day in a loop:
//  - subject change: the list of the student's rows of one subject (~40
//    rows through KVG:CLAVE_MATERIA_LEGAJO) and the first page of the
//    course in that subject by name (30 rows, KVG:CLAVE_CODMATERIA_ALUALFA);
//  - a mark written (KVG:VALORACION_FINAL) and an X stored (KVG:LOGRADO),
//    each an update with the change check, as the tracking window does;
//  - now and then a synchronisation, stood in for by one batch that adds a
//    subject's 40 rows and removes those the previous one added.
// Reported per operation: median and 99th percentile latency, throughput.
// At the end every write is checked against the rows: the last mark and X
// of every row a station wrote, and the added rows each station kept.
//
//
// A teacher reads the list before writing a mark: with --pause MS each
// station waits between its actions, a random time around MS (half to one
// and a half of it), as a person at the keyboard does. Without it the
// stations work flat out, which measures what the server can take, and
// their latencies are mostly time spent queueing for the two cores.
//
//   bench_server_load --server CONNINFO [--stations N] [--seconds S] [--schools K] [--pause MS]

#include "bench/bench_data.h"
#include "bench/server_bench.h"
#include "data/access/file_manager.h"
#include "data/access/key_reader.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "reporting/error_service.h"

#include <QCoreApplication>
#include <QHash>
#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

namespace {

using namespace kv;
using Clock = std::chrono::steady_clock;

// A school: 25 students, 10 subjects of its own, 40 contents per subject:
// 10,000 tracking rows.
constexpr int kStudents = 25;
constexpr int kSubjects = 10;
constexpr int kContents = 40;
constexpr int kRowsPerSchool = kStudents * kSubjects * kContents;
constexpr int kSyncEvery = 20; // subject changes between two synchronisations
constexpr int kAddedStudent = 9'000'000; // NRO_LEGAJO of rows a synchronisation adds, plus the station

struct Options {
    QString server;
    int stations = 10;
    int seconds = 5;
    int schools = 10;
    int pauseMs = 0;
};

[[noreturn]] void stop(const QString& why)
{
    std::fprintf(stderr, "bench_server_load: %s\n", qPrintable(why));
    std::exit(1);
}

int subjectOf(int school, int subject)
{
    return school * 100 + subject + 1;
}

int studentOf(int school, int student)
{
    return school * 1000 + student + 1;
}

void fillRow(Record& r, int number, int school, int student, int subject, int content)
{
    bench::fillOrStop(r,
        {{"KVG:NRO_REGISTRO", number}, {"KVG:NRO_LEGAJO", studentOf(school, student)},
            {"KVG:COD_MATERIA", subjectOf(school, subject)}, {"KVG:NRO_ORDEN", content + 1},
            {"KVG:ALUMNO", CutText {QStringLiteral("GONZÁLEZ, MARÍA %1").arg(student)}},
            {"KVG:MATERIAS", CutText {QStringLiteral("Prácticas del Lenguaje %1").arg(subject)}},
            {"KVG:CONTENIDO_PRIORIZADO",
                CutText {QStringLiteral("Lectura y escritura de textos narrativos breves, número %1")
                             .arg(content)}},
            {"KVG:COD_CURSO", school * 10 + 1}, {"KVG:DOCENTE", CutText {QStringLiteral("PÉREZ, ANA")}},
            {"KVG:APRENDIZAJE_TRABAJO",
                CutText {QStringLiteral(
                    "Reconoce la estructura de un cuento y la secuencia de sus hechos principales.")}}});
}

// The school's rows, school after school, added in one batch per school.
void buildSchools(const QString& server, int schools)
{
    server::ServerStorage storage(server);
    auto store = storage.storeFor(kvseguirFile());
    if (!store->opening().open().ok()) {
        stop(store->opening().errorText());
    }
    const auto start = Clock::now();
    std::vector<Record> rows(kRowsPerSchool, Record(kvseguirFile()));
    int number = 0;
    for (int school = 0; school < schools; ++school) {
        int i = 0;
        for (int student = 0; student < kStudents; ++student) {
            for (int subject = 0; subject < kSubjects; ++subject) {
                for (int content = 0; content < kContents; ++content) {
                    fillRow(rows[i++], ++number, school, student, subject, content);
                }
            }
        }
        int failed = 0;
        if (!store->beginBatch() || store->bulkLoad().insertMany(rows, failed) != Status::Ok
            || !store->commitBatch()) {
            stop(store->bulkLoad().errorText() + store->errorText());
        }
    }
    std::printf("school of %d schools (%d tracking rows) built in %.1f s\n", schools, number,
        bench::millisecondsSince(start) / 1000.0);
}

struct Timings {
    std::vector<double> listFill, markWrite, xStored, sync;
    int changed = 0; // updates refused because another station changed the row
};

struct Written {
    QHash<std::int32_t, QString> marks; // last mark per row number
    QHash<std::int32_t, QString> xs; // last LOGRADO per row number
    std::int64_t added = 0, removed = 0;
};

class Station {
public:
    Station(int id, const QString& server, const Options& o)
        : id_(id)
        , school_(id % o.schools)
        , student_(id / o.schools % kStudents)
        , storage_(server)
        , file_(kvseguirFile(), errors_, storage_.storeFor(kvseguirFile()))
        , byStudent_(file_, KVG::CLAVE_MATERIA_LEGAJO)
        , byName_(file_, KVG::CLAVE_CODMATERIA_ALUALFA)
        , random_(static_cast<unsigned>(id))
        , pauseMs_(o.pauseMs)
    {
    }

    // Stations open one after the other: opening checks the layout under
    // one lock for the whole school, and 200 at the same instant wait
    // longer for it than the lock wait allows.
    void open()
    {
        if (!file_.open()) {
            stop(QStringLiteral("station %1: %2").arg(id_).arg(file_.lastErrorText()));
        }
    }

    void run(Clock::time_point until)
    {
        for (int round = 0; Clock::now() < until; ++round) {
            const int subject = static_cast<int>(random_() % kSubjects);
            std::vector<std::int32_t> numbers = fillLists(subject);
            if (numbers.empty()) {
                stop(QStringLiteral("station %1 found no rows").arg(id_));
            }
            const std::int32_t row = numbers[random_() % numbers.size()];
            think();
            write(row, KVG::VALORACION_FINAL, QStringLiteral("%1:%2").arg(id_).arg(round), timings.markWrite,
                written.marks);
            think();
            write(
                row, KVG::LOGRADO, round % 2 ? QStringLiteral("X") : QString(), timings.xStored, written.xs);
            if (round % kSyncEvery == kSyncEvery - 1) {
                synchronise(subject);
            }
            think();
        }
    }

    Timings timings;
    Written written;

private:
    void think()
    {
        if (pauseMs_ > 0) {
            std::uniform_int_distribution<int> around(pauseMs_ / 2, pauseMs_ * 3 / 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(around(random_)));
        }
    }

    std::vector<std::int32_t> fillLists(int subject)
    {
        const auto start = Clock::now();
        Record key(kvseguirFile());
        key.setInteger(KVG::COD_MATERIA, subjectOf(school_, subject));
        key.setInteger(KVG::NRO_LEGAJO, studentOf(school_, student_));
        std::vector<std::int32_t> numbers;
        byStudent_.setPrefixRange(key, 2);
        byStudent_.read(Direction::Forward, std::nullopt, 50, [&](const KeyAnchor&, const Record& r) {
            numbers.push_back(r.integer(KVG::NRO_REGISTRO));
            return true;
        });
        byName_.setPrefixRange(key, 1);
        int course = 0;
        byName_.read(Direction::Forward, std::nullopt, 30, [&](const KeyAnchor&, const Record&) {
            ++course;
            return true;
        });
        timings.listFill.push_back(bench::millisecondsSince(start));
        return numbers;
    }

    void write(std::int32_t number, int field, const QString& value, std::vector<double>& times,
        QHash<std::int32_t, QString>& last)
    {
        buffer_.setInteger(KVG::NRO_REGISTRO, number);
        if (file_.fetch(KVG::CLAVE_PRIMARIA, buffer_, buffer_) != Status::Ok) {
            stop(QStringLiteral("station %1: row %2 is gone").arg(id_).arg(number));
        }
        if (!buffer_.setText(field, value)) {
            stop(QStringLiteral("a value does not fit"));
        }
        const auto start = Clock::now();
        const Status s = file_.tryUpdate(buffer_);
        times.push_back(bench::millisecondsSince(start));
        if (s == Status::Ok) {
            last[number] = value;
        } else if (s == Status::Changed) {
            ++timings.changed;
        } else {
            stop(QStringLiteral("station %1: update failed: %2").arg(id_).arg(file_.lastErrorText()));
        }
    }

    // Adds a subject's rows for a student of the station's own and removes
    // those the previous synchronisation added, in one batch.
    void synchronise(int subject)
    {
        const auto start = Clock::now();
        RecordStore* store = file_.store();
        std::vector<Record> rows(kContents, Record(kvseguirFile()));
        std::vector<std::int32_t> numbers;
        for (int c = 0; c < kContents; ++c) {
            const int number = 100'000'000 + id_ * 1'000'000 + nextAdded_++;
            fillRow(rows[c], number, school_, 0, subject, c);
            rows[c].setInteger(KVG::NRO_LEGAJO, kAddedStudent + id_);
            numbers.push_back(number);
        }
        int failed = 0;
        bool ok = file_.beginBatch() && store->bulkLoad().insertMany(rows, failed) == Status::Ok;
        Record scratch(kvseguirFile());
        for (std::size_t i = 0; ok && i < previous_.size(); ++i) {
            scratch.setInteger(KVG::NRO_REGISTRO, previous_[i]);
            ok = file_.fetch(KVG::CLAVE_PRIMARIA, scratch, scratch) == Status::Ok
                && file_.tryDelete() == Status::Ok;
        }
        if (!ok || !file_.endBatch()) {
            file_.abandonBatch();
            stop(QStringLiteral("station %1: synchronisation failed: %2").arg(id_).arg(store->errorText()));
        }
        written.added += kContents;
        written.removed += static_cast<std::int64_t>(previous_.size());
        previous_ = std::move(numbers);
        timings.sync.push_back(bench::millisecondsSince(start));
    }

    const int id_;
    const int school_;
    const int student_;
    ErrorService errors_;
    Record buffer_ {kvseguirFile()};
    server::ServerStorage storage_;
    FileManager file_;
    KeyReader byStudent_;
    KeyReader byName_;
    std::mt19937 random_;
    int pauseMs_;
    std::vector<std::int32_t> previous_;
    int nextAdded_ = 0;
};

// Every last mark and X a station wrote is in its row, and each station's
// added rows are there exactly as many times as it kept them.
bool writesKept(const QString& server, const std::vector<std::unique_ptr<Station>>& stations)
{
    server::ServerStorage storage(server);
    auto store = storage.storeFor(kvseguirFile());
    store->opening().open();
    const ColumnRef columns[]
        = {{ColumnRef::Kind::Field, KVG::NRO_REGISTRO}, {ColumnRef::Kind::Field, KVG::NRO_LEGAJO},
            {ColumnRef::Kind::Field, KVG::VALORACION_FINAL}, {ColumnRef::Kind::Field, KVG::LOGRADO}};
    QHash<std::int32_t, std::pair<QString, QString>> stored;
    std::map<std::int64_t, std::int64_t> addedRows;
    store->readColumns(columns, [&](const ColumnRow& row) {
        const auto number = static_cast<std::int32_t>(row.integer(0));
        stored.insert(number,
            {QString::fromUtf8(row.text(2).data(), static_cast<qsizetype>(row.text(2).size())),
                QString::fromUtf8(row.text(3).data(), static_cast<qsizetype>(row.text(3).size()))});
        if (row.integer(1) >= kAddedStudent) {
            ++addedRows[row.integer(1) - kAddedStudent];
        }
        return true;
    });
    int lost = 0;
    for (std::size_t id = 0; id < stations.size(); ++id) {
        const Written& w = stations[id]->written;
        for (auto it = w.marks.begin(); it != w.marks.end(); ++it) {
            lost += stored.value(it.key()).first != it.value();
        }
        for (auto it = w.xs.begin(); it != w.xs.end(); ++it) {
            lost += stored.value(it.key()).second != it.value();
        }
        const std::int64_t kept = addedRows[static_cast<std::int64_t>(id)];
        if (kept != w.added - w.removed) {
            std::printf("station %zu: %lld added rows stored, %lld expected\n", id,
                static_cast<long long>(kept), static_cast<long long>(w.added - w.removed));
            ++lost;
        }
    }
    return lost == 0;
}

void report(const char* what, const std::vector<double>& ms, double seconds)
{
    std::printf("  %-12s %8zu ops  %8.1f ops/s   median %7.2f ms   p99 %7.2f ms\n", what, ms.size(),
        static_cast<double>(ms.size()) / seconds, bench::percentile(ms, 0.5), bench::percentile(ms, 0.99));
}

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const int value = args[i + 1].toInt();
        if (name == QLatin1String("--server")) {
            o.server = args[i + 1];
        } else if (name == QLatin1String("--stations")) {
            o.stations = value;
        } else if (name == QLatin1String("--seconds")) {
            o.seconds = value;
        } else if (name == QLatin1String("--schools")) {
            o.schools = value;
        } else if (name == QLatin1String("--pause")) {
            o.pauseMs = value;
        } else {
            stop(QStringLiteral("unknown option %1").arg(name));
        }
    }
    if (o.server.isEmpty() || o.stations <= 0 || o.seconds <= 0 || o.schools <= 0 || o.pauseMs < 0) {
        stop(QStringLiteral(
            "usage: --server CONNINFO [--stations N] [--seconds S] [--schools K] [--pause MS]"));
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    const QString server = bench::freshSchema(o.server, QStringLiteral("load"));
    buildSchools(server, o.schools);

    std::vector<std::unique_ptr<Station>> stations;
    for (int id = 0; id < o.stations; ++id) {
        stations.push_back(std::make_unique<Station>(id, server, o));
        stations.back()->open();
    }
    const auto until = Clock::now() + std::chrono::seconds(o.seconds);
    const auto start = Clock::now();
    {
        std::vector<std::jthread> threads;
        for (auto& station : stations) {
            threads.emplace_back([&station, until] { station->run(until); });
        }
    }
    const double seconds = bench::millisecondsSince(start) / 1000.0;

    Timings all;
    for (const auto& s : stations) {
        for (auto [to, from] :
            {std::pair {&all.listFill, &s->timings.listFill}, {&all.markWrite, &s->timings.markWrite},
                {&all.xStored, &s->timings.xStored}, {&all.sync, &s->timings.sync}}) {
            to->insert(to->end(), from->begin(), from->end());
        }
        all.changed += s->timings.changed;
    }
    std::printf("%d stations, %d schools, %.1f s, %s:\n", o.stations, o.schools, seconds,
        o.pauseMs > 0 ? qPrintable(QStringLiteral("a pause of about %1 ms between actions").arg(o.pauseMs))
                      : "no pause between actions");
    report("list fill", all.listFill, seconds);
    report("mark write", all.markWrite, seconds);
    report("X stored", all.xStored, seconds);
    report("sync batch", all.sync, seconds);
    std::printf("  updates refused as changed by another station: %d\n", all.changed);
    const bool kept = writesKept(server, stations);
    std::printf("  every write kept, none duplicated: %s\n", kept ? "yes" : "NO");
    bench::dropSchema(o.server, QStringLiteral("load"));
    return kept ? 0 : 1;
}
