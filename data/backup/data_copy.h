#pragma once

// Copies of the five data files made with SQLite's online backup, never a
// file copy: each copied file is a consistent state of its file even while
// another program writes it, and all five are read under one set of read
// locks, so the copy is one moment of the folder.

#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

struct FileDef;

// "KVSEGUIR.TPS", and that file in a folder.
QString dataFileName(const FileDef& def);
QString dataFilePath(const QString& dir, const FileDef& def);

struct CopyResult {
    bool ok = false;
    QString error; // why nothing was copied or restored
    QStringList files; // the file names copied (or restored)
    bool keepFolder = false; // failed, but the destination holds the only way back: keep it
};

// Copies the data files of `sourceDir` into `destDir` (created when
// missing). Files that do not exist in `sourceDir` are left out; when none
// exists nothing is copied and the result says so. A destination that
// already holds one of the five files, or that is the source folder itself,
// is refused. All or nothing: on a failure the files this call created are
// removed again.
CopyResult copyDataFiles(const QString& sourceDir, const QString& destDir);

// Replaces the five data files of `dataDir` by those of `sourceDir`, all or
// nothing. `sourceDir` must hold all five, each a sound data file of ours.
// Every file of `dataDir` is locked exclusively for the whole restore, so a
// program in the middle of reading or writing one makes the restore refuse
// rather than wait for it; the files as they were are first copied into
// `undoDir` (which must not exist yet), and put back from there when any
// file fails. Should putting one back fail too, `keepFolder` is set: the
// files in `undoDir` are then the way back.
CopyResult restoreDataFiles(const QString& sourceDir, const QString& dataDir, const QString& undoDir);

// The number of records of each data file present in `dir`, in the order of
// the five files; -1 for a file that is missing or cannot be read.
struct FileCount {
    QString fileName;
    qint64 records = -1;
};
std::vector<FileCount> countRecords(const QString& dir);

} // namespace kv
