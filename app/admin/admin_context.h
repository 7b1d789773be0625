#pragma once

// What every kvadmin command works with: the data folder or the school
// server, the output streams, and an error service that reports on the
// command's error stream.

#include "data/access/dictionary.h"
#include "data/storage_choice.h"
#include "reporting/error_service.h"

#include <QString>
#include <cstdio>

namespace kv::admin {

enum ExitCode : int { kSucceeded = 0, kFailed = 1, kUsage = 2 };

struct Context {
    QString directory;
    std::FILE* out;
    std::FILE* err;
    QString server; // a connection string: the files are kept there, not in `directory`

    StorageChoice where() const { return {directory, server, {}}; }
};

void print(std::FILE* stream, const QString& text); // UTF-8
int usageError(const Context& ctx, const QString& text);

// The data files of the folder or the server, wired to report on the
// error stream.
struct Session {
    explicit Session(const Context& ctx);
    Session(const StorageChoice& where, const Context& ctx);

    // Every file is opened only to read: a missing file is not created and
    // a file whose keys need a rebuild is refused, left as it is.
    void openToRead();

    StreamPresenter presenter;
    ErrorService errors;
    std::unique_ptr<Storage> storage;
    Dictionary dictionary;
};

// On the school server a table is there once it is opened (opening makes
// it when missing), but the readers that skip a missing file look for it in
// a folder and would take an unopened table for one. Opens the file when
// on a server; false when it cannot be opened (the file-open message is out).
bool openOnServer(const Context& ctx, FileManager& file);

// Refuses a command that works on the files of a folder when the files are
// kept on the school server: prints why and returns false.
bool checkFolderCommand(const Context& ctx, const QString& command);

// The data file named by a label such as "kvaluap", or a usage message on
// the error stream and nullptr.
DataFile* findFile(Session& session, const Context& ctx, const QString& label);

// Refuses an output file that is one of the folder's data files, whatever
// name reaches it (another spelling, a link): prints why and returns false.
bool checkNotADataFile(Session& session, const Context& ctx, const QString& output);

// "KVALUAP", "KVA:CLAVE_ALFA", ...
inline QString labelText(std::string_view label)
{
    return QString::fromLatin1(label.data(), qsizetype(label.size()));
}

} // namespace kv::admin
