/*
 * Builds one subject's summary from the catalogue (KVAPRENDE), the tracking file (KVSEGUIR), the
 * grade book (KVLIBRETA) and the course list (KVALUAP). readClassSummary clears the output, reads
 * the contents, then the students; a failure in the contents returns before any student is read.
 * Tracking rows arrive already grouped by the storage, and each group's row count is added under
 * the one learning its marks stand for. Students gather tracking groups and grade-book groups in a
 * map keyed by legajo, take the course list's name when it has one, and end sorted by name.
 * byAttention reorders a copy for views that put pending work first.
 */
#include "data/access/class_summary.h"

#include "data/access/key_reader.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvseguir.h"
#include "data/store/collation.h"

#include <algorithm>
#include <numeric>

namespace kv {
namespace {

bool holdsX(QStringView mark)
{
    // Only a lone X counts, after trimming and in either case: " x " counts, while "XX", "-" or a
    // blank does not.
    return mark.trimmed().compare(u"X", Qt::CaseInsensitive) == 0;
}

using ContentKey = std::pair<QString, QString>; // content, learning

// A reader of the subject's rows through a key whose first component is
// the subject code.
KeyReader subjectReader(FileManager& file, int key, int subjectField, std::int32_t subject)
{
    KeyReader reader(file, key);
    Record from(file.def());
    from.clear();
    from.setInteger(subjectField, subject);
    // The other key components stay cleared, so the reader covers exactly the key values whose
    // first component equals `subject`.
    reader.setPrefixRange(from, 1);
    return reader;
}

// The marks go after the leading columns, so each group is one combination of leading values and
// marks, and each group maps to one learning.
constexpr ColumnRef markColumns[]
    = {{ColumnRef::Kind::Field, KVG::LOGRADO}, {ColumnRef::Kind::Field, KVG::PENDIENTE},
        {ColumnRef::Kind::Field, KVG::ENPROCESO}, {ColumnRef::Kind::Field, KVG::PPI}};

// Groups the subject's tracking rows by `leading` columns and the four
// marks; `take` gets each group as a record holding those columns, with
// the learning it stands for and its number of rows.
template <std::size_t N, class Take>
Status groupTracking(FileManager& kvseguir, std::int32_t subject, const ColumnRef (&leading)[N], Take&& take)
{
    std::vector<ColumnRef> columns(std::begin(leading), std::end(leading));
    // Column order matters: copyTo(c, group) copies the group's c-th column, so the indexes follow
    // this vector.
    columns.insert(columns.end(), std::begin(markColumns), std::end(markColumns));
    if (kvseguir.isMissing()) { // a file not made yet holds no rows
        return Status::Ok;
    }
    KeyReader reader = subjectReader(kvseguir, KVG::CLAVE_COD_MATERIA, KVG::COD_MATERIA, subject);
    Record group(kvseguir.def());
    return reader.forEachGroup(columns, [&](const ColumnRow& row, std::int64_t rows) {
        group.clear();
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            row.copyTo(c, group);
        }
        // A group's rows all share one learning; e.g. 3 rows with LOGRADO "X" and PENDIENTE blank
        // add 3 under Logrado.
        take(group,
            learningOf(group.text(KVG::LOGRADO), group.text(KVG::PENDIENTE), group.text(KVG::ENPROCESO),
                group.text(KVG::PPI)),
            static_cast<int>(rows));
        // Returning true for every group reads the whole subject range.
        return true;
    });
}

Status readContents(Dictionary& dict, std::int32_t subject, std::vector<ContentFigures>& out)
{
    // The catalogue in its order: order number, then as entered.
    struct Entry {
        int order;
        ContentFigures figures;
    };
    std::vector<Entry> entries;
    KeyReader catalogue
        = subjectReader(dict.kvaprende.access, KVAP::CLAVE_COD_MATERIA, KVAP::COD_MATERIA, subject);
    Status s = dict.kvaprende.access.isMissing()
        ? Status::Ok // a file not made yet holds no entries
        : catalogue.forEach([&](const KeyAnchor&, const Record& r) {
              entries.push_back({r.integer(KVAP::NRO_ORDEN),
                  {r.text(KVAP::CONTENIDO_PRIORIZADO), r.memo(KVAP::APRENDIZAJE_TRABAJO), {}, true}});
              return true;
          });
    if (s != Status::Ok) {
        return s;
    }
    // Stable, so entries sharing an order number keep the order in which the key read them.
    std::stable_sort(
        entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    std::map<ContentKey, std::size_t> place;
    for (const Entry& e : entries) {
        const ContentKey key {matchable(e.figures.content), matchable(e.figures.learning)};
        // The key drops trailing spaces but keeps case, so "Suma " and "Suma" share one row,
        // placed where the first of them falls, while "suma" gets a row of its own.
        if (place.emplace(key, out.size()).second) { // an entry twice gives its students one row
            out.push_back(e.figures);
        }
    }
    // Rows whose entry left the catalogue come after it, by content.
    const std::size_t catalogued = out.size();
    constexpr ColumnRef contentColumns[] = {{ColumnRef::Kind::Field, KVG::CONTENIDO_PRIORIZADO},
        {ColumnRef::Kind::Memo, KVG::APRENDIZAJE_TRABAJO}};
    s = groupTracking(
        dict.kvseguir.access, subject, contentColumns, [&](const Record& g, Learning l, int rows) {
            const QString content = g.text(KVG::CONTENIDO_PRIORIZADO);
            const QString learning = g.memo(KVG::APRENDIZAJE_TRABAJO);
            // A group whose texts match a catalogue entry adds to that entry's row; any other gets
            // a new row marked as out of the catalogue. Two groups differing only in trailing
            // spaces fall into one such row.
            auto [at, added]
                = place.emplace(ContentKey {matchable(content), matchable(learning)}, out.size());
            if (added) {
                out.push_back({content, learning, {}, false});
            }
            out[at->second].counts[l] += rows;
        });
    // Only the rows past the catalogued ones are sorted, so the catalogue's order stays as it was.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(catalogued), out.end(),
        [](const ContentFigures& a, const ContentFigures& b) {
            return collation::compare(a.content, b.content, collation::Level::AccentsAndCase) < 0;
        });
    // A failed tracking read still leaves the catalogue rows and any groups read so far in `out`.
    return s;
}

Status readStudents(Dictionary& dict, std::int32_t subject, ClassSummary& out)
{
    // Keyed by legajo, so students start in legajo order, and the stable name sort later keeps
    // that order among equal names.
    std::map<std::int32_t, StudentFigures> students;
    constexpr ColumnRef studentColumns[]
        = {{ColumnRef::Kind::Field, KVG::NRO_LEGAJO}, {ColumnRef::Kind::Field, KVG::ALUMNO}};
    Status s = groupTracking(
        dict.kvseguir.access, subject, studentColumns, [&](const Record& g, Learning l, int rows) {
            // A student comes once per combination of name and marks, so counts add up across
            // groups and the name is the last group's.
            StudentFigures& student = students[g.integer(KVG::NRO_LEGAJO)];
            student.legajo = g.integer(KVG::NRO_LEGAJO);
            student.name = g.text(KVG::ALUMNO);
            student.counts[l] += rows;
        });
    if (s != Status::Ok) {
        return s;
    }
    // The grade book: each student's marks, and how each stage's marks are
    // spread. A student with grade-book marks and no tracking rows yet is
    // shown too.
    constexpr ColumnRef gradeColumns[] = {{ColumnRef::Kind::Field, KVL::NRO_LEGAJO},
        {ColumnRef::Kind::Field, KVL::ALUMNO}, {ColumnRef::Kind::Field, KVL::FINAL1},
        {ColumnRef::Kind::Field, KVL::FINAL2}, {ColumnRef::Kind::Field, KVL::FINALANUAL}};
    // Indexed like Stage: Etapa1, Etapa2, Anual.
    constexpr int stageFields[kStages] = {KVL::FINAL1, KVL::FINAL2, KVL::FINALANUAL};
    FileManager& kvlibreta = dict.kvlibreta.access;
    KeyReader grades = subjectReader(kvlibreta, KVL::CLAVE_MATERIA, KVL::COD_MATERIA, subject);
    Record g(kvlibreta.def());
    // The grade-book status is what the function returns; even when it fails, the students
    // gathered so far are still named and output.
    s = kvlibreta.isMissing()
        ? Status::Ok
        : grades.forEachGroup(gradeColumns, [&](const ColumnRow& row, std::int64_t rows) {
              g.clear();
              for (int c = 0; c < static_cast<int>(std::size(gradeColumns)); ++c) {
                  row.copyTo(c, g);
              }
              const std::int32_t legajo = g.integer(KVL::NRO_LEGAJO);
              // A student with grade-book marks and no tracking group enters here with all counts
              // at zero.
              auto [at, added] = students.try_emplace(legajo);
              if (added) {
                  at->second.legajo = legajo;
                  at->second.name = g.text(KVL::ALUMNO);
              }
              for (int stage = 0; stage < kStages; ++stage) {
                  const QString mark = g.text(stageFields[stage]).trimmed();
                  at->second.stageMarks[stage] = mark;
                  // Each group adds its row count under its trimmed mark; a blank mark is counted
                  // under the empty string.
                  out.stages[stage][mark] += static_cast<int>(rows);
              }
              return true;
          });
    // The name as the course list has it now; the rows hold a copy, which
    // may be blank or old.
    FileManager& kvaluap = dict.kvaluap.access;
    Record wanted(kvaluap.def());
    Record found(kvaluap.def());
    for (auto& [legajo, student] : students) {
        wanted.clear();
        wanted.setInteger(KVA::LEGAJO, legajo);
        // With no course-list record, or a failed fetch, the name copied from the rows stays.
        if (!kvaluap.isMissing() && kvaluap.fetch(KVA::CLAVE_PRINCIPAL, wanted, found) == Status::Ok) {
            student.name = found.text(KVA::APELLIDO_NOMBRE);
        }
        if (student.name.trimmed().isEmpty()) {
            // A name still blank shows the legajo, e.g. 1234 becomes "(legajo 1234)".
            student.name = QStringLiteral("(legajo %1)").arg(legajo);
        }
        out.students.push_back(std::move(student));
    }
    std::stable_sort(
        out.students.begin(), out.students.end(), [](const StudentFigures& a, const StudentFigures& b) {
            return collation::compare(a.name, b.name, collation::Level::AccentsAndCase) < 0;
        });
    return s;
}

} // namespace

