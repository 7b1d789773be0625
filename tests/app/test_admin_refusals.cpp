// kvadmin refuses to write over a data file, and says in command-line words
// what went wrong with one.

#include "app/admin/admin_commands.h"
#include "reporting/error_service.h"
#include "tests/support/admin_runner.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace kv;

namespace {

// Hashes the whole file with SHA-256. The tests take this hash before and after a refused command,
// so any write to the data file shows up as a different hash.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// ASSERT_TRUE in a void helper only returns from the helper on failure. The QFile closes when it
// leaves scope, so the bytes are on disk before the next kvadmin run reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Imports three tables, then makes two more names for their data files. A symbolic link with a
// .csv name points at KVSEGUIR.TPS, and a hard link with a .pdf name points at KVAluAP.TPS. An
// output path is refused when it leads to a data file, whatever the path looks like.
TEST(AdminRefusals, AnOutputThatIsADataFileIsRefusedWhateverItsName)
{
    test::TempFolder dir;
    writeFile(dir.file("m.csv"), "KVM:NRO_REGISTRO,KVM:COD_CURSO,KVM:MATERIA\n7,3,Matemática\n");
    writeFile(dir.file("a.csv"), "KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:COD_CURSO\n1,Ana,3\n");
    writeFile(dir.file("g.csv"), "KVG:NRO_LEGAJO,KVG:COD_MATERIA\n1,7\n");
    ASSERT_EQ(test::runAdmin(dir.path(), {"import", "KVMATERIAS", dir.file("m.csv")}).code, 0);
    ASSERT_EQ(test::runAdmin(dir.path(), {"import", "KVALUAP", dir.file("a.csv")}).code, 0);
    ASSERT_EQ(test::runAdmin(dir.path(), {"import", "KVSEGUIR", dir.file("g.csv")}).code, 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.file("KVSEGUIR.TPS")).constData(),
                  QFile::encodeName(dir.file("enlace.csv")).constData()),
        0);
    // A hard link has no target path to follow: copia.pdf and KVAluAP.TPS are the same file under
    // two names, and the test still expects a refusal naming KVAluAP.TPS.
    ASSERT_EQ(::link(QFile::encodeName(dir.file("KVAluAP.TPS")).constData(),
                  QFile::encodeName(dir.file("copia.pdf")).constData()),
        0);

    struct Case {
        QStringList args;
        const char* dataFile;
    };
    // The cases are a data file named directly, a path with "/./" in it, and exporting one table
    // onto another table's file. Then the symlink, a print onto a data file, and the hard link.
    // dataFile is the real file the message must name, not the path typed.
    const Case cases[] = {
        {{"export", "KVSEGUIR", dir.file("KVSEGUIR.TPS")}, "KVSEGUIR.TPS"},
        {{"export", "KVALUAP", dir.path() + "/./KVSEGUIR.TPS"}, "KVSEGUIR.TPS"},
        {{"export", "KVMATERIAS", dir.file("enlace.csv")}, "KVSEGUIR.TPS"},
        {{"print", "progress", "7", dir.file("KVAluAP.TPS")}, "KVAluAP.TPS"},
        {{"print", "contents", "7", dir.file("copia.pdf")}, "KVAluAP.TPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QByteArray before = fileHash(dir.file(c.dataFile));
        const test::AdminOutcome o = test::runAdmin(dir.path(), c.args);
        EXPECT_EQ(o.code, 1);
        // The message names the file the output reaches. For example, printing to copia.pdf must
        // say "is the data file KVAluAP.TPS".
        EXPECT_TRUE(o.err.contains(QStringLiteral("is the data file %1").arg(c.dataFile)))
            << qPrintable(o.err);
        EXPECT_EQ(fileHash(dir.file(c.dataFile)), before);
    }
}

