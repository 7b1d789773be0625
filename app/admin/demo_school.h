#pragma once

// The demo school: a small, realistic set of the five data files (teachers
// and their subjects, three courses of students, the grade book, a content
// catalogue and its tracking rows) to try the program with.

#include "data/record/field_codec.h"
#include "data/storage_choice.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kv::admin {

// What a teacher types at the login window.
struct DemoLogin {
    std::int32_t dni = 0;
    Date birthDate;
    QString teacher; // "APELLIDO, Nombre"
    int subjects = 0;
};

struct DemoSummary {
    int subjects = 0; // KVMATERIAS
    int students = 0; // KVALUAP
    int gradeRows = 0; // KVLIBRETA
    int contents = 0; // KVAPRENDE
    int trackingRows = 0; // KVSEGUIR
    int markedRows = 0; // tracking rows with a mark
    int courses = 0;
    std::vector<DemoLogin> logins;
};

// Creates the demo school in a folder (made when missing) or on the school
// server. Refuses, with the reason in *error, when one of the five data
// files there already holds records. The five are held against every other
// writer from before that look until the demo is written (in a folder each
// file's write lock, taken in one fixed order; on a server the five tables
// locked in one transaction): a school that another program fills
// meanwhile is refused, never mixed with the demo. After a failure nothing
// of the demo is left; files the run created stay, empty.
bool createDemoSchool(const StorageChoice& where, DemoSummary* summary, QString* error);
bool createDemoSchool(const QString& dir, DemoSummary* summary, QString* error);

// What was created and how each teacher logs in, for kvadmin's output.
QString describeDemo(const DemoSummary& summary);

} // namespace kv::admin
