// The content synchronisation of one subject (40 catalogue entries, 35
// students) on the district's tracking file (bench/bench_data.h) at 100,000
// and 1,000,000 rows, side by side, against plain SQL doing the same two
// phases on the same rows, alternating in one run:
//  - a first run, which creates 1,400 rows (taken back, untimed, before the
//    next round), and
//  - a repeated run, which finds them and creates nothing.
// Each run has both phases: creation for the subject, then removal over
// every subject. The catalogue holds the entry of every row of the file, so
// nothing is removed, but every row's entry has to be checked.
// Targets: ours under 50 ms (first run) and 30 ms (repeated) at 1,000,000
// rows, at least 10 times faster than the peer in the same run, and at most
// half the time of the skip-scan peer (below).
//
// The peer (bench/plain_sql.h) holds the same rows in plain tables with the
// same columns and an index per key, and does in one transaction:
//   creation: INSERT ... SELECT the subject's entries (in record order)
//             times its course's students (in name order) that have no
//             row yet (NOT EXISTS), numbered from the highest number on;
//   removal:  DELETE the rows for which NOT EXISTS an entry of the same
//             subject, content and learning.
// Its catalogue also gets an index on (subject, content, learning), as our
// catalogue has its link key, so that the removal does not compare texts
// entry by entry. The second peer removes instead by walking the distinct
// identities through that index (skipScanRemoval()), as a database engineer
// would write it for speed. For names in the order our key gives, its student table keeps
// their rank in that key. Once per size the bench checks that both created
// the same rows, numbered alike.
//
//   bench_sync [--rounds N] [--rows 100000,1000000] [--kvadmin PATH]
//
// With --kvadmin, the first run is also compared as whole processes:
// kvadmin sync against the sqlite3 shell running the creation and the
// skip-scan removal, each on a fresh copy of the data; and against the shell
// also writing the created rows' history entries (each holding its whole row
// as JSON) into a history like the one our tracking file holds, a copy of
// the plain tables with an entry for each of their rows.
//
// The data is built once into $KV_BENCH_DIR (default /tmp/kvapp-bench)
// and copied for each run.

#include "bench/bench_data.h"
#include "bench/peer_history.h"
#include "bench/plain_sql.h"
#include "bench/rounds.h"
#include "catalogue/sync/content_sync.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/sqlite/sqlite_history.h"
#include "reporting/error_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kv;
using bench::district::kSubjects;

constexpr std::int32_t kSubject = kSubjects + 1; // the district's subjects are 1 to 200
constexpr int kEntries = 40;
constexpr int kStudents = 35;
constexpr int kNewRows = kEntries * kStudents;
constexpr std::int32_t kFirstStudent = 10'001; // the district's legajos end at 5,000

int syncCourse()
{
    return bench::district::courseCount() + 1;
}

// The subject to synchronise: a new course of 35 students and 40 entries.
void addSyncedSubject(Dictionary& dict)
{
    bench::insertOrStop(dict.kvmaterias.access,
        {{"KVM:NRO_REGISTRO", kSubject}, {"KVM:COD_CURSO", syncCourse()},
            {"KVM:COD_PROFESOR", bench::district::kTeacherCode},
            {"KVM:MATERIA", CutText {bench::district::subjectName(kSubject)}}});
    for (int i = 0; i < kStudents; ++i) {
        const std::int32_t legajo = kFirstStudent + i;
        bench::insertOrStop(dict.kvaluap.access,
            {{"KVA:LEGAJO", legajo}, {"KVA:APELLIDO_NOMBRE", CutText {bench::district::studentName(legajo)}},
                {"KVA:COD_CURSO", syncCourse()}});
    }
    for (int e = 0; e < kEntries; ++e) {
        bench::insertOrStop(dict.kvaprende.access,
            {{"KVAP:NRO_REGISTRO", kSubjects * kEntries + e + 1}, {"KVAP:COD_MATERIA", kSubject},
                {"KVAP:COD_CURSO", syncCourse()}, {"KVAP:COD_DOCENTE", bench::district::kTeacherCode},
                {"KVAP:NRO_ORDEN", e + 1},
                {"KVAP:MATERIAS", CutText {bench::district::subjectName(kSubject)}},
                {"KVAP:DOCENTE", CutText {bench::district::teacherName()}},
                {"KVAP:CONTENIDO_PRIORIZADO",
                    CutText {bench::district::contentText(kSubject, e) + QStringLiteral(" (nuevo)")}},
                {"KVAP:APRENDIZAJE_TRABAJO", CutText {bench::district::learningText(kSubject, e)}}});
    }
}

