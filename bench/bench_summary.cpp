// The summary of one subject at 1,000,000 tracking rows in a folder (the
// tab "Resumen", kvadmin summary): ours against plain SQL counting the same
// groups on the same indexes, in alternating rounds, medians and their
// ratio. Then the weekly LOGRADO line of that subject read from a history of
// 1,000,000 entries, the subject's own a year of an import and three marks
// a row.
//
//   bench_summary [ROUNDS] [HISTORY_ENTRIES]     (defaults: 21 rounds, 1,000,000 entries)
//
// The data sets are built once under $KV_BENCH_DIR (bench_data.h).

#include "bench/bench_data.h"
#include "bench/plain_sql.h"
#include "bench/rounds.h"
#include "data/access/class_summary.h"
#include "data/access/dictionary.h"
#include "data/access/weekly_logrado.h"
#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"
#include "reporting/error_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace kv;

namespace {

constexpr std::int64_t kRows = 1'000'000;
const QDate kToday(2026, 12, 13);

// The district's tracking rows with its catalogue beside them.
QString summaryFolder()
{
    const QString dir = bench::baseDir() + QStringLiteral("/district-summary-1m");
    if (QFile::exists(dir + QStringLiteral("/KVAPRENDE.TPS"))) {
        return dir;
    }
    const QString building = dir + QStringLiteral("-building");
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    QFile::copy(bench::trackingFile(kRows) + QStringLiteral("/KVSEGUIR.TPS"),
        building + QStringLiteral("/KVSEGUIR.TPS"));
    {
        ErrorService errors;
        Dictionary dict(errors, building);
        dict.kvaprende.access.beginBatch();
        bench::addCatalogue(dict.kvaprende.access);
        dict.kvaprende.access.endBatch();
    }
    QDir(dir).removeRecursively();
    QDir().rename(building, dir);
    return dir;
}

QString plainDatabase(const QString& folder)
{
    const QString path = bench::baseDir() + QStringLiteral("/district-summary-plain-1m.db");
    if (QFile::exists(path)) {
        return path;
    }
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    {
        ErrorService errors;
        Dictionary dict(errors, folder);
        bench::PlainDb db(building);
        for (DataFile* f : {&dict.kvseguir, &dict.kvaprende}) {
            bench::copyToPlain(f->access, db);
        }
    }
    QFile::rename(building, path);
    return path;
}

// Steps a statement of `subject` to its end, reading every column of every row.
std::int64_t readAll(bench::PlainStatement& stmt, std::int32_t subject)
{
    stmt.reset();
    sqlite3_bind_int(stmt.get(), 1, subject);
    std::int64_t bytes = 0;
    while (stmt.step() == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
            bytes += sqlite3_column_bytes(stmt.get(), c);
            sqlite3_column_text(stmt.get(), c);
        }
    }
    return bytes;
}

