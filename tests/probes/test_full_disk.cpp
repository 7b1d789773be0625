// A disk that fills up (or fails) in the middle of an import, a
// synchronisation or the creation of a file: every outcome is all or
// nothing. Either the command succeeds and the files read back exactly as
// after an undisturbed run, or it fails, says what happened, and every file
// of the folder is byte for byte what it was.

#include "data/access/dictionary.h"
#include "tests/probes/probe_school.h"
#include "tests/support/admin_runner.h"
#include "tests/support/full_disk.h"
#include "tests/support/key_rows_from_records.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace kv {
namespace {

using test::FullDisk;

QByteArray csvRows(const QByteArray& header, int count, const std::function<QByteArray(int)>& row)
{
    QByteArray csv = header + "\n";
    for (int i = 0; i < count; ++i) {
        csv += row(i) + "\n";
    }
    return csv;
}

struct Operation {
    const char* name;
    bool inSchool; // in the probe school, or in an empty folder
    // Writes its input files into `inputs` and returns kvadmin's arguments.
    std::function<QStringList(const QString& inputs)> command;
    const char* failureSays; // what kvadmin says when it changed nothing
};

const Operation kOperations[] = {
    {"import numbered tracking rows", true,
        [](const QString& inputs) {
            return QStringList {"import", "KVSEGUIR",
                probe::writeCsv(inputs, "g.csv",
                    csvRows("KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:CONTENIDO_PRIORIZADO", 40, [](int i) {
                        return QByteArray::number(7000 + i) + ",101,Importado " + QByteArray::number(i);
                    }))};
        },
        "Nothing was imported into KVSEGUIR."},
    {"import grade-book rows", true,
        [](const QString& inputs) {
            return QStringList {"import", "KVLIBRETA",
                probe::writeCsv(inputs, "l.csv",
                    csvRows("KVL:ALUMNO,KVL:COD_MATERIA,KVL:ETAPA1", 40,
                        [](int i) { return "Alumno " + QByteArray::number(i) + ",109,7.50"; }))};
        },
        "Nothing was imported into KVLIBRETA."},
    {"import into a missing file", false,
        [](const QString& inputs) {
            return QStringList {"import", "KVALUAP",
                probe::writeCsv(
                    inputs, "a.csv", csvRows("KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:DNI", 40, [](int i) {
                        return QByteArray::number(i + 1) + ",Alumno " + QByteArray::number(i) + ","
                            + QByteArray::number(40000000 + i);
                    }))};
        },
        "Nothing was imported into KVALUAP."},
    {"synchronise", true,
        [](const QString&) {
            return QStringList {"sync", QString::number(probe::kSubject)};
        },
        "the synchronisation failed, nothing changed"},
    // The backup command takes its place here once it exists:
    // {"back up the five files", true, [](const QString&) { return QStringList {"backup"}; }, "..."},
};

void PrintTo(const Operation& op, std::ostream* os)
{
    *os << op.name;
}

// The probe school, built once for every case.
QString schoolTemplate()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        probe::buildSchool(dir.path());
        return dir.path();
    }();
    return path;
}

struct Outcome {
    int code;
    QString err;
};

// Runs the operation in a fresh copy of its starting folder; checks the
// all-or-nothing rule against the undisturbed result.
class FaultRun {
public:
    FaultRun(const Operation& op, const QString& work)
        : op_(op)
        , work_(work)
    {
        QDir().mkpath(inputs());
        args_ = op.command(inputs());
        const QString dir = fresh(QStringLiteral("expected"));
        before_ = probe::folderBytes(dir);
        beforeRecords_ = probe::readBack(dir);
        {
            const FullDisk unlimited(FullDisk::kUnlimited, FullDisk::Fault::NoSpace);
            const test::AdminOutcome o = test::runAdmin(dir, args_);
            EXPECT_EQ(o.code, 0) << qPrintable(o.err);
            growth_ = unlimited.used();
        }
        {
            const QString again = fresh(QStringLiteral("written"));
            const FullDisk unlimited(FullDisk::kUnlimited, FullDisk::Fault::WriteError);
            EXPECT_EQ(test::runAdmin(again, args_).code, 0);
            written_ = unlimited.used();
        }
        expected_ = probe::readBack(dir);
        EXPECT_NE(expected_, beforeRecords_);
        expectedEntries_ = probe::historyEntries(dir);
    }

    std::int64_t budgetNeeded(FullDisk::Fault fault) const
    {
        return fault == FullDisk::Fault::NoSpace ? growth_ : written_;
    }

