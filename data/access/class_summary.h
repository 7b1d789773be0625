#pragma once

// The figures of one subject at a glance: for each prioritised content and
// for each student, how many tracking rows stand as LOGRADO, EN PROCESO,
// PENDIENTE, PPI or not yet marked, and how the grade book's marks of each
// stage are spread. The storage groups and counts the rows (one grouped read
// per view); only the groups come into the program.

#include "data/access/dictionary.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace kv {

// How a tracking row stands, in the order the summary shows it.
enum class Learning { Logrado, EnProceso, Pendiente, Ppi, SinMarcar };
inline constexpr int kLearningStates = 5;
inline constexpr std::array<Learning, kLearningStates> kLearnings {
    Learning::Logrado, Learning::EnProceso, Learning::Pendiente, Learning::Ppi, Learning::SinMarcar};

// The row's column that holds the "X"; without one, not yet marked. A row
// that another program left with more than one "X" counts under the first
// in the columns' order (LOGRADO, PENDIENTE, EN PROCESO, PPI).
Learning learningOf(QStringView logrado, QStringView pendiente, QStringView enProceso, QStringView ppi);

// A text as catalogue entries and tracking rows are matched: trailing
// spaces do not count, case does.
QString matchable(const QString& text);

struct LearningCounts {
    std::array<int, kLearningStates> of {};
    int operator[](Learning l) const { return of[static_cast<int>(l)]; }
    int& operator[](Learning l) { return of[static_cast<int>(l)]; }
    int total() const;
    bool operator==(const LearningCounts&) const = default;
};

struct ContentFigures {
    QString content;
    QString learning;
    LearningCounts counts;
    // False for rows whose entry is no longer in the catalogue (the
    // synchronisation has not run since it changed).
    bool inCatalogue = true;
};

// The grade book's three marks, in the order of its columns.
enum class Stage { Etapa1, Etapa2, Anual };
inline constexpr int kStages = 3;

struct StudentFigures {
    std::int32_t legajo = 0;
    QString name;
    LearningCounts counts;
    std::array<QString, kStages> stageMarks; // as stored, blank when none
};

struct ClassSummary {
    std::vector<ContentFigures> contents; // in the catalogue's order
    std::vector<StudentFigures> students; // by name
    // Per stage, each mark and how many students hold it ("" for none yet).
    std::array<std::map<QString, int>, kStages> stages;
};

// Reads the figures of `subject` (its KVM:NRO_REGISTRO). A failed read has
// been handed to the file's outcome listener; its status comes back.
Status readClassSummary(Dictionary& dict, std::int32_t subject, ClassSummary& out);

// The students who need attention first: most PENDIENTE, then fewest
// LOGRADO, then by name.
std::vector<StudentFigures> byAttention(std::vector<StudentFigures> students);

} // namespace kv
