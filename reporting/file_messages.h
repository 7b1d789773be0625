#pragma once

// The file layer's messages: what a file operation's outcome tells the user.

#include "data/access/file_outcome.h"
#include "reporting/error_service.h"

#include <vector>

namespace kv {

struct FileMessage {
    Msg id;
    MsgArgs args;
};

// The messages for one outcome, in the order they are shown: opening tells
// of read-only access and stale keys before a failure; a write names the
// refusing key (Duplicate Key) or a record changed meanwhile; nothing for a
// write that found no record, except a delete.
std::vector<FileMessage> fileMessages(const FileOutcome& outcome);

} // namespace kv
