#pragma once

// Adding a record to a file that numbers its records, with the question the
// user answers when the numbering keeps failing.

#include "data/access/file_manager.h"

namespace kv {

// Adds `record` as FileManager::insert() does. When other
// programs kept taking the numbers, asks (Auto Increment Error) whether to
// try again, as often as the user says yes.
Status insertAskingToRenumber(FileManager& file, Record& record);

} // namespace kv