// The tracking file of `rows` rows with the district's catalogue and school beside it.
QString syncFolder(std::int64_t rows)
{
    const QString dir = bench::baseDir() + QStringLiteral("/district-sync-%1").arg(rows);
    if (QFile::exists(dir + QStringLiteral("/KVAPRENDE.TPS"))) {
        return dir;
    }
    const QString tracking = bench::trackingFile(rows);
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
        bench::addCatalogue(dict.kvaprende.access);
        bench::addStudents(dict.kvaluap.access);
        bench::addSubjects(dict.kvmaterias.access, 0);
        addSyncedSubject(dict);
        for (DataFile* f : dict.all()) {
            f->access.endBatch();
        }
    }
    QDir(dir).removeRecursively();
    QDir().rename(building, dir);
    return dir;
}

// A database file of the base folder, built once: `build` makes it under a
// private name, which becomes its own when it is done.
QString builtOnce(const QString& name, const std::function<void(const QString& building)>& build)
{
    const QString path = bench::baseDir() + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        const QString building = path + QStringLiteral(".building");
        QFile::remove(building);
        build(building);
        QFile::rename(building, path);
    }
    return path;
}

// The same rows in plain tables (see the top of this file).
QString plainDatabase(std::int64_t rows)
{
    return builtOnce(QStringLiteral("district-plain-%1.db").arg(rows), [&](const QString& building) {
        ErrorService errors;
        Dictionary dict(errors, syncFolder(rows));
        bench::PlainDb db(building);
        for (DataFile* f : {&dict.kvseguir, &dict.kvaprende, &dict.kvaluap}) {
            bench::copyToPlain(f->access, db);
        }
        db.exec("CREATE INDEX ENTRY_IDENTITY ON KVAPRENDE (COD_MATERIA, CONTENIDO_PRIORIZADO, "
                "APRENDIZAJE_TRABAJO)");
        db.exec("ALTER TABLE KVALUAP ADD COLUMN NAME_ORDER INTEGER");
        db.exec("BEGIN");
        bench::PlainStatement rank(db, "UPDATE KVALUAP SET NAME_ORDER = ?1 WHERE pos = ?2");
        std::int64_t n = 0;
        dict.kvaluap.access.store()->readColumnsInKeyOrder(
            KVA::CLAVE_TIPO_CURSO_DIVISION, {}, [&](const ColumnRow& row) {
                sqlite3_bind_int64(rank.get(), 1, ++n);
                sqlite3_bind_int64(rank.get(), 2, row.position());
                rank.step();
                rank.reset();
                return true;
            });
        db.exec("COMMIT");
    });
}

// The same plain tables with the history our tracking file holds beside
// them: the history's table with its indexes and an "added" entry for each
// row, its position kept, as our data set has.
QString plainHistoryDatabase(std::int64_t rows)
{
    return builtOnce(QStringLiteral("district-plain-history-%1.db").arg(rows), [&](const QString& building) {
        QFile::copy(plainDatabase(rows), building);
        bench::PlainDb db(building);
        db.exec("BEGIN");
        db.exec(schema::createHistorySql());
        db.exec(bench::addedEntriesSql("kvadmin import", "pos"));
        db.exec("COMMIT");
    });
}

// A created row as both sides number it.
struct NewRow {
    std::int64_t number, legajo, subject, order;
    bool operator==(const NewRow&) const = default;
};

// Ours, on a scratch copy of the data.
class Ours {
public:
    explicit Ours(std::int64_t rows)
        : dict_(errors_, bench::scratchCopy(syncFolder(rows), "sync"))
        , subject_(kvmateriasFile())
    {
        subject_.setInteger(KVM::NRO_REGISTRO, kSubject);
        dict_.kvmaterias.access.fetch(KVM::CLAVE_PRINCIPAL, subject_, subject_);
        for (DataFile* f : dict_.all()) {
            f->access.recordCount(); // opened outside the timings
        }
        dict_.kvseguir.access.readColumns({}, [&](const ColumnRow& row) {
            last_ = row.position();
            return true;
        });
    }

