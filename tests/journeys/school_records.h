#pragma once

// Reading the demo school back after a journey: which rows changed, and
// which rows the lists show first and last.

#include "tests/journeys/desktop.h"

#include <QString>
#include <map>
#include <vector>

namespace kv::journey {

using Fields = std::map<QString, QString>;

bool operator==(const ExportedTable& a, const ExportedTable& b);

// The rows of `table` whose `field` holds `value`, in the table's order.
std::vector<Fields> rowsWhere(const ExportedTable& table, const QString& field, const QString& value);

// The rows of `after` that differ from the row with the same `id` in
// `before` (or have no such row).
std::vector<Fields> changedRows(const ExportedTable& before, const ExportedTable& after, const QString& id);

// The demo school's first subject and the lists' orders over it.
struct FirstSubject {
    explicit FirstSubject(Desktop& desktop);
    // Read once the program has stored something since `before` (waited
    // for, up to a few seconds: the program writes as it gets to it).
    FirstSubject(Desktop& desktop, const FirstSubject& before);

    ExportedTable gradeBook; // KVLIBRETA, in the grade book's order
    ExportedTable students; // KVALUAP, in the student list's order
    ExportedTable tracking; // KVSEGUIR, in the tracking list's order

    std::vector<Fields> gradeBookRows() const;
    std::vector<Fields> courseStudents() const;
    // The tracking rows of one student for the subject, in list order.
    std::vector<Fields> trackingRowsOf(const QString& legajo) const;
};

} // namespace kv::journey