    // True when the command succeeded, false when it changed nothing.
    bool runWith(std::int64_t budget, FullDisk::Fault fault, int point)
    {
        const QString dir = fresh(QStringLiteral("point-%1").arg(point));
        Outcome o;
        {
            const FullDisk disk(budget, fault);
            const test::AdminOutcome r = test::runAdmin(dir, args_);
            o = {r.code, r.err};
        }
        EXPECT_EQ(probe::integrity(dir), QStringLiteral("ok"));
        if (o.code == 0) {
            EXPECT_EQ(probe::readBack(dir), expected_);
            EXPECT_EQ(probe::historyEntries(dir), expectedEntries_);
        } else {
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(probe::folderBytes(dir), before_) << "files changed although it failed";
            EXPECT_TRUE(o.err.contains(QLatin1String(op_.failureSays))) << qPrintable(o.err);
            const char* cause
                = fault == FullDisk::Fault::NoSpace ? "database or disk is full" : "disk I/O error";
            EXPECT_TRUE(o.err.contains(QLatin1String(cause))) << qPrintable(o.err);
        }
        QDir(dir).removeRecursively();
        return o.code == 0;
    }

    const QStringList& args() const { return args_; }
    const probe::FolderBytes& before() const { return before_; }
    const probe::FolderRecords& expected() const { return expected_; }
    int expectedEntries() const { return expectedEntries_; }
    QString fresh(const QString& name) const
    {
        const QString dir = QDir(work_).filePath(name);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        if (op_.inSchool) {
            probe::copyFolder(schoolTemplate(), dir);
        }
        return dir;
    }

private:
    QString inputs() const { return QDir(work_).filePath(QStringLiteral("inputs")); }

    const Operation& op_;
    QString work_;
    QStringList args_;
    probe::FolderBytes before_;
    probe::FolderRecords beforeRecords_, expected_;
    int expectedEntries_ = 0; // of the history, after the undisturbed run
    std::int64_t growth_ = 0, written_ = 0;
};

class DiskFull : public ::testing::TestWithParam<Operation> { };

// Fault points spread over the bytes the command writes, at both kinds of
// fault: no space left, and writes that fail.
void everyFaultPointEndsAllOrNothing(const Operation& op)
{
    constexpr int kPoints = 24;
    test::TempFolder work;
    FaultRun run(op, work.path());
    int tried = 0, succeeded = 0;
    for (const FullDisk::Fault fault : {FullDisk::Fault::NoSpace, FullDisk::Fault::WriteError}) {
        const std::int64_t needed = run.budgetNeeded(fault);
        ASSERT_GT(needed, 0);
        for (int k = 0; k < kPoints; ++k) {
            const std::int64_t budget = needed * k / kPoints + (k % 3) * 97; // off page boundaries too
            SCOPED_TRACE(QStringLiteral("%1 bytes of %2").arg(budget).arg(needed).toStdString());
            succeeded += run.runWith(budget, fault, tried++);
        }
        SCOPED_TRACE("the whole budget");
        EXPECT_TRUE(run.runWith(needed, fault, tried++));
        ++succeeded;
    }
    std::printf("[ figures  ] %s: %d fault points, %d succeeded whole, %d changed nothing\n", op.name, tried,
        succeeded, tried - succeeded);
}

TEST_P(DiskFull, EveryFaultPointEndsAllOrNothing)
{
    everyFaultPointEndsAllOrNothing(GetParam());
}