    // Seconds of one synchronisation, which must create `created` rows.
    double run(int created)
    {
        SyncResult result;
        const double seconds = bench::secondsOf([&] { result = synchroniseContents(dict_, subject_); });
        if (!result.ok || result.created != created || result.deleted != 0) {
            qFatal("ours: ok %d, created %d, deleted %d: %s", result.ok, result.created, result.deleted,
                qPrintable(result.error));
        }
        return seconds;
    }

    std::vector<NewRow> newRows()
    {
        std::vector<NewRow> out;
        Record scratch(kvseguirFile());
        dict_.kvseguir.access.store()->readRecordOrder(
            last_, std::numeric_limits<int>::max(), scratch, [&](std::int64_t, const Record& g) {
                out.push_back({g.integer(KVG::NRO_REGISTRO), g.integer(KVG::NRO_LEGAJO),
                    g.integer(KVG::COD_MATERIA), g.integer(KVG::NRO_ORDEN)});
                return true;
            });
        return out;
    }

    void dropNewRows()
    {
        FileManager& seguir = dict_.kvseguir.access;
        std::vector<std::int64_t> created;
        Record scratch(kvseguirFile());
        seguir.store()->readRecordOrder(
            last_, std::numeric_limits<int>::max(), scratch, [&](std::int64_t position, const Record&) {
                created.push_back(position);
                return true;
            });
        seguir.beginBatch();
        for (const std::int64_t position : created) {
            seguir.deleteAt(position);
        }
        seguir.endBatch();
    }

private:
    ErrorService errors_;
    Dictionary dict_;
    Record subject_;
    std::int64_t last_ = 0;
};

// The peer's creation: the subject's entries times its course's students
// that have no row yet (?1 the subject, ?2 the course).
const char* const kCreation
    = "INSERT INTO KVSEGUIR (NRO_REGISTRO, NRO_LEGAJO, COD_MATERIA, NRO_ORDEN, ALUMNO, MATERIAS, "
      "CONTENIDO_PRIORIZADO, LOGRADO, PENDIENTE, ENPROCESO, PPI, VALORACION_FINAL, COD_CURSO, "
      "INGRESO, "
      "OPERADOR, DOCENTE, COD_DOCENTE, OBSPPI, APRENDIZAJE_TRABAJO) "
      "SELECT (SELECT coalesce(max(NRO_REGISTRO), 0) FROM KVSEGUIR) "
      "  + row_number() OVER (ORDER BY e.pos, a.NAME_ORDER), "
      "  a.LEGAJO, e.COD_MATERIA, e.NRO_ORDEN, a.APELLIDO_NOMBRE, e.MATERIAS, "
      "e.CONTENIDO_PRIORIZADO, "
      "  '', '', '', '', '', e.COD_CURSO, CAST(e.NRO_REGISTRO AS TEXT), substr(e.DOCENTE, 1, 20), "
      "  e.DOCENTE, e.COD_DOCENTE, '', e.APRENDIZAJE_TRABAJO "
      "FROM KVAPRENDE e JOIN KVALUAP a ON a.COD_CURSO = ?2 AND a.APELLIDO_NOMBRE <> '' "
      "WHERE e.COD_MATERIA = ?1 AND NOT EXISTS (SELECT 1 FROM KVSEGUIR g WHERE g.NRO_LEGAJO = "
      "a.LEGAJO "
      "  AND g.COD_MATERIA = e.COD_MATERIA AND g.CONTENIDO_PRIORIZADO = e.CONTENIDO_PRIORIZADO "
      "  AND g.APRENDIZAJE_TRABAJO = e.APRENDIZAJE_TRABAJO) "
      "ORDER BY e.pos, a.NAME_ORDER";

