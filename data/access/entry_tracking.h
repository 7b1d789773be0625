#pragma once

// The tracking rows (KVSEGUIR) of one catalogue entry (KVAPRENDE): the rows
// whose subject, prioritised content and learning equal the entry's (texts
// equal once padded with spaces, capitals and small letters apart). When an
// entry is reworded its rows can take the new texts with it, in the same
// batch as the entry's own write, so that the synchronisation finds them
// the entry's rows and neither deletes nor remakes them.

#include "data/access/file_manager.h"

#include <QString>

namespace kv {

// Whether a tracking row holds something a teacher put there: an "X" in
// one of the four marks ("-" alone is only what the program writes beside
// an X elsewhere) or an observation that is not blank.
bool holdsTeachersWork(const Record& row);

// The number of students whose rows of `entry` (a KVAPRENDE record) hold a
// teacher's work.
Status countStudentsWithMarks(FileManager& seguir, const Record& entry, int& students);

// The number of catalogue entries with the same wording (subject, content,
// learning) as `entry`, the entry itself included when it is stored.
Status countEntriesWorded(FileManager& aprende, const Record& entry, int& entries);

struct RewordResult {
    Status status = Status::Ok;
    QString file; // the file that failed, as named in messages
    QString errorText; // why
    int rows = 0; // the tracking rows that took the new texts
};

// Writes `reworded` over the current KVAPRENDE entry as FileManager::tryUpdate
// does (Changed when another station changed the entry since it was read;
// Error for anything else, a row changed meanwhile too) and, in
// the same batch, gives the tracking rows of `asRead` (the entry as it was
// read) the entry's new content and learning; their numbers, marks and
// observations stay. All of it is kept or nothing: on a server the two
// files are one transaction; in a folder, where each file is a database of
// its own, the rows are committed first and get their old texts back when
// the entry cannot be committed after them.
RewordResult rewordEntryWithItsRows(
    FileManager& aprende, FileManager& seguir, const Record& reworded, const Record& asRead);

} // namespace kv