// A year of the subject's history: an import of every row in March, then
// three LOGRADO marks a row spread over the weeks; the rest of `entries`
// are of other subjects.
void writeHistory(Dictionary& dict, std::int32_t subject, const ClassSummary& summary, long long entries)
{
    RecordStore* store = dict.kvseguir.access.store();
    std::vector<HistoryEntry> batch;
    long long written = 0;
    const auto flush = [&](bool always) {
        if (always || batch.size() >= 5000) {
            store->recordHistory(batch);
            batch.clear();
        }
    };
    dict.kvseguir.access.beginBatch();
    Record row(kvseguirFile());
    HistoryEntry lastMark;
    for (const StudentFigures& s : summary.students) {
        for (const ContentFigures& c : summary.contents) {
            row.clear();
            row.setInteger(KVG::NRO_LEGAJO, s.legajo);
            row.setInteger(KVG::COD_MATERIA, subject);
            row.setText(KVG::CONTENIDO_PRIORIZADO, c.content);
            row.setMemo(KVG::APRENDIZAJE_TRABAJO, c.learning);
            HistoryEntry e = history::addedEntries({&row, 1}).front();
            e.local = QStringLiteral("2026-03-02 08:00:00");
            batch.push_back(e);
            for (int mark = 0; mark < 3; ++mark, ++written) {
                HistoryEntry m = e;
                m.kind = HistoryEntry::Kind::Changed;
                m.field = QStringLiteral("KVG:LOGRADO");
                m.before = mark == 1 ? QStringLiteral("X") : QString();
                m.after = mark == 1 ? QString() : QStringLiteral("X");
                m.local = QDate(2026, 3, 9).addDays((written * 7) % 270).toString(Qt::ISODate)
                    + QStringLiteral(" 10:00:00");
                batch.push_back(m);
                lastMark = m;
            }
            ++written;
            flush(false);
        }
    }
    for (HistoryEntry other = lastMark; written < entries; ++written) {
        other.subject = subject + 1 + written % 150;
        batch.push_back(other);
        flush(false);
    }
    flush(true);
    dict.kvseguir.access.endBatch();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    const long long entries = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
    const QString folder = summaryFolder();
    bench::PlainDb db(plainDatabase(folder));
    ErrorService errors;
    Dictionary dict(errors, folder);
    const std::int32_t subject = bench::district::subjectOf(1, 0);

    // The same groups: the catalogue in its order, the rows by content and
    // by student with their four marks.
    bench::PlainStatement catalogue(db,
        "SELECT NRO_ORDEN, CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO FROM KVAPRENDE WHERE COD_MATERIA = ?1 "
        "ORDER BY NRO_ORDEN");
    bench::PlainStatement byContent(db,
        "SELECT CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO, LOGRADO, PENDIENTE, ENPROCESO, PPI, COUNT(*) "
        "FROM KVSEGUIR WHERE COD_MATERIA = ?1 GROUP BY 1, 2, 3, 4, 5, 6");
    bench::PlainStatement byStudent(db,
        "SELECT NRO_LEGAJO, ALUMNO, LOGRADO, PENDIENTE, ENPROCESO, PPI, COUNT(*) "
        "FROM KVSEGUIR WHERE COD_MATERIA = ?1 GROUP BY 1, 2, 3, 4, 5, 6");
    ClassSummary summary;
    std::int64_t peerBytes = 0;
    const bench::Alternated t = bench::alternate(
        rounds, [&] { return bench::secondsOf([&] { readClassSummary(dict, subject, summary); }); },
        [&] {
            return bench::secondsOf([&] {
                peerBytes
                    = readAll(catalogue, subject) + readAll(byContent, subject) + readAll(byStudent, subject);
            });
        });
    int rows = 0;
    for (const StudentFigures& s : summary.students) {
        rows += s.counts.total();
    }
    const double ours = bench::median(t.ours) * 1e3;
    const double peer = bench::median(t.peer) * 1e3;
    std::printf("summary of subject %d (%d rows, %zu contents, %zu students) of %lld, folder: ours %.2f ms, "
                "plain SQL %.2f ms, ratio %.2f (%d rounds)\n",
        subject, rows, summary.contents.size(), summary.students.size(), static_cast<long long>(kRows), ours,
        peer, ours / peer, rounds);

    // The weekly line, on a scratch copy that takes the history.
    const QString scratch = bench::scratchCopy(folder, "summary-history");
    Dictionary withHistory(errors, scratch);
    writeHistory(withHistory, subject, summary, entries);
    std::vector<double> weekly;
    std::vector<WeekShare> weeks;
    for (int r = 0; r < rounds; ++r) {
        weekly.push_back(bench::secondsOf([&] {
            readWeeklyLogrado(withHistory, subject, summary.students.front().legajo, summary, kToday, weeks);
        }));
    }
    std::printf(
        "weekly line of subject %d, folder, %lld history entries (%d of the subject): median %.2f ms, "
        "%zu weeks\n",
        subject, entries, rows * 4, bench::median(weekly) * 1e3, weeks.size());
    return 0;
}