// The removal as a database engineer writes it for speed: a recursive walk
// that skips, through the index of the catalogue identity, from one
// distinct (subject, content, learning) to the next, each step one seek (the
// next learning of the same content, else the next content of the subject,
// else the next subject: SQLite seeks a row value on the first column only);
// only the identities the catalogue lacks have their rows deleted.
std::string skipScanRemoval()
{
    const auto next = [](const std::string& where) {
        return "(SELECT g.pos FROM KVSEGUIR g WHERE " + where
            + " ORDER BY g.COD_MATERIA, g.CONTENIDO_PRIORIZADO, g.APRENDIZAJE_TRABAJO LIMIT 1)";
    };
    return "WITH RECURSIVE walk(p, m, c, a) AS ("
           "  SELECT pos, COD_MATERIA, CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO FROM (SELECT pos, "
           "COD_MATERIA,"
           "    CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO FROM KVSEGUIR"
           "    ORDER BY COD_MATERIA, CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO LIMIT 1)"
           "  UNION ALL"
           "  SELECT n.pos, n.COD_MATERIA, n.CONTENIDO_PRIORIZADO, n.APRENDIZAJE_TRABAJO FROM walk, KVSEGUIR "
           "n"
           "  WHERE n.pos = coalesce("
        + next(
            "g.COD_MATERIA = walk.m AND g.CONTENIDO_PRIORIZADO = walk.c AND g.APRENDIZAJE_TRABAJO > walk.a")
        + ", " + next("g.COD_MATERIA = walk.m AND g.CONTENIDO_PRIORIZADO > walk.c") + ", "
        + next("g.COD_MATERIA > walk.m")
        + ")) "
          "DELETE FROM KVSEGUIR WHERE (COD_MATERIA, CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO) IN ("
          "  SELECT m, c, a FROM walk WHERE NOT EXISTS (SELECT 1 FROM KVAPRENDE e WHERE e.COD_MATERIA = "
          "walk.m"
          "    AND e.CONTENIDO_PRIORIZADO = walk.c AND e.APRENDIZAJE_TRABAJO = walk.a))";
}

// The peer, on a scratch copy of the plain database.
class Plain {
public:
    explicit Plain(std::int64_t rows)
        : path_(scratchOf(plainDatabase(rows)))
        , db_(path_)
        , create_(db_, kCreation)
        , remove_(db_,
              "DELETE FROM KVSEGUIR WHERE NOT EXISTS (SELECT 1 FROM KVAPRENDE e "
              "WHERE e.COD_MATERIA = KVSEGUIR.COD_MATERIA "
              "AND e.CONTENIDO_PRIORIZADO = KVSEGUIR.CONTENIDO_PRIORIZADO "
              "AND e.APRENDIZAJE_TRABAJO = KVSEGUIR.APRENDIZAJE_TRABAJO)")
        , skipRemove_(db_, skipScanRemoval())
    {
        bench::PlainStatement highest(db_, "SELECT max(pos) FROM KVSEGUIR");
        highest.step();
        last_ = sqlite3_column_int64(highest.get(), 0);
    }

    struct Times {
        double creation = 0;
        double removal = 0;
    };

    // Seconds of both phases in one transaction, which must create `created`
    // rows; the removal as NOT EXISTS over every row, or, `skipping`, over
    // the distinct identities the index walks to.
    double run(int created, Times* phases = nullptr, bool skipping = false)
    {
        int made = 0;
        int removed = 0;
        Times t;
        const double seconds = bench::secondsOf([&] {
            db_.exec("BEGIN IMMEDIATE");
            t.creation = bench::secondsOf([&] {
                sqlite3_bind_int(create_.get(), 1, kSubject);
                sqlite3_bind_int(create_.get(), 2, syncCourse());
                create_.step();
                made = db_.changes();
                create_.reset();
            });
            t.removal = bench::secondsOf([&] {
                bench::PlainStatement& removal = skipping ? skipRemove_ : remove_;
                removal.step();
                removed = db_.changes();
                removal.reset();
            });
            db_.exec("COMMIT");
        });
        if (made != created || removed != 0) {
            qFatal("plain SQL: created %d, deleted %d", made, removed);
        }
        if (phases) {
            *phases = t;
        }
        return seconds;
    }

    std::vector<NewRow> newRows()
    {
        std::vector<NewRow> out;
        bench::PlainStatement rows(db_,
            "SELECT NRO_REGISTRO, NRO_LEGAJO, COD_MATERIA, NRO_ORDEN FROM KVSEGUIR WHERE pos > ?1 ORDER BY "
            "pos");
        sqlite3_bind_int64(rows.get(), 1, last_);
        while (rows.step() == SQLITE_ROW) {
            out.push_back({sqlite3_column_int64(rows.get(), 0), sqlite3_column_int64(rows.get(), 1),
                sqlite3_column_int64(rows.get(), 2), sqlite3_column_int64(rows.get(), 3)});
        }
        return out;
    }

