/*
 * Reads the demo school back through kvadmin exports. FirstSubject exports three tables, each
 * under the key the matching list is ordered by; its second constructor re-reads them until one
 * differs from an earlier snapshot. rowsWhere filters rows by a field's value, and changedRows
 * compares two exports row by row through an id field.
 */
#include "tests/journeys/school_records.h"

#include <QDeadlineTimer>
#include <QThread>

namespace kv::journey {
namespace {

// Subject and course codes the first subject's filters select.
const QString kSubject = QStringLiteral("101");
const QString kCourse = QStringLiteral("41");
constexpr int kStoreTimeoutMs = 20000; // an upper bound only: a loaded machine may take long to store
constexpr int kPollMs = 200;

} // namespace

bool operator==(const ExportedTable& a, const ExportedTable& b)
{
    // Rows are compared in order, so an export whose rows only changed order also counts as
    // different.
    return a.header == b.header && a.rows == b.rows;
}

std::vector<Fields> rowsWhere(const ExportedTable& table, const QString& field, const QString& value)
{
    std::vector<Fields> rows;
    for (const Fields& row : table.rows) {
        // Rows that lack the field never match.
        if (row.count(field) && row.at(field) == value) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<Fields> changedRows(const ExportedTable& before, const ExportedTable& after, const QString& id)
{
    std::map<QString, const Fields*> old;
    for (const Fields& row : before.rows) {
        // Every row must have the id field, since at() throws otherwise; with duplicate ids the
        // last row wins.
        old[row.at(id)] = &row;
    }
    std::vector<Fields> changed;
    for (const Fields& row : after.rows) {
        const auto it = old.find(row.at(id));
        // Whole rows are compared, so a change in any field, or a new id, counts.
        if (it == old.end() || *it->second != row) {
            changed.push_back(row);
        }
    }
    return changed;
}

FirstSubject::FirstSubject(Desktop& desktop)
    : gradeBook(desktop.exportFile(QStringLiteral("KVLIBRETA"), QStringLiteral("CLAVE_CODMATERIA_ALUALFA")))
    , students(desktop.exportFile(QStringLiteral("KVALUAP"), QStringLiteral("CLAVE_TIPO_CURSO_DIVISION")))
    , tracking(desktop.exportFile(QStringLiteral("KVSEGUIR"), QStringLiteral("CLAVE_LEGAJO_ORDEN_MATERIA")))
{
}

FirstSubject::FirstSubject(Desktop& desktop, const FirstSubject& before)
    : FirstSubject(desktop)
{
    const QDeadlineTimer deadline(kStoreTimeoutMs);
    // When nothing changes before the deadline, the last read is kept and the caller's own checks
    // show the difference.
    while (gradeBook == before.gradeBook && students == before.students && tracking == before.tracking
        && !deadline.hasExpired()) {
        QThread::msleep(kPollMs);
        *this = FirstSubject(desktop);
    }
}

std::vector<Fields> FirstSubject::gradeBookRows() const
{
    return rowsWhere(gradeBook, QStringLiteral("KVL:COD_MATERIA"), kSubject);
}

std::vector<Fields> FirstSubject::courseStudents() const
{
    return rowsWhere(students, QStringLiteral("KVA:COD_CURSO"), kCourse);
}

std::vector<Fields> FirstSubject::trackingRowsOf(const QString& legajo) const
{
    std::vector<Fields> rows;
    for (const Fields& row : rowsWhere(tracking, QStringLiteral("KVG:NRO_LEGAJO"), legajo)) {
        // Every tracking row must have the subject field, since at() throws otherwise.
        if (row.at(QStringLiteral("KVG:COD_MATERIA")) == kSubject) {
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace kv::journey
