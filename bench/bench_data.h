#pragma once

// Data sets for the benchmarks, built once and cached on disk under
// $KV_BENCH_DIR (default /tmp/kvapp-bench).
//
// They describe one district: 5,000 students in courses of 30 to 35, each
// course taking 5 of 200 subjects, each subject with 40 catalogue entries
// whose contents and learnings are Spanish texts of 20 to 300 characters.
// The tracking file holds the rows the synchronisation gives them: course
// after course, subject after subject, entry after entry, a row per student
// (40 rows per student and subject, about 1,000,000 in all).

#include "data/access/record_builder.h"

#include <QString>
#include <cstdint>

namespace kv::bench {

QString baseDir();

namespace district {

constexpr int kSubjects = 200;
constexpr int kEntriesPerSubject = 40;
constexpr int kStudents = 5000;
constexpr int kSubjectsPerCourse = 5;
constexpr std::int32_t kTeacherCode = 77;

int courseCount();
// Students of a course (1-based): legajos first .. first + count - 1.
std::int32_t firstStudentOf(int course);
int studentCount(int course);
// The j-th subject (0 to 4) of a course.
std::int32_t subjectOf(int course, int j);
// The course a subject's catalogue entries name (its first course).
int courseOfSubject(std::int32_t subject);

QString studentName(std::int32_t legajo);
QString subjectName(std::int32_t subject);
QString teacherName();
// The texts of a subject's entry (0 to 39).
QString contentText(std::int32_t subject, int entry);
QString learningText(std::int32_t subject, int entry);

} // namespace district

// Folder holding a KVSEGUIR.TPS of the district's first `rows` tracking
// rows (numbered 1..rows; past the district's last row they start again).
QString trackingFile(std::int64_t rows);

// A fresh copy of a data folder's files under a scratch name, for benchmarks that write.
QString scratchCopy(const QString& dir, const char* name);
// A copy of a file made and flushed to the disk, so that a timed run that
// syncs it flushes only what it wrote itself.
void copyToDisk(const QString& from, const QString& to);

// Records by field label, as everywhere else; a refused value ends the run
// (a benchmark over wrong data measures nothing).
void fillOrStop(Record& record, FieldSettings fields);
void insertOrStop(FileManager& file, FieldSettings fields);

// Fills tracking row `n` (0-based; the number itself is not set).
void fillTracking(Record& r, std::int64_t n);
std::int32_t studentOf(std::int64_t n);

// The district's catalogue (every entry of every subject, entry numbers
// (subject - 1) * 40 + entry + 1), students and subjects, inserted through
// the file managers (in batch mode when the caller began one).
void addCatalogue(FileManager& aprende);
void addStudents(FileManager& alumnos);
// Every subject, or only those of `course`; `teacherDni` goes in KVM:DNI_DOCENTE.
void addSubjects(FileManager& materias, std::int32_t teacherDni, int course = 0);

} // namespace kv::bench
