#pragma once

// What another program stored over a record since this one read it, for the
// message that refuses to write over that change.

#include "data/record/record.h"

#include <QString>

namespace kv {

// The fields and memos that differ, as stored now, with what was read:
// `KVL:FINAL1 "MB" (was "R")`, several joined by ", "; long values are
// cut. Empty when nothing differs.
QString storedMeanwhile(const Record& asRead, const Record& stored);

} // namespace kv
