#pragma once

// Putting a newly built file in place without ever replacing or removing a
// file that someone else put there: the file is built under a private name
// in the same folder and moved to its real name only if that name is free.

#include <QString>

namespace kv::placement {

enum class Outcome {
    Placed, // the file is now at its real name
    Taken, // a file was already there; it was left alone and the staged one removed
    Failed, // neither; the staged file was removed, see the error text
};

// A new, empty file in the folder of `target` under a name no other file
// has; empty on failure (the reason in *error).
QString stageBeside(const QString& target, QString* error);

// Moves `staged` to `target` only when nothing is at `target`.
Outcome placeWithoutReplacing(const QString& staged, const QString& target, QString* error);

} // namespace kv::placement
