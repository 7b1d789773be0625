#pragma once

// GlobalErrors: the messages of the file layer and of the forms, with their
// fixed titles and texts. The service builds the message; a presenter shows
// it (a message box in the program, a recorder in tests, stderr in kvadmin).
// It is also the listener of the file managers: what a file operation tells
// becomes the file layer's messages (file_messages.h).

#include "data/access/file_outcome.h"

#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

enum class Msg {
    AccessDenied,
    InvalidKey,
    RebuildKeyFailed,
    CreateFailed,
    OpenFailed,
    CloseFailed,
    InsertFailed,
    DuplicateKey,
    AutoIncrementFailed,
    UpdateFailed,
    DeleteFailed,
    ChangedByOtherStation, // a form's change met a record changed meanwhile
    UpdateRetry, // question after a form's failed write
    DeleteRetry, // question after a form's failed delete
    RetrievalFailed,
    ViewOpenFailed,
    RecordChangedOrDeleted,
    RecordLocked,
    NoRecords,
    DailyCopyFailed, // the copy of the data files made at the first start of the day
    UndoRefused, // "Deshacer" met a change made since by someone else (%Message: who and when)
    UndoFailed, // "Deshacer" could not write
    NothingToUndo, // "Deshacer" with no change of the teacher's left in this session
};

enum class MsgKind { Notice, Question, Fatal };
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

struct Message {
    Msg id;
    MsgKind kind;
    QString title;
    QString text; // "|" already turned into line breaks; fatal suffix added
    Buttons buttons;
    Answer defaultAnswer;
    QString statement; // what happened: the text without its question and without the fatal suffix
};

// What fills the placeholders of a message.
struct MsgArgs {
    QString file; // %File
    QString key; // %Key and %Message
    QString errorText; // %ErrorText
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual Answer present(const Message& message) = 0;
};

// Presents each message as one line on a stream (standard error by
// default), for kvadmin and anything without a screen: the title and what
// happened, in command-line wording (no question, no "Press OK"). Questions
// are answered No (Cancel where offered): with nobody to ask, nothing is
// retried.
class StreamPresenter : public MessagePresenter {
public:
    explicit StreamPresenter(std::FILE* stream = stderr, QString prefix = {})
        : stream_(stream)
        , prefix_(std::move(prefix))
    {
    }
    Answer present(const Message& message) override;

private:
    std::FILE* stream_;
    QString prefix_; // e.g. "kvadmin: "
};

class ErrorService : public FileOutcomeListener {
public:
    ErrorService();

    // The presenter is not owned; it must outlive its use. Null restores stderr.
    void setPresenter(MessagePresenter* presenter);
    // Called after a fatal message has been confirmed. The default ends the process.
    void setFatalHandler(std::function<void()> handler);

    Answer showMessage(Msg id, const MsgArgs& args = {});
    static Message build(Msg id, const MsgArgs& args);
    // Shows the messages a file operation's outcome calls for, in order.
    void onOutcome(const FileOutcome& outcome) override;

    void setProcedureName(const QString& name) { procedure_ = name; }
    const QString& procedureName() const { return procedure_; }

    // The last message shown, for callers that report it in their own words.
    const Message* lastMessage() const { return last_ ? &*last_ : nullptr; }

private:
    MessagePresenter* presenter_ = nullptr;
    StreamPresenter stderrPresenter_;
    std::function<void()> fatalHandler_;
    QString procedure_;
    std::optional<Message> last_;
};

} // namespace kv