QString matchable(const QString& text)
{
    // Only trailing whitespace is dropped (tabs too); leading spaces and case stay, so "  Ab \t"
    // becomes "  Ab".
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return text.left(end);
}

Learning learningOf(QStringView logrado, QStringView pendiente, QStringView enProceso, QStringView ppi)
{
    // Checked in the order LOGRADO, PENDIENTE, EN PROCESO, PPI, which differs from the enum's
    // order; the first column with an X decides.
    if (holdsX(logrado)) {
        return Learning::Logrado;
    }
    if (holdsX(pendiente)) {
        return Learning::Pendiente;
    }
    if (holdsX(enProceso)) {
        return Learning::EnProceso;
    }
    if (holdsX(ppi)) {
        return Learning::Ppi;
    }
    return Learning::SinMarcar;
}

int LearningCounts::total() const
{
    // The sum covers all five states, not yet marked included.
    return std::accumulate(of.begin(), of.end(), 0);
}

Status readClassSummary(Dictionary& dict, std::int32_t subject, ClassSummary& out)
{
    // Starts from empty, so nothing from an earlier summary remains, even when a read fails.
    out = {};
    if (const Status s = readContents(dict, subject, out.contents); s != Status::Ok) {
        return s;
    }
    return readStudents(dict, subject, out);
}

std::vector<StudentFigures> byAttention(std::vector<StudentFigures> students)
{
    // E.g. A with 2 PENDIENTE and 5 LOGRADO against B with 2 PENDIENTE and 1 LOGRADO: the tie on
    // PENDIENTE goes to fewer LOGRADO, so B comes first.
    std::stable_sort(students.begin(), students.end(), [](const StudentFigures& a, const StudentFigures& b) {
        if (a.counts[Learning::Pendiente] != b.counts[Learning::Pendiente]) {
            return a.counts[Learning::Pendiente] > b.counts[Learning::Pendiente];
        }
        if (a.counts[Learning::Logrado] != b.counts[Learning::Logrado]) {
            return a.counts[Learning::Logrado] < b.counts[Learning::Logrado];
        }
        return collation::compare(a.name, b.name, collation::Level::AccentsAndCase) < 0;
    });
    return students;
}

} // namespace kv
