/*
 * Builds the school the probes run on and takes exact pictures of a data folder so a probe can
 * compare it before and after. buildSchool runs the demo first and then two kvadmin imports, and
 * setUpWorkplace wraps it: it makes the school and inputs folders, fills the school and keeps its
 * read-back records. A folder is pictured in two ways: as SHA-256 hashes of its files, and as
 * per-file CSV exports through kvadmin. The folder checks open each .TPS file as an SQLite
 * database. startKvadmin forks kvadmin as a child, so that two can run at once or one can be
 * killed, and waitFor collects its status.
 */
#include "tests/probes/probe_school.h"

#include "app/admin/demo_school.h"
#include "tests/support/admin_runner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv::probe {

void buildSchool(const QString& dir)
{
    admin::DemoSummary summary;
    QString error;
    ASSERT_TRUE(admin::createDemoSchool(dir, &summary, &error)) << qPrintable(error);
    // Each new entry is for subject kSubject, course 1, with order number 20 + i; with kNewEntries
    // = 4 that gives orders 20 to 23.
    QByteArray entries = "KVAP:COD_MATERIA,KVAP:COD_CURSO,KVAP:NRO_ORDEN,KVAP:CONTENIDO_PRIORIZADO,"
                         "KVAP:APRENDIZAJE_TRABAJO\n";
    for (int i = 0; i < kNewEntries; ++i) {
        entries += QByteArray::number(kSubject) + ",1," + QByteArray::number(20 + i) + ",Contenido nuevo "
            + QByteArray::number(i) + ",Aprendizaje nuevo " + QByteArray::number(i) + "\n";
    }
    QByteArray retired = "KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:CONTENIDO_PRIORIZADO,KVG:LOGRADO\n";
    // With kRetiredRows = 30, these are students 9000 to 9029, each with a content the catalogue
    // does not list.
    for (int i = 0; i < kRetiredRows; ++i) {
        retired
            += QByteArray::number(9000 + i) + "," + QByteArray::number(kSubject) + ",Contenido retirado,X\n";
    }
    // The catalogue entries are imported before the tracking rows. Both go through the same
    // extra.csv, which writeCsv truncates on each open. A nonzero exit ends buildSchool at the
    // ASSERT.
    for (const auto& [label, csv] : {std::pair {"KVAPRENDE", entries}, std::pair {"KVSEGUIR", retired}}) {
        const test::AdminOutcome o
            = test::runAdmin(dir, {"import", label, writeCsv(dir, QStringLiteral("extra.csv"), csv)});
        ASSERT_EQ(o.code, 0) << qPrintable(o.err);
    }
    // The scratch CSV goes, so that folderBytes and copyFolder see only the data files.
    QFile::remove(QDir(dir).filePath(QStringLiteral("extra.csv")));
}

Workplace setUpWorkplace(const QString& work)
{
    // schoolRecords stays empty until the school is built and read back.
    Workplace place {
        QDir(work).filePath(QStringLiteral("school")), QDir(work).filePath(QStringLiteral("inputs")), {}};
    QDir().mkpath(place.school);
    QDir().mkpath(place.inputs);
    buildSchool(place.school);
    // Read after the build, so a probe can compare a round's folder against the school as it stood
    // before the round.
    place.schoolRecords = readBack(place.school);
    return place;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // QFile::copy does not overwrite, so `to` must not already hold a file of the same name; such
    // a collision fails the ASSERT.
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden)) {
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)));
    }
}

FolderBytes folderBytes(const QString& dir)
{
    FolderBytes out;
    // The map is keyed by name, so two pictures compare with == regardless of listing order. A
    // file that fails to open is hashed as empty bytes after the failed expectation.
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(dir).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out[name]
            = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

FolderRecords readBack(const QString& dir)
{
    FolderRecords out;
    // A missing file is reported as "no file" without running export.
    for (const char* label : {"KVMATERIAS", "KVALUAP", "KVLIBRETA", "KVAPRENDE", "KVSEGUIR"}) {
        static const std::map<QString, QString> kNames
            = {{"KVMATERIAS", "KVMaterias.TPS"}, {"KVALUAP", "KVAluAP.TPS"}, {"KVLIBRETA", "KVLIBRETA.TPS"},
                {"KVAPRENDE", "KVAPRENDE.TPS"}, {"KVSEGUIR", "KVSEGUIR.TPS"}};
        if (!QFile::exists(QDir(dir).filePath(kNames.at(label)))) {
            out[label] = "no file";
            continue;
        }
        const test::AdminOutcome o = test::runAdmin(dir, {"export", label});
        EXPECT_EQ(o.code, 0) << label << ": " << qPrintable(o.err);
        out[label] = o.out;
    }
    return out;
}

int rowCount(const FolderRecords& records, const char* label)
{
    const QByteArray& csv = records.at(label);
    // Export lines end in "\r\n", and one of them is the header; a header plus 3 rows has 4 line
    // ends and gives 3.
    return csv == "no file" ? 0 : static_cast<int>(csv.count("\r\n")) - 1;
}

namespace {

// The first column of the first row of `sql` on a file; null when the
// statement fails (the error then in `error`).
QString firstValue(const QString& path, const char* sql, QString* error = nullptr)
{
    // The value stays a null QString when no row comes back, and integrity relies on that to pick
    // the error text over the verdict.
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    QString value;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    } else if (error) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

QStringList dataFiles(const QString& dir)
{
    // Only the data files are listed; journals, KVAPP.INI and hidden files are not checked.
    return QDir(dir).entryList({QStringLiteral("*.TPS")}, QDir::Files);
}

} // namespace

QString integrity(const QString& dir)
{
    for (const QString& name : dataFiles(dir)) {
        QString error;
        // Returns at the first file, in listing order, whose verdict is not exactly "ok".
        const QString verdict = firstValue(QDir(dir).filePath(name), "PRAGMA integrity_check", &error);
        if (verdict != QLatin1String("ok")) {
            return name + QStringLiteral(": ") + (verdict.isNull() ? error : verdict);
        }
    }
    return QStringLiteral("ok");
}

int historyEntries(const QString& dir)
{
    int entries = 0;
    for (const QString& name : dataFiles(dir)) {
        // A file without a KVHISTORIA table gives a null value, whose toInt is 0, so it adds
        // nothing to the total.
        entries += firstValue(QDir(dir).filePath(name), "SELECT count(*) FROM KVHISTORIA").toInt();
    }
    return entries;
}

QString writeCsv(const QString& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(QDir(dir).filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

pid_t startKvadmin(const QString& dir, const QStringList& args, const QString& output)
{
    const QByteArray outputPath = QFile::encodeName(output);
    // The storage vector owns the argument bytes that argv points into, and it is built before
    // fork, so the child only has to open, dup2 and exec. execv takes argv[0] as a path and does
    // not search PATH.
    std::vector<QByteArray> storage {QByteArray(KVADMIN_PATH), "--dir", QFile::encodeName(dir)};
    for (const QString& a : args) {
        storage.push_back(a.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    // fork returns 0 in the child and the child's id in the parent; a failure (-1) is returned to
    // the caller as it is.
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        // With no output named, standard output goes to /dev/null as well; otherwise it goes to a
        // truncated file with mode 0600.
        const int out = outputPath.isEmpty()
            ? devNull
            : open(outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // With the offscreen Qt platform, the child needs no display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv(argv[0], argv.data());
        // If execv fails, the child leaves through _exit(127), so it never returns into the test's
        // code and never runs exit handlers; waitFor then reports 127.
        _exit(127);
    }
    return child;
}

int waitFor(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace kv::probe
