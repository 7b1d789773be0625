#pragma once

// What the fault, kill and concurrency probes share: a demo school with work
// waiting for the synchronisation, exact pictures of a data folder to compare
// before and after, and kvadmin run in-process or as a child process.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <sys/types.h>

namespace kv::probe {

// The subject whose synchronisation the probes run: the demo's subject 101
// with kNewEntries catalogue entries that have no tracking rows yet and
// kRetiredRows tracking rows whose entry is gone.
constexpr int kSubject = 101;
constexpr int kNewEntries = 4;
constexpr int kRetiredRows = 30;

// Fills an empty folder with that school.
void buildSchool(const QString& dir);

// Where a probe works: the probe school, a folder for its input files, and
// the school's records as read back.
struct Workplace {
    QString school;
    QString inputs;
    std::map<QString, QByteArray> schoolRecords;
};
Workplace setUpWorkplace(const QString& work);

// Copies every file of a folder (hidden ones too) into another.
void copyFolder(const QString& from, const QString& to);

// Every file of a folder, hidden ones included, with a hash of its bytes.
using FolderBytes = std::map<QString, QString>;
FolderBytes folderBytes(const QString& dir);

// The five files as read back through kvadmin export: one CSV text per
// file, in record order ("no file" for a file that is not there).
using FolderRecords = std::map<QString, QByteArray>;
FolderRecords readBack(const QString& dir);

// Rows of one file as read back (header excluded), 0 when it is not there.
int rowCount(const FolderRecords& records, const char* label);

// `PRAGMA integrity_check` of every .TPS file of the folder; "ok" or the first complaint.
QString integrity(const QString& dir);

// The entries of the history in all the files of the folder.
int historyEntries(const QString& dir);

// A CSV file written into a folder; returns its path.
QString writeCsv(const QString& dir, const QString& name, const QByteArray& bytes);

// kvadmin as a child process with --dir DIR; standard output and error to
// /dev/null, or standard output to the file `output` when one is named.
pid_t startKvadmin(const QString& dir, const QStringList& args, const QString& output = {});
// Waits for a child; its exit status, or 128 + signal.
int waitFor(pid_t child);

} // namespace kv::probe
