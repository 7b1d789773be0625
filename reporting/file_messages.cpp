/*
 * Maps what a file operation reports to the messages it calls for, in the order they are to be
 * shown; opening outcomes go through openingMessages, and reads and writes through fileMessages.
 */
#include "reporting/file_messages.h"

namespace kv {
namespace {

std::vector<FileMessage> openingMessages(const FileOutcome& outcome)
{
    const OpenReport& report = outcome.opening;
    std::vector<FileMessage> messages;
    // An open can yield several messages: a read-only open that also found stale keys gives
    // AccessDenied and then InvalidKey, and a failure kind adds a third.
    if (report.readOnly) {
        messages.push_back({Msg::AccessDenied, {outcome.file, {}, {}}});
    }
    if (report.staleKeys) {
        messages.push_back({Msg::InvalidKey, {outcome.file, {}, {}}});
    }
    const MsgArgs failed {outcome.file, {}, outcome.errorText};
    switch (report.failure) {
    case OpenReport::Failure::Open:
        messages.push_back({Msg::OpenFailed, failed});
        break;
    case OpenReport::Failure::Create:
        messages.push_back({Msg::CreateFailed, failed});
        break;
    case OpenReport::Failure::RebuildKeys:
        messages.push_back({Msg::RebuildKeyFailed, failed});
        break;
    case OpenReport::Failure::None:
        break;
    }
    return messages;
}

Msg writeFailure(FileOperation operation)
{
    switch (operation) {
    case FileOperation::Insert:
        return Msg::InsertFailed;
    case FileOperation::Update:
        return Msg::UpdateFailed;
    // Delete and any other operation fall through to DeleteFailed.
    default:
        return Msg::DeleteFailed;
    }
}

} // namespace

std::vector<FileMessage> fileMessages(const FileOutcome& outcome)
{
    const MsgArgs failed {outcome.file, {}, outcome.errorText};
    switch (outcome.operation) {
    case FileOperation::Open:
        return openingMessages(outcome);
    case FileOperation::Read:
        return {{Msg::RetrievalFailed, failed}};
    case FileOperation::Insert:
    case FileOperation::Update:
    case FileOperation::Delete:
        break;
    }
    switch (outcome.status) {
    case Status::Ok:
        return {};
    // A missing record counts as a failure only for a delete; an insert or update with NoRecord
    // shows nothing.
    case Status::NoRecord:
        if (outcome.operation == FileOperation::Delete) {
            return {{Msg::DeleteFailed, failed}};
        }
        return {};
    case Status::Duplicate:
        // The duplicate key's text goes in the key slot, where DuplicateKey's %Message shows it.
        return {{Msg::DuplicateKey, {outcome.file, outcome.duplicateKey, outcome.errorText}}};
    case Status::Changed:
        return {{Msg::RecordChangedOrDeleted, failed}};
    case Status::Error:
        return {{writeFailure(outcome.operation), failed}};
    }
    return {};
}

} // namespace kv