// Overwrites KVSEGUIR.TPS with CSV text so it is not a database. Export and print must then fail
// with code 1 and one line prefixed "kvadmin: ", with no window question and no PDF.
TEST(AdminRefusals, AFileThatCannotBeOpenedIsSaidSoInCommandLineWords)
{
    struct Case {
        QStringList args;
        const char* said;
    };
    const Case cases[] = {
        {{"export", "KVSEGUIR"},
            "kvadmin: File Access Error: File KVSEGUIR.TPS could not be opened.  Error: file is not a "
            "database.\n"},
        {{"print", "contents", "7", "out.pdf"},
            "kvadmin: KVSEGUIR.TPS cannot be opened: file is not a database; no PDF written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        test::TempFolder dir;
        // Importing subject 7 first lets the print case get past the subject check and reach the
        // broken KVSEGUIR.TPS.
        writeFile(dir.file("m.csv"), "KVM:NRO_REGISTRO,KVM:MATERIA\n7,Lengua\n");
        ASSERT_EQ(test::runAdmin(dir.path(), {"import", "KVMATERIAS", dir.file("m.csv")}).code, 0);
        writeFile(dir.file("KVSEGUIR.TPS"), "Legajo;Nombre\n1;Perez\n");
        QStringList args = c.args;
        // Only the print case has four arguments. Its PDF path is put inside the temporary folder,
        // so a PDF written by mistake would show at dir/out.pdf.
        if (args.size() == 4) {
            args[3] = dir.file(args[3]);
        }
        const test::AdminOutcome o = test::runAdmin(dir.path(), args);
        EXPECT_EQ(o.code, 1);
        EXPECT_TRUE(o.err.contains(QLatin1String(c.said))) << qPrintable(o.err);
        EXPECT_FALSE(o.err.contains(QLatin1String("Press OK"))) << qPrintable(o.err);
        // "no records" in the output would mean the broken file had been read as an empty table
        // instead of being refused.
        EXPECT_FALSE(o.err.contains(QLatin1String("no records"))) << qPrintable(o.err);
        EXPECT_FALSE(QFile::exists(dir.file("out.pdf")));
    }
}

// Windows keep the exact texts; the command line says what happened and asks nothing.
TEST(AdminRefusals, CommandLineWordingLeavesOutTheWindowsQuestionsAndPressOk)
{
    // window is the text ErrorService::build gives for the message; line is what the
    // StreamPresenter writes for it.
    struct Case {
        Msg id;
        const char* window;
        const char* line;
    };
    const Case cases[] = {
        {Msg::CreateFailed, "Error: (disk full) creating KVSEGUIR.TPS.  Press OK to end this application",
            "kvadmin: File Creation Error: Error: (disk full) creating KVSEGUIR.TPS.\n"},
        {Msg::AutoIncrementFailed,
            "Attempts to automatically number this record have failed.\nFile: KVSEGUIR.TPS\nKey: "
            "KVG:CLAVE_PRIMARIA\nError: disk full.\nTry Again?",
            "kvadmin: Auto Increment Error: Attempts to automatically number this record have failed. File: "
            "KVSEGUIR.TPS Key: KVG:CLAVE_PRIMARIA Error: disk full.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The three arguments fill the file name, the key and the error text seen in both expected
        // strings.
        const MsgArgs args {QStringLiteral("KVSEGUIR.TPS"), QStringLiteral("KVG:CLAVE_PRIMARIA"),
            QStringLiteral("disk full")};
        EXPECT_EQ(ErrorService::build(c.id, args).text, QString::fromUtf8(c.window));
        // A temporary file stands in for the error stream. The deleter closes it, and drainFile
        // reads back what the presenter wrote.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
        StreamPresenter presenter(err.get(), QStringLiteral("kvadmin: "));
        ErrorService errors;
        errors.setPresenter(&presenter);
        // An empty fatal handler keeps the test process running for a message whose window text
        // ends the application.
        errors.setFatalHandler([] {});
        // On the command line the "Try Again?" question is answered No and the plain message Ok.
        // The window's newlines become spaces, so "have failed.\nFile:" becomes "have failed.
        // File:".
        EXPECT_EQ(errors.showMessage(c.id, args), c.id == Msg::AutoIncrementFailed ? Answer::No : Answer::Ok);
        EXPECT_EQ(test::drainFile(err.get()), QByteArray(c.line));
    }
}

} // namespace

// Only the command that draws sheets starts with fonts and a platform; the
// options' values are never taken for the command.
TEST(AdminCommandLine, OnlyPrintingTheSheetsStartsTheGuiLayer)
{
    // Only "print" as the command draws. Option values are skipped: "--dir print export ..." has
    // "print" as the folder and "export" as the command. "--dir" alone and an empty list have no
    // command at all.
    const struct {
        QStringList args;
        bool draws;
    } cases[] = {
        {{"print", "progress", "101", "p.pdf"}, true},
        {{"--mode", "0660", "--dir", "escuela", "print", "tracking", "101", "t.pdf"}, true},
        {{"--server", "host=escuela", "print"}, true},
        {{"--dir", "print", "export", "KVSEGUIR", "g.csv"}, false},
        {{"sync", "101"}, false},
        {{"help"}, false},
        {{"--dir"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(admin::drawsSheets(c.args), c.draws) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}
