#pragma once

// Opening one record file: whether it is there, creating it when missing,
// the check that it is one of ours, the upgrade of stale keys, and a new
// file staged under a private name before anyone can see it. Reached
// through the file's store (RecordStore::opening()).

#include "data/store/file_placement.h"

#include <QString>
#include <chrono>

namespace kv {

// Whether a file is there before anything opens (and so creates) it.
enum class Presence {
    There,
    Missing,
    Unknown, // it cannot be told (the server cannot be reached); opening tells why
};

// What a file is opened for. Opening to write puts the file in order: it
// creates a missing file, marks one of ours and rebuilds stale keys.
// Opening to read changes nothing: a missing file, or one whose keys or
// layout would need that work, is refused and left exactly as it is.
enum class OpenMode { Write, Read };

// What opening found. The notices are told to the user even when the file
// is usable; `failure` says which step made it unusable.
struct OpenReport {
    enum class Failure { None, Open, Create, RebuildKeys };
    Failure failure = Failure::None;
    bool readOnly = false; // write access was refused: open for reading only
    bool staleKeys = false; // the keys were built by another layout or sort-value version
    bool ok() const { return failure == Failure::None; }
};

class FileOpening {
public:
    virtual ~FileOpening() = default;

    // Whether the file is there, without creating it: the file in a folder,
    // the table on a server.
    virtual Presence presence() = 0;

    // Opens the file: creates it, empty, when missing; opens it for reading
    // when write access is refused; rebuilds keys built by another layout or
    // sort-value version; never touches a file that is not one of ours.
    // Opened to read (setOpenMode), it only looks (see OpenMode).
    virtual OpenReport open() = 0;
    // For the openings that follow; Write until set.
    virtual void setOpenMode(OpenMode mode) = 0;
    // True once this opening has put a new, empty file in place.
    virtual bool createdHere() const = 0;
    // How long a lock held by another program is waited for before an
    // operation gives up.
    virtual void setLockWait(std::chrono::milliseconds wait) = 0;

    // A missing file filled before anyone can see it (see FileManager).
    virtual OpenReport openStaged() = 0;
    virtual bool isStaged() const = 0;
    virtual placement::Outcome publishStaged() = 0;
    virtual void discardStaged() = 0;

    // Why the last opening or staging step failed.
    virtual QString errorText() const = 0;
};

} // namespace kv