    void dropNewRows() { db_.exec("DELETE FROM KVSEGUIR WHERE pos > " + std::to_string(last_)); }

    // The catalogue identities (subject, content, learning) the rows carry.
    std::int64_t identities()
    {
        bench::PlainStatement count(db_,
            "SELECT count(*) FROM (SELECT DISTINCT COD_MATERIA, CONTENIDO_PRIORIZADO, APRENDIZAJE_TRABAJO "
            "FROM KVSEGUIR)");
        count.step();
        return sqlite3_column_int64(count.get(), 0);
    }

private:
    static QString scratchOf(const QString& path)
    {
        const QString copy = bench::baseDir() + QStringLiteral("/scratch-plain.db");
        bench::copyToDisk(path, copy);
        return copy;
    }

    QString path_;
    bench::PlainDb db_;
    bench::PlainStatement create_;
    bench::PlainStatement remove_;
    bench::PlainStatement skipRemove_;
    std::int64_t last_ = 0;
};

struct Figures {
    std::int64_t rows;
    const char* run;
    double ours;
    double peer;
    double peerCreation;
    double peerRemoval;
    double skipping; // the peer with the skip-scan removal
    double skippingRemoval;
};

std::vector<Figures> measure(std::int64_t rows, int rounds)
{
    std::fprintf(stderr, "preparing %lld rows (built once into %s)...\n", static_cast<long long>(rows),
        qPrintable(bench::baseDir()));
    Ours ours(rows);
    Plain plain(rows);

    // A first run of each, untimed: both must create the same rows, numbered alike.
    ours.run(kNewRows);
    plain.run(kNewRows);
    const std::vector<NewRow> oursNew = ours.newRows();
    if (oursNew.size() != kNewRows || oursNew != plain.newRows()) {
        qFatal("ours and plain SQL created different rows");
    }
    std::printf("%lld rows, %lld catalogue identities among them: ours and plain SQL created the same %d "
                "rows, numbered alike\n",
        static_cast<long long>(rows), static_cast<long long>(plain.identities()), kNewRows);
    std::fflush(stdout);

    std::vector<Figures> out;
    std::vector<double> creation, removal, skipping, skippingRemoval;
    // Both peers in the peer's turn: NOT EXISTS, then the skip-scan removal.
    const auto peer = [&](int created, bool first) {
        return [&, created, first] {
            if (first) {
                plain.dropNewRows();
            }
            Plain::Times t;
            const double s = plain.run(created, &t);
            creation.push_back(t.creation);
            removal.push_back(t.removal);
            if (first) {
                plain.dropNewRows();
            }
            skipping.push_back(plain.run(created, &t, true));
            skippingRemoval.push_back(t.removal);
            return s;
        };
    };
    const auto figures = [&](const char* run, const bench::Alternated& times) {
        out.push_back(
            {rows, run, bench::median(times.ours), bench::median(times.peer), bench::median(creation),
                bench::median(removal), bench::median(skipping), bench::median(skippingRemoval)});
        creation.clear();
        removal.clear();
        skipping.clear();
        skippingRemoval.clear();
    };
    figures("first",
        bench::alternate(
            rounds,
            [&] {
                ours.dropNewRows();
                return ours.run(kNewRows);
            },
            peer(kNewRows, true)));
    figures("repeated",
        bench::alternate(
            rounds, [&] { return ours.run(0); }, peer(0, false)));
    return out;
}

// Seconds a program takes as a whole process, its output discarded.
double processSeconds(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const double seconds = bench::secondsOf([&] {
        p.start(program, args);
        p.waitForFinished(-1);
    });
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qFatal("%s failed: %s", qPrintable(program), p.readAll().constData());
    }
    return seconds;
}

