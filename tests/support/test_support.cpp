/*
 * Defines the shared test helpers: a presenter that replays queued answers, an error service wired
 * to it, a checked temporary folder, and record helpers that turn a failed insert or fill into a
 * test failure.
 */
#include "tests/support/test_support.h"

namespace kv::test {

Answer RecordingPresenter::present(const Message& message)
{
    messages.push_back(message);
    // Queued answers are used in order, one per message; once none are left, the message's own
    // default answers.
    if (answers.empty()) {
        return message.defaultAnswer;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<QString> RecordingPresenter::titles() const
{
    std::vector<QString> out;
    for (const Message& m : messages) {
        out.push_back(m.title);
    }
    return out;
}

RecordedErrors::RecordedErrors()
{
    errors.setPresenter(&presenter);
    errors.setFatalHandler([this] { ++fatalCount; });
}

TempFolder::TempFolder()
{
    EXPECT_TRUE(dir_.isValid());
}

Record addRecord(FileManager& file, FieldSettings fields)
{
    RecordOutcome outcome = insertRecord(file, fields);
    EXPECT_TRUE(outcome.ok()) << outcome.error.toStdString();
    // A blank record of the file's definition lets the caller go on after a failure.
    return outcome.added ? std::move(*outcome.added) : Record(file.def());
}

void fillBuffer(Record& record, FieldSettings fields)
{
    // ASSERT ends only this helper, not the calling test.
    ASSERT_EQ(fillRecord(record, fields), QString());
}

} // namespace kv::test