// An import too large to hold its key rows in memory makes them from the
// records, sorted in memory or, when even one key's rows are too many, by
// SQLite in its temporary storage: faults there too.
TEST(DiskFullKeyRowsFromRecords, EveryFaultPointEndsAllOrNothing)
{
    using SortedBy = test::KeyRowsFromRecords::SortedBy;
    for (const SortedBy by : {SortedBy::Store, SortedBy::Sqlite}) {
        SCOPED_TRACE(by == SortedBy::Store ? "sorted in memory" : "sorted by SQLite");
        const test::KeyRowsFromRecords fromRecords(by);
        everyFaultPointEndsAllOrNothing(kOperations[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DiskFull, ::testing::ValuesIn(kOperations), [](const ::testing::TestParamInfo<Operation>& p) {
        std::string name;
        for (const char* c = p.param.name; *c; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

// Creating a missing file at every fault point: afterwards there is either
// the whole empty file, ready for use, or no file at all, and never a
// leftover of the attempt.
TEST(DiskFullCreation, LeavesAWholeFileOrNone)
{
    int tried = 0, created = 0;
    test::TempFolder work;
    for (const FullDisk::Fault fault : {FullDisk::Fault::NoSpace, FullDisk::Fault::WriteError}) {
        std::int64_t needed = 0;
        {
            const QString measure = work.file(QStringLiteral("measure-%1").arg(static_cast<int>(fault)));
            QDir().mkpath(measure);
            test::RecordedErrors rec;
            Dictionary dict(rec.errors, measure);
            const FullDisk unlimited(FullDisk::kUnlimited, fault);
            ASSERT_TRUE(dict.kvlibreta.access.open());
            needed = unlimited.used();
        }
        ASSERT_GT(needed, 0);
        for (int k = 0; k <= 40; ++k) {
            const std::int64_t budget = needed * k / 40;
            SCOPED_TRACE(budget);
            const QString dir = work.file(QStringLiteral("c%1").arg(tried++));
            QDir().mkpath(dir);
            test::RecordedErrors rec;
            Dictionary dict(rec.errors, dir);
            bool opened = false;
            {
                const FullDisk disk(budget, fault);
                opened = dict.kvlibreta.access.open();
            }
            dict.kvlibreta.access.close();
            const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
            if (opened) {
                ++created;
                EXPECT_EQ(left, QStringList {QStringLiteral("KVLIBRETA.TPS")});
                EXPECT_EQ(probe::integrity(dir), QStringLiteral("ok"));
                EXPECT_EQ(dict.kvlibreta.access.recordCount(), 0);
                EXPECT_TRUE(rec.presenter.messages.empty());
            } else {
                EXPECT_EQ(left, QStringList());
                ASSERT_EQ(
                    rec.presenter.titles(), std::vector<QString> {QStringLiteral("File Creation Error")});
                const char* cause
                    = fault == FullDisk::Fault::NoSpace ? "database or disk is full" : "disk I/O error";
                EXPECT_TRUE(rec.presenter.messages[0].statement.contains(QLatin1String(cause)))
                    << qPrintable(rec.presenter.messages[0].statement);
            }
        }
    }
    std::printf("[ figures  ] file creation: %d fault points, %d created whole, %d left no file\n", tried,
        created, tried - created);
}

// The same on a real file system that runs out of space: a small tmpfs
// mounted for the test (only root may mount one).
class SmallDisk {
public:
    explicit SmallDisk(const QString& at)
        : at_(QFile::encodeName(at))
    {
        mounted_ = ::mount("tmpfs", at_.constData(), "tmpfs", 0, "size=4m") == 0;
        if (!mounted_) {
            reason_ = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    ~SmallDisk()
    {
        if (mounted_) {
            ::umount2(at_.constData(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }

    // Fills the disk with a file of its own until only `free` bytes are left.
    bool leave(std::int64_t free, const QString& filler) const
    {
        struct statvfs s { };
        if (::statvfs(at_.constData(), &s) != 0) {
            return false;
        }
        const std::int64_t available = static_cast<std::int64_t>(s.f_bavail) * s.f_frsize;
        QFile f(filler);
        if (!f.open(QIODevice::WriteOnly)) {
            return false;
        }
        const QByteArray block(4096, '\0');
        for (std::int64_t left = available - free; left > 0; left -= block.size()) {
            if (f.write(block.constData(), std::min<std::int64_t>(left, block.size())) < 0) {
                return false;
            }
        }
        return f.flush();
    }

private:
    QByteArray at_;
    bool mounted_ = false;
    QString reason_;
};

TEST(DiskFullOnTmpfs, EveryFreeSpaceEndsAllOrNothing)
{
    test::TempFolder work;
    const QString mountPoint = work.file(QStringLiteral("disk"));
    QDir().mkpath(mountPoint);
    const SmallDisk disk(mountPoint);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << qPrintable(disk.reason())
                     << "); the same faults are covered through the SQLite layer";
    }
    int tried = 0, succeeded = 0;
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        FaultRun run(op, work.file(QStringLiteral("runs")));
        for (const std::int64_t free :
            {0, 8 << 10, 24 << 10, 48 << 10, 80 << 10, 128 << 10, 256 << 10, 1 << 20}) {
            SCOPED_TRACE(free);
            const QString dir = QDir(mountPoint).filePath(QStringLiteral("data"));
            QDir(dir).removeRecursively();
            QFile::remove(QDir(mountPoint).filePath(QStringLiteral("filler")));
            const QString start = run.fresh(QStringLiteral("start"));
            probe::copyFolder(start, dir);
            ASSERT_TRUE(disk.leave(free, QDir(mountPoint).filePath(QStringLiteral("filler"))));
            const test::AdminOutcome o = test::runAdmin(dir, run.args());
            QFile::remove(QDir(mountPoint).filePath(QStringLiteral("filler")));
            ++tried;
            EXPECT_EQ(probe::integrity(dir), QStringLiteral("ok"));
            if (o.code == 0) {
                ++succeeded;
                EXPECT_EQ(probe::readBack(dir), run.expected());
                EXPECT_EQ(probe::historyEntries(dir), run.expectedEntries());
            } else {
                EXPECT_EQ(probe::folderBytes(dir), run.before()) << qPrintable(o.err);
                EXPECT_TRUE(o.err.contains(QLatin1String(op.failureSays))) << qPrintable(o.err);
                EXPECT_TRUE(o.err.contains(QLatin1String("disk is full"))) << qPrintable(o.err);
            }
        }
    }
    std::printf("[ figures  ] tmpfs: %d free-space points, %d succeeded whole, %d changed nothing\n", tried,
        succeeded, tried - succeeded);
}

} // namespace
} // namespace kv