// The first run as whole processes, each on a fresh copy (made untimed):
// kvadmin sync against the sqlite3 shell doing the creation and the
// skip-scan removal in one transaction, and against the shell doing the
// same and also writing the created rows' history entries, as kvadmin does
// (both shells in the peer's turn).
void compareProcesses(std::int64_t rows, int rounds, const QString& kvadmin)
{
    QString creation = QString::fromLatin1(kCreation);
    creation.replace(QStringLiteral("?1"), QString::number(kSubject))
        .replace(QStringLiteral("?2"), QString::number(syncCourse()));
    const auto script = [&](const char* name, const std::string& history) {
        const QString path = bench::baseDir() + QStringLiteral("/") + QLatin1String(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(("BEGIN IMMEDIATE;\n" + creation.toStdString() + ";\n" + history + skipScanRemoval()
            + ";\nCOMMIT;\n")
                    .c_str());
        return path;
    };
    const QString withHistory = plainHistoryDatabase(rows);
    std::int64_t last = 0;
    {
        bench::PlainDb db(withHistory);
        bench::PlainStatement highest(db, "SELECT max(pos) FROM KVSEGUIR");
        highest.step();
        last = sqlite3_column_int64(highest.get(), 0);
    }
    const QString plainScript = script("sync-peer.sql", {});
    const QString historyScript = script("sync-peer-history.sql",
        bench::addedEntriesSql("kvadmin sync", "pos", "pos > " + std::to_string(last)));
    const QString plainCopy = bench::baseDir() + QStringLiteral("/scratch-plain.db");
    const auto shell = [&](const QString& database, const QString& commands) {
        bench::copyToDisk(database, plainCopy);
        return processSeconds(QStringLiteral("sqlite3"), {plainCopy, ".read " + commands});
    };
    std::vector<double> shellWithHistory;
    QString folder;
    const bench::Alternated times = bench::alternate(
        rounds,
        [&] {
            folder = bench::scratchCopy(syncFolder(rows), "sync");
            return processSeconds(kvadmin, {"--dir", folder, "sync", QString::number(kSubject)});
        },
        [&] {
            shellWithHistory.push_back(shell(withHistory, historyScript));
            return shell(plainDatabase(rows), plainScript);
        });
    const double ours = bench::median(times.ours);
    std::printf(
        "%9lld  first run as whole processes: kvadmin sync %.3f s; sqlite3 (creation + skip-scan removal) "
        "%.3f s, kvadmin/sqlite3 %.2fx (target <= 0.5); sqlite3 also writing the history's entries "
        "%.3f s, kvadmin/sqlite3 %.2fx\n",
        static_cast<long long>(rows), ours, bench::median(times.peer), ours / bench::median(times.peer),
        bench::median(shellWithHistory), ours / bench::median(shellWithHistory));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 15;
    std::vector<std::int64_t> sizes = {100'000, 1'000'000};
    QString kvadmin;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--kvadmin") == 0) {
            kvadmin = QString::fromLocal8Bit(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--rows") == 0) {
            sizes.clear();
            for (const QString& n : QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','))) {
                sizes.push_back(n.toLongLong());
            }
        }
    }

    std::vector<Figures> figures;
    for (const std::int64_t rows : sizes) {
        for (const Figures& f : measure(rows, rounds)) {
            figures.push_back(f);
        }
    }

    std::printf(
        "\nsynchronisation of one subject (%d entries x %d students), medians of %d alternating rounds\n",
        kEntries, kStudents, rounds);
    std::printf("%9s  %-8s  %9s  %13s  %13s  %12s  %10s  %15s  %12s  %10s\n", "rows", "run", "ours ms",
        "plain SQL ms", "(creation ms", "removal ms)", "plain/ours", "skip-scan SQL ms", "(removal ms)",
        "ours/skip");
    for (const Figures& f : figures) {
        std::printf("%9lld  %-8s  %9.2f  %13.2f  %13.2f  %12.2f  %9.1fx  %15.2f  %12.2f  %9.2fx\n",
            static_cast<long long>(f.rows), f.run, f.ours * 1e3, f.peer * 1e3, f.peerCreation * 1e3,
            f.peerRemoval * 1e3, f.peer / f.ours, f.skipping * 1e3, f.skippingRemoval * 1e3,
            f.ours / f.skipping);
    }
    if (!kvadmin.isEmpty()) {
        for (const std::int64_t rows : sizes) {
            compareProcesses(rows, rounds, kvadmin);
        }
    }
    std::printf("targets: ours under 50 ms (first run) and 30 ms (repeated) at 1,000,000 rows; plain/ours at "
                "least 10x; ours/skip at most 0.5x\n");
    return 0;
}
