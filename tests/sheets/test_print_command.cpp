// kvadmin print: a subject's sheet written as a PDF without any window.

#include "app/admin/admin_commands.h"
#include "app/admin/demo_school.h"
#include "app/admin_sheets/print_command.h"
#include "sheets/sheet_definition.h"
#include "tests/support/admin_runner.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace kv {
namespace {

// The exit status and error text of one kvadmin run, the only two parts of test::AdminOutcome
// these tests check.
struct Outcome {
    int status;
    QString err;
};

// Runs the admin command line through test::runAdmin with an empty first argument, and keeps its
// exit code and error text.
Outcome kvadmin(const QStringList& args)
{
    const test::AdminOutcome o = test::runAdmin(QString(), args);
    return {o.code, o.err};
}

// Each test gets a new temporary folder with the demo school in it. A failed creation is reported
// with its error text, but the test still goes on, because this is an EXPECT and not an ASSERT.
class SheetPrintCommand : public ::testing::Test {
protected:
    SheetPrintCommand()
    {
        admin::DemoSummary summary;
        QString error;
        EXPECT_TRUE(admin::createDemoSchool(dir.path(), &summary, &error)) << error.toStdString();
    }
    test::TempFolder dir;
};

TEST_F(SheetPrintCommand, WritesBothSheetsOfASubjectAsPdf)
{
    // Both sheets print subject 101 of the demo school. Each goes to a file named after its sheet,
    // so one sheet's file cannot pass the other sheet's check.
    for (const char* sheet : {"progress", "contents"}) {
        SCOPED_TRACE(sheet);
        const QString pdf = dir.file(QStringLiteral("%1.pdf").arg(QLatin1String(sheet)));
        const Outcome run = kvadmin({"--dir", dir.path(), "print", sheet, "101", pdf});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Only the five-byte PDF signature is checked, not what the pages hold.
        EXPECT_EQ(file.read(5), QByteArray("%PDF-"));
    }
}

TEST_F(SheetPrintCommand, FailsWithoutWritingWhenThereIsNothingToPrint)
{
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        // Subject 103 has grade-book rows but no catalogue, so no tracking rows.
        {{"print", "contents", "103"}, "no records"},
        {{"print", "progress", "999"}, "no subject 999"},
    };
    // Every case writes to the same out.pdf. No earlier case creates that file, so the exists
    // check at the end reflects only the current run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString pdf = dir.file(QStringLiteral("out.pdf"));
        // The output path is appended after the case's sheet and subject, which gives the sheet,
        // subject, file order that parsePrintArguments reads.
        const Outcome run = kvadmin(QStringList {"--dir", dir.path()} + c.args + QStringList {pdf});
        // The test expects exactly 1, not just any nonzero status.
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST(PrintArguments, GoodListsGiveARequest)
{
    const struct {
        QStringList args;
        const sheets::SheetDefinition* sheet;
        std::int32_t subject;
    } cases[] = {
        {{"progress", "101", "out.pdf"}, &sheets::progressSheet(), 101},
        {{"contents", "7", "/tmp/a b.pdf"}, &sheets::contentsSheet(), 7},
        {{"contents", "-3", "x.pdf"}, &sheets::contentsSheet(), -3},
        {{"progress", "0", "x.pdf"}, &sheets::progressSheet(), 0},
    };
    // The cases show that zero and negative subjects are accepted, and that a path containing a
    // space stays one argument.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto parsed = admin::parsePrintArguments(c.args);
        const auto* request = std::get_if<admin::PrintRequest>(&parsed);
        // The parse result holds either a PrintRequest or a QString message; when the parse fails,
        // the message is shown.
        ASSERT_NE(request, nullptr) << std::get<QString>(parsed).toStdString();
        // Compares by address with the definitions that progressSheet() and contentsSheet()
        // return.
        EXPECT_EQ(request->sheet, c.sheet);
        EXPECT_EQ(request->sheetName, c.args[0]);
        EXPECT_EQ(request->subject, c.subject);
        EXPECT_EQ(request->output, c.args[2]);
    }
}

TEST(PrintArguments, BadListsSayWhatIsWrong)
{
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        {{}, "needs a sheet, a subject and a file"},
        {{"progress", "101"}, "needs a sheet, a subject and a file"},
        {{"progress", "101", "a.pdf", "b.pdf"}, "needs a sheet, a subject and a file"},
        {{"grades", "101", "a.pdf"}, "unknown sheet 'grades'"},
        {{"Progress", "101", "a.pdf"}, "unknown sheet 'Progress'"},
        {{"progress", "Matemática", "a.pdf"}, "not 'Matemática'"},
        {{"contents", "", "a.pdf"}, "the subject is a number"},
        {{"contents", "10.5", "a.pdf"}, "not '10.5'"},
        {{"contents", "99999999999", "a.pdf"}, "not '99999999999'"},
    };
    // Any count other than three gives the usage text. Sheet names are case-sensitive. The subject
    // must be a whole number within int32, so "10.5" and "99999999999" are rejected and the bad
    // value is quoted back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto parsed = admin::parsePrintArguments(c.args);
        const auto* error = std::get_if<QString>(&parsed);
        // Stops the case if the parse wrongly succeeded, since error would then be null.
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->contains(c.says)) << error->toStdString();
    }
}

} // namespace
} // namespace kv
