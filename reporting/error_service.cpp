/*
 * Turns a message id and its arguments into a titled message from a fixed table, hands it to a
 * presenter, and ends the process after a fatal one. showMessage builds the message through build
 * and fill, remembers it as the last message, and shows it through the presenter that was set or,
 * when none is set, through a StreamPresenter on standard error. As a file outcome listener, it
 * maps each outcome to messages through fileMessages and shows them in order.
 */
#include "reporting/error_service.h"

#include "reporting/file_messages.h"

#include <cstdio>
#include <cstdlib>

namespace kv {
namespace {

// Text and question hold the %File, %Key, %Message and %ErrorText placeholders and | line breaks;
// the title is used as written.
struct Template {
    Msg id;
    MsgKind kind;
    const char* title;
    const char* text;
    Buttons buttons;
    Answer defaultAnswer;
    const char* question = ""; // follows the text in a window, left out on a command line
};

// build walks this table from the top and takes the first row with the requested id.
constexpr Template kTemplates[] = {
    {Msg::AccessDenied, MsgKind::Notice, "Access Denied",
        "Could not get write access to %File so trying read-only.", Buttons::Ok, Answer::Ok},
    {Msg::InvalidKey, MsgKind::Notice, "Invalid Key", "%File key file is invalid. Key must be rebuilt.",
        Buttons::Ok, Answer::Ok},
    {Msg::RebuildKeyFailed, MsgKind::Fatal, "Key was not built",
        "Error: (%ErrorText) repairing key for %File.", Buttons::Ok, Answer::Ok},
    {Msg::CreateFailed, MsgKind::Fatal, "File Creation Error", "Error: (%ErrorText) creating %File.",
        Buttons::Ok, Answer::Ok},
    {Msg::OpenFailed, MsgKind::Fatal, "File Access Error",
        "File %File could not be opened.  Error: %ErrorText.", Buttons::Ok, Answer::Ok},
    {Msg::CloseFailed, MsgKind::Notice, "File Access Error",
        "File %File could not be closed.  Error: %ErrorText.", Buttons::Ok, Answer::Ok},
    {Msg::InsertFailed, MsgKind::Notice, "Record Insert Error",
        "An error was experienced during the creation of a record.|File: %File|Error: %ErrorText.",
        Buttons::Ok, Answer::Ok},
    {Msg::DuplicateKey, MsgKind::Notice, "Duplicate Key Error",
        "Adding this record creates a duplicate entry for the key: %Message", Buttons::Ok, Answer::Ok},
    {Msg::AutoIncrementFailed, MsgKind::Question, "Auto Increment Error",
        "Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: "
        "%ErrorText.",
        Buttons::YesNo, Answer::Yes, "|Try Again?"},
    {Msg::UpdateFailed, MsgKind::Notice, "Record was not updated",
        "An error (%ErrorText) was experienced when making changes to the %File file.", Buttons::Ok,
        Answer::Ok},
    {Msg::DeleteFailed, MsgKind::Notice, "Record was not deleted",
        "An error (%ErrorText) was experienced when deleting a record from the %File file.", Buttons::Ok,
        Answer::Ok},
    {Msg::ChangedByOtherStation, MsgKind::Notice, "Record Was Not Updated",
        "This record was changed by another station. Those changes will now be displayed. Use the Ditto "
        "Button or "
        "Ctrl+H to recall your changes.",
        Buttons::Ok, Answer::Ok},
    {Msg::UpdateRetry, MsgKind::Question, "Record Update Error",
        "An error was experienced changing this record.", Buttons::YesNoCancel, Answer::Cancel,
        " Do you want to try to save again?"},
    {Msg::DeleteRetry, MsgKind::Question, "Record Delete Error",
        "An error was experienced deleting this record.", Buttons::YesNo, Answer::Yes,
        " Do you want to try to delete it again?"},
    {Msg::RetrievalFailed, MsgKind::Notice, "Record Retrieval Error",
        "Error: (%ErrorText) attempting to access a record from the %File file.  Returning to previous "
        "window.",
        Buttons::Ok, Answer::Ok},
    {Msg::ViewOpenFailed, MsgKind::Notice, "View Open Error",
        "Error: (%ErrorText) attempting to open the current VIEW. Filter and Range Limits ignored.",
        Buttons::Ok, Answer::Ok},
    {Msg::RecordChangedOrDeleted, MsgKind::Notice, "Record Retrieval Error",
        "This record was changed or deleted by another station.|Error: (%ErrorText) attempting to access a "
        "record "
        "from the %File file.",
        Buttons::Ok, Answer::Ok},
    {Msg::RecordLocked, MsgKind::Notice, "Record not read",
        "A record held by another station was encountered reading from the %File file.", Buttons::Ok,
        Answer::Ok},
    {Msg::NoRecords, MsgKind::Notice, "No Records", "There are no records available to process.", Buttons::Ok,
        Answer::Ok},
    {Msg::DailyCopyFailed, MsgKind::Notice, "Copy Not Made",
        "The daily copy of the data files could not be made in %File.|Error: %ErrorText.|The work goes on; "
        "the earlier copies are kept.",
        Buttons::Ok, Answer::Ok},
    // The teacher's own commands speak the teacher's language.
    {Msg::UndoRefused, MsgKind::Notice, "No se puede deshacer", "%Message|No se cambió nada.", Buttons::Ok,
        Answer::Ok},
    {Msg::UndoFailed, MsgKind::Notice, "No se pudo deshacer",
        "El cambio no se pudo deshacer en %File.|Error: %ErrorText.|No se cambió nada.", Buttons::Ok,
        Answer::Ok},
    {Msg::NothingToUndo, MsgKind::Notice, "Deshacer", "%Message", Buttons::Ok, Answer::Ok},
};

// Fills the placeholders in one pass, so that a value containing a
// placeholder name is shown as it is; "|" becomes a line break.
QString fill(const QString& pattern, const MsgArgs& args)
{
    static const std::pair<QLatin1String, const QString MsgArgs::*> kPlaceholders[] = {
        {QLatin1String("%File"), &MsgArgs::file},
        {QLatin1String("%Key"), &MsgArgs::key},
        {QLatin1String("%Message"), &MsgArgs::key},
        {QLatin1String("%ErrorText"), &MsgArgs::errorText},
    };
    QString out;
    // At each position the placeholders are tried first. Example: with file set to %Key.dat, %File
    // becomes %Key.dat, and that inserted text is not scanned again.
    for (qsizetype i = 0; i < pattern.size();) {
        bool replaced = false;
        for (const auto& [name, member] : kPlaceholders) {
            if (QStringView(pattern).mid(i).startsWith(name)) {
                out += args.*member;
                i += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += pattern[i] == QLatin1Char('|') ? QChar(QLatin1Char('\n')) : pattern[i];
            ++i;
        }
    }
    return out;
}

} // namespace

Answer StreamPresenter::present(const Message& message)
{
    // What happened, without the window's question or its "Press OK".
    const QByteArray line = (prefix_ + message.title + QStringLiteral(": ")
        + QString(message.statement).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                                .toUtf8();
    // The statement's line breaks were turned into spaces above, so each message is one line, led
    // by the prefix when one is given.
    std::fprintf(stream_, "%s\n", line.constData());
    // Nobody is there to answer: never retry, never go on.
    switch (message.buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    }
    // Reached only by a Buttons value outside the three cases.
    return Answer::No;
}

// The default fatal handler exits with EXIT_FAILURE, so a fatal message does not return unless
// another handler is set.
ErrorService::ErrorService()
    : fatalHandler_([] { std::exit(EXIT_FAILURE); })
{
}

void ErrorService::setPresenter(MessagePresenter* presenter)
{
    presenter_ = presenter;
}

void ErrorService::setFatalHandler(std::function<void()> handler)
{
    fatalHandler_ = std::move(handler);
}

Message ErrorService::build(Msg id, const MsgArgs& args)
{
    for (const Template& t : kTemplates) {
        if (t.id != id) {
            continue;
        }
        // The statement is filled on its own so that StreamPresenter can show it without the
        // question or the fatal suffix.
        const QString statement = fill(QString::fromUtf8(t.text), args);
        QString text = statement + fill(QString::fromUtf8(t.question), args);
        if (t.kind == MsgKind::Fatal) {
            // Example: a fatal OpenFailed with file grades and error text busy reads "File grades
            // could not be opened.  Error: busy.  Press OK to end this application".
            text += QStringLiteral("  Press OK to end this application");
        }
        return {id, t.kind, QString::fromUtf8(t.title), text, t.buttons, t.defaultAnswer, statement};
    }
    // An id with no row gives an untitled, empty notice answered OK, rather than an error.
    return {id, MsgKind::Notice, QString(), QString(), Buttons::Ok, Answer::Ok, QString()};
}

Answer ErrorService::showMessage(Msg id, const MsgArgs& args)
{
    // last_ is set before presenting, so lastMessage already returns this message while the
    // presenter runs, and after a fatal handler that returns.
    last_ = build(id, args);
    MessagePresenter* presenter = presenter_ ? presenter_ : &stderrPresenter_;
    const Answer answer = presenter->present(*last_);
    // The handler runs only after the presenter has returned, that is, after the message was
    // shown; the answer is still returned when a handler, such as a test's, comes back.
    if (last_->kind == MsgKind::Fatal && fatalHandler_) {
        fatalHandler_();
    }
    return answer;
}

void ErrorService::onOutcome(const FileOutcome& outcome)
{
    for (const FileMessage& m : fileMessages(outcome)) {
        // Messages are shown one after another, and a fatal one among them runs the fatal handler
        // before the next is shown.
        showMessage(m.id, m.args);
    }
}

} // namespace kv
