// The file manager over a real storage: keys, auto-numbering, batches and
// changes made by other programs on a folder and on the server; creation,
// foreign files and damaged keys on files in a folder.

#include "data/access/dictionary.h"
#include "data/access/key_reader.h"
#include "data/csv/csv_export.h"
#include "data/files/kvaluap.h"
#include "data/files/kvaprende.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/store/key_encoding.h"
#include "tests/data/storage_under_test.h"
#include "tests/support/key_rows_from_records.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {
namespace {

// Hashes the whole file with SHA-256, so two hashes are equal only if every byte is the same; it
// is used to show that a file this program refused was left exactly as another program wrote it.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

using test::execSql;

// An empty KVALUAP file as this program makes it.
void makeOurFile(const QString& path)
{
    test::RecordedErrors errors;
    Dictionary d(errors.errors, QFileInfo(path).path());
    // The assert returns from this helper before anything is opened when the dictionary's own path
    // for KVALUAP differs from the one asked for, so a case can never build its file somewhere
    // else.
    ASSERT_EQ(d.kvaluap.access.path(), path);
    EXPECT_TRUE(d.kvaluap.access.open());
}

class FileManagerTest : public test::OnEitherStorage {
protected:
    test::RecordedErrors rec;
    // Members are built in the order they are declared, so `rec` exists before `dict` takes
    // `rec.errors`; tests then read `rec.presenter` and `rec.fatalCount` to see what the
    // dictionary reported.
    Dictionary dict {rec.errors, *storage};

    // The student is kept in `student`, as added.
    Status addStudent(int legajo, const QString& name, int dni = 0)
    {
        // Clearing first keeps fields of the previous student from carrying over. A D.N.I. of 0 is
        // the empty value, which the optional D.N.I. key leaves out, so many students can be added
        // without one.
        student.clear();
        student.setInteger(KVA::LEGAJO, legajo);
        student.setText(KVA::APELLIDO_NOMBRE, name);
        student.setInteger(KVA::DNI, dni);
        return dict.kvaluap.access.insert(student);
    }

    std::int32_t addTracking(FileManager& fm, int legajo = 1)
    {
        // Only the student number is set and NRO_REGISTRO is left empty, so the insert numbers the
        // row itself; the number it was given is read back from the same record. The fields are
        // KVG ones, so `fm` must be a KVSEGUIR manager.
        Record row(fm.def());
        row.setInteger(KVG::NRO_LEGAJO, legajo);
        EXPECT_EQ(fm.insert(row), Status::Ok);
        return row.integer(KVG::NRO_REGISTRO);
    }

    Record student {kvaluapFile()};
};
// Runs every TEST_P of this fixture once for each storage kind.
KV_ON_EITHER_STORAGE(FileManagerTest);

// What only files in a folder have.
class FolderFileManagerTest : public FileManagerTest { };
// Instantiated with the folder kind alone, so the tests of this fixture never run against the
// server.
INSTANTIATE_TEST_SUITE_P(
    Storages, FolderFileManagerTest, ::testing::Values(test::StorageKind::Folder), test::storageName);

TEST_P(FolderFileManagerTest, MissingFilesAreCreatedEmptyOnFirstUseWithoutAMessage)
{
    // The check that the file is absent comes before `recordCount`, which shows that building the
    // dictionary created nothing and that the first count, giving 0, made the file.
    for (DataFile* f : dict.all()) {
        EXPECT_FALSE(QFile::exists(f->access.path()));
        EXPECT_EQ(f->access.recordCount(), 0);
        EXPECT_TRUE(QFile::exists(f->access.path()));
    }
    EXPECT_TRUE(rec.presenter.messages.empty());
    // The file is an ordinary SQLite database that standard tools can read.
    sqlite3* db = nullptr;
    // Opened with plain SQLite rather than through the program, as another tool would open it.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dict.kvseguir.access.path()).constData(), &db), SQLITE_OK);
    // The statement succeeds only if table KVSEGUIR with column NRO_REGISTRO exists; the rows it
    // returns are discarded because no callback is given.
    EXPECT_EQ(sqlite3_exec(db, "SELECT count(*), max(NRO_REGISTRO) FROM KVSEGUIR", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

TEST_P(FolderFileManagerTest, AForeignFileIsReportedAndNeverTouched)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"not a database",
            [](const QString& p) {
                QFile f(p);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("Legajo;Nombre\n1;Perez\n");
            }},
        {"a database of something else",
            [](const QString& p) { execSql(p, "CREATE TABLE notes(x); INSERT INTO notes VALUES (1);"); }},
        {"our table with another layout",
            [](const QString& p) { execSql(p, "CREATE TABLE KVALUAP(pos INTEGER PRIMARY KEY, LEGAJO);"); }},
        // Our columns are not enough: without our mark only our layout number
        // (or 0, a request for a rebuild) says the file is ours.
        {"our layout, no mark, another program's version number",
            [](const QString& p) {
                makeOurFile(p);
                execSql(p, "PRAGMA application_id=0; PRAGMA user_version=7;");
            }},
        {"our layout with another program's mark",
            [](const QString& p) {
                makeOurFile(p);
                execSql(p, "PRAGMA application_id=1234; PRAGMA user_version=0;");
            }},
    };
    // Each case gets its own temporary folder and dictionary, so no case sees a file or an open
    // handle left by an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder dir;
        test::RecordedErrors errors;
        Dictionary d(errors.errors, dir.path());
        // The file is made at the path the dictionary will use and before any access opens it, so
        // the first open meets the foreign content.
        c.make(d.kvaluap.access.path());
        const QByteArray before = fileHash(d.kvaluap.access.path());
        // A refused file counts as empty rather than showing the rows another program put in it.
        EXPECT_EQ(d.kvaluap.access.recordCount(), 0);
        Record refused(d.kvaluap.access.def());
        refused.setInteger(KVA::LEGAJO, 9);
        EXPECT_EQ(d.kvaluap.access.tryInsert(refused), Status::Error);
        // Asserted so that `front()` is never called on an empty list of messages.
        ASSERT_FALSE(errors.presenter.messages.empty());
        EXPECT_EQ(errors.presenter.messages.front().title, QStringLiteral("File Access Error"));
        EXPECT_TRUE(errors.presenter.messages.front().text.startsWith(
            QStringLiteral("File KVAluAP.TPS could not be opened.")));
        EXPECT_TRUE(errors.presenter.messages.front().text.endsWith(
            QStringLiteral("  Press OK to end this application")));
        // At least one: both the count and the insert may report the refusal, and each report
        // counts as fatal.
        EXPECT_GE(errors.fatalCount, 1);
        // The hash is taken after closing, so anything written at close would also show as a
        // difference.
        d.kvaluap.access.close();
        EXPECT_EQ(fileHash(d.kvaluap.access.path()), before);
    }
}

TEST_P(FolderFileManagerTest, DamagedKeysAreReportedAndRebuilt)
{
    ASSERT_EQ(addStudent(2, QStringLiteral("Bravo")), Status::Ok);
    ASSERT_EQ(addStudent(1, QStringLiteral("alfa")), Status::Ok);
    // Closed so that the change made through SQLite happens while this program holds no handle,
    // and it is met on the next use.
    dict.kvaluap.access.close();
    // Another program dropped a key's table and wrote a row without sort values.
    execSql(dict.kvaluap.access.path(),
        "DROP TABLE KVALUAP_CLAVE_ALFA; INSERT INTO KVALUAP(LEGAJO, APELLIDO_NOMBRE) VALUES (3, 'Álamo');");
    Record found(dict.kvaluap.access.def());
    found.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("ÁLAMO"));
    // The name "ÁLAMO" in capitals still finds the row written as 'Álamo' with legajo 3. That
    // shows the dropped key was rebuilt from the rows, including the row without sort values, and
    // that the name key ignores case.
    EXPECT_EQ(dict.kvaluap.access.fetch(KVA::CLAVE_ALFA, found, found), Status::Ok);
    EXPECT_EQ(found.integer(KVA::LEGAJO), 3);
    // Exactly one "Invalid Key" message and no fatal error: damaged keys are reported and rebuilt,
    // not treated as a foreign file.
    EXPECT_EQ(rec.presenter.titles(), (std::vector<QString> {QStringLiteral("Invalid Key")}));
    EXPECT_EQ(rec.fatalCount, 0);
}

// Whether a file is there is the storage's answer, for this program and
// another alike; asking creates nothing, and the export of a file another
// program filled holds its rows while a missing one stays missing.
TEST_P(FileManagerTest, AFileIsMissingUntilMadeAndThenThereForEveryProgram)
{
    // A second storage opened from the same place stands for another program working on the same
    // data.
    const std::unique_ptr<Storage> otherStorage = place->open();
    test::RecordedErrors otherRec;
    Dictionary other {otherRec.errors, *otherStorage};
    // Both programs ask whether the file is missing; the following check shows that asking did not
    // create it.
    for (DataFile* f : {&dict.kvaluap, &other.kvaluap}) {
        EXPECT_TRUE(f->access.isMissing());
    }
    EXPECT_TRUE(dict.kvaluap.access.isMissing()); // still: asking made nothing

    ASSERT_EQ(addStudent(1, QStringLiteral("GÓMEZ, ANA")), Status::Ok);
    EXPECT_FALSE(dict.kvaluap.access.isMissing());
    EXPECT_FALSE(other.kvaluap.access.isMissing());
    // Adding a student creates KVALUAP only; the other files stay missing even for the other
    // program.
    EXPECT_TRUE(other.kvseguir.access.isMissing());

    struct Case {
        FileManager* file;
        std::int64_t rows;
        bool missingAfter;
    };
    // KVALUAP, which this program filled, exports its 1 row and stays present; KVSEGUIR exports 0
    // rows and must still be missing afterwards, so the export created nothing.
    for (const Case& c : {Case {&other.kvaluap.access, 1, false}, Case {&other.kvseguir.access, 0, true}}) {
        SCOPED_TRACE(c.file->name().toStdString());
        QByteArray out;
        // The sink appends each chunk to `out` and returns true every time; only the error flag,
        // the row count and whether the file is missing are checked, not the CSV text.
        const csv::ExportResult exported = csv::exportCsv(*c.file, std::nullopt, [&](const QByteArray& b) {
            out += b;
            return true;
        });
        EXPECT_FALSE(exported.error);
        EXPECT_EQ(exported.exported, c.rows);
        EXPECT_EQ(c.file->isMissing(), c.missingAfter);
    }
}

TEST_P(FolderFileManagerTest, ABatchWhoseWriteFailedHalfwayIsNeverCommitted)
{
    ASSERT_EQ(addStudent(1, QStringLiteral("Uno")), Status::Ok);
    // Closed before the trigger is added through SQLite, so the trigger is in place when the file
    // is next opened.
    dict.kvaluap.access.close();
    // A record is written in several steps (its row, then its keys, which a
    // batch may write later); here the name key refuses the second record
    // added, after its row is in. The failure shows at that step or when
    // the batch ends, and the batch is undone.
    execSql(dict.kvaluap.access.path(),
        "CREATE TRIGGER refuse BEFORE INSERT ON KVALUAP_CLAVE_ALFA WHEN NEW.pos = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    FileManager& fm = dict.kvaluap.access;
    ASSERT_TRUE(fm.beginBatch());
    for (int legajo = 2; legajo <= 4; ++legajo) {
        // The refusal may show as a failed add or only when the batch ends, so an add may return
        // Ok or Error here but never Duplicate, since no key value repeats.
        EXPECT_NE(addStudent(legajo, QStringLiteral("Alumno %1").arg(legajo)), Status::Duplicate);
    }
    EXPECT_FALSE(fm.endBatch());
    // Only the student added before the batch remains: legajo 2, whose own writes were accepted,
    // is undone along with the refused one.
    EXPECT_EQ(fm.recordCount(), 1);
    // The trigger gone, the same batch is kept whole.
    execSql(fm.path(), "DROP TRIGGER refuse");
    // With the trigger gone, the same three adds go through, giving 1 + 3 = 4 records.
    ASSERT_TRUE(fm.beginBatch());
    for (int legajo = 2; legajo <= 4; ++legajo) {
        ASSERT_EQ(addStudent(legajo, QStringLiteral("Alumno %1").arg(legajo)), Status::Ok);
    }
    EXPECT_TRUE(fm.endBatch());
    EXPECT_EQ(fm.recordCount(), 4);
}

TEST_P(FileManagerTest, FetchFindsTheFirstEqualRecordOrClearsTheRecord)
{
    Record m(dict.kvmaterias.access.def());
    for (const char* subject : {"Lengua", "Matematica", "Ciencias"}) {
        m.clear();
        m.setText(KVM::MATERIA, QString::fromUtf8(subject));
        // Lengua and Matematica share teacher D.N.I. 111 and Ciencias has 222, so a fetch by 111
        // has two records to choose from.
        m.setInteger(KVM::DNI_DOCENTE, QByteArray(subject) == "Ciencias" ? 222 : 111);
        ASSERT_EQ(dict.kvmaterias.access.insert(m), Status::Ok);
    }
    m.clear();
    m.setInteger(KVM::DNI_DOCENTE, 111);
    // The same record serves as the key value and as the result; Lengua, the first of the two
    // records with 111, is returned.
    ASSERT_EQ(dict.kvmaterias.access.fetch(KVM::CLAVE_DNI_PROFESOR, m, m), Status::Ok);
    EXPECT_EQ(m.text(KVM::MATERIA), QStringLiteral("Lengua"));

    m.setInteger(KVM::DNI_DOCENTE, 999);
    // No record has 999, so the fetch returns NoRecord and empties `m` to a blank KVMATERIAS
    // record.
    EXPECT_EQ(dict.kvmaterias.access.fetch(KVM::CLAVE_DNI_PROFESOR, m, m), Status::NoRecord);
    EXPECT_EQ(m, Record(kvmateriasFile()));
    // A value that the optional key leaves out can never be found.
    EXPECT_EQ(dict.kvmaterias.access.fetch(KVM::CLAVE_DNI_PROFESOR, m, m), Status::NoRecord);
}

TEST_P(FileManagerTest, UniqueKeysRefuseDuplicatesButOptionalOnesIgnoreEmptyValues)
{
    EXPECT_EQ(addStudent(1, QStringLiteral("A"), 0), Status::Ok);
    // Two students with D.N.I. 0 are both accepted, because the optional key leaves out the empty
    // value.
    EXPECT_EQ(addStudent(2, QStringLiteral("B"), 0), Status::Ok);
    EXPECT_EQ(addStudent(3, QStringLiteral("C"), 30111222), Status::Ok);
    // Cleared so that only the duplicate's message is counted below.
    rec.presenter.clear();
    EXPECT_EQ(addStudent(4, QStringLiteral("D"), 30111222), Status::Duplicate);
    ASSERT_EQ(rec.presenter.messages.size(), 1u);
    EXPECT_EQ(rec.presenter.messages[0].title, QStringLiteral("Duplicate Key Error"));
    EXPECT_EQ(rec.presenter.messages[0].text,
        QStringLiteral("Adding this record creates a duplicate entry for the key: KVA:CLAVE_DNI"));
    // The refused student is not stored: the count stays at the 3 accepted before.
    EXPECT_EQ(dict.kvaluap.access.recordCount(), 3);

    // The same on a change, and the record stays as it was.
    Record b(dict.kvaluap.access.def());
    b.setInteger(KVA::LEGAJO, 2);
    ASSERT_EQ(dict.kvaluap.access.fetch(KVA::CLAVE_PRINCIPAL, b, b), Status::Ok);
    // Student 2 takes student 3's D.N.I., so the update would put a second record under the same
    // value of the unique key.
    b.setInteger(KVA::DNI, 30111222);
    EXPECT_EQ(dict.kvaluap.access.tryUpdate(b), Status::Duplicate);

    Record l(dict.kvlibreta.access.def());
    // NRO_REGISTRO 0 is accepted twice, so 0 is also left out of this unique key; 5 is accepted
    // once, and the second 5 is refused.
    for (int n : {0, 0, 5}) {
        l.clear();
        l.setInteger(KVL::NRO_REGISTRO, n);
        EXPECT_EQ(dict.kvlibreta.access.tryInsert(l), Status::Ok);
    }
    l.setInteger(KVL::NRO_REGISTRO, 5);
    EXPECT_EQ(dict.kvlibreta.access.tryInsert(l), Status::Duplicate);
}

// Adds, finds and moves records of KVALUAP inside one batch; returns the
// names and D.N.I.s in the order of the name key afterwards.
QStringList addFindAndMoveInsideABatch(
    FileManager& fm, const std::function<Status(int, QString, int)>& addStudent)
{
    // The steps are the same with or without key rows made from the records; only the way the
    // caller's `addStudent` runs around them changes.
    EXPECT_TRUE(fm.beginBatch());
    EXPECT_EQ(addStudent(1, QStringLiteral("Zoe"), 500), Status::Ok);
    EXPECT_EQ(addStudent(2, QStringLiteral("Ana"), 501), Status::Ok);
    // Eva is refused because Zoe, added earlier in the same batch, already holds D.N.I. 500; the
    // key sees the batch's own records at once.
    EXPECT_EQ(addStudent(3, QStringLiteral("Eva"), 500), Status::Duplicate);
    Record ana(fm.def());
    ana.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("ANA"));
    // Searching for "ANA" in capitals finds "Ana", legajo 2, before the batch is written.
    EXPECT_EQ(fm.fetch(KVA::CLAVE_ALFA, ana, ana), Status::Ok);
    EXPECT_EQ(ana.integer(KVA::LEGAJO), 2);
    // Moved within the batch: found under its new value only.
    EXPECT_TRUE(ana.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("Bea")));
    EXPECT_EQ(fm.update(ana), Status::Ok);
    // After the move, "Ana" is free in the name key, so two more records named Ana are added: one
    // with D.N.I. 502 and one with the empty D.N.I. 0.
    EXPECT_EQ(addStudent(4, QStringLiteral("Ana"), 502), Status::Ok);
    EXPECT_EQ(addStudent(5, QStringLiteral("Ana"), 0), Status::Ok);
    EXPECT_TRUE(fm.endBatch());
    // The name key is read after the batch ends, so the order checked is the one that was
    // committed.
    KeyReader byName(fm, KVA::CLAVE_ALFA);
    QStringList names;
    byName.forEach([&](const KeyAnchor&, const Record& r) {
        names << QStringLiteral("%1 %2").arg(r.text(KVA::APELLIDO_NOMBRE)).arg(r.integer(KVA::DNI));
        return true;
    });
    return names;
}

TEST_P(FileManagerTest, InsideABatchAddedRecordsAreFoundAndRefusedByTheirKeysAtOnce)
{
    // The lambda hands the fixture's member function to the free helper, which takes a
    // std::function.
    const auto add
        = [this](int legajo, const QString& name, int dni) { return addStudent(legajo, name, dni); };
    // Equal names in the order they were added.
    EXPECT_EQ(addFindAndMoveInsideABatch(dict.kvaluap.access, add),
        (QStringList {"Ana 502", "Ana 0", "Bea 501", "Zoe 500"}));
}

TEST_P(FolderFileManagerTest, KeyRowsMadeFromTheRecordsAreFoundMovedAndUndone)
{
    // A batch too large for memory makes its key rows from the records when
    // it writes them: here every batch does.
    const test::KeyRowsFromRecords fromRecords;
    // `fromRecords` lives until the end of the test, so every batch below makes its key rows from
    // the records.
    FileManager& fm = dict.kvaluap.access;
    ASSERT_TRUE(fm.beginBatch());
    ASSERT_EQ(addStudent(9, QStringLiteral("Undone"), 900), Status::Ok);
    fm.abandonBatch();
    // An abandoned batch leaves nothing behind even when its key rows are made from the records.
    EXPECT_EQ(fm.recordCount(), 0);

    const auto add
        = [this](int legajo, const QString& name, int dni) { return addStudent(legajo, name, dni); };
    EXPECT_EQ(addFindAndMoveInsideABatch(fm, add), (QStringList {"Ana 502", "Ana 0", "Bea 501", "Zoe 500"}));

    // Numbered records in such a batch take the next numbers.
    FileManager& seguir = dict.kvseguir.access;
    // The two rows are numbered 1 and 2 in the order they are added, whatever their legajos (3,
    // then 1).
    ASSERT_TRUE(seguir.beginBatch());
    EXPECT_EQ(addTracking(seguir, 3), 1);
    EXPECT_EQ(addTracking(seguir, 1), 2);
    ASSERT_TRUE(seguir.endBatch());
    Record first(seguir.def());
    first.setInteger(KVG::NRO_LEGAJO, 1);
    // Searching the legajo key for 1 finds row number 2, so that key row was made from the record
    // when the batch was written.
    ASSERT_EQ(seguir.fetch(KVG::CLAVE_PROMEDIAEN_LEGAJO, first, first), Status::Ok);
    EXPECT_EQ(first.integer(KVG::NRO_REGISTRO), 2);
}

// A deleted record put back (an undo) goes where it was while no record
// holds that position, else where a new one goes; its key rows are there at
// once, also inside a batch whose new records' key rows wait for its end or
// are made from the records.
TEST_P(FileManagerTest, ARecordPutBackTakesItsPositionWhileNoRecordHoldsIt)
{
    enum class Way { Alone, InABatch, InABatchMadeFromRecords };
    for (const Way way : {Way::Alone, Way::InABatch, Way::InABatchMadeFromRecords}) {
        SCOPED_TRACE(static_cast<int>(way));
        FileManager& fm = dict.kvaluap.access;
        // Each pass uses its own legajos and D.N.I.s; for example, the second pass adds 11, 12 and
        // 13.
        const int base = 10 * static_cast<int>(way);
        ASSERT_EQ(addStudent(base + 1, QStringLiteral("Ana"), base + 1), Status::Ok);
        const std::int64_t ana = fm.position();
        ASSERT_EQ(addStudent(base + 2, QStringLiteral("Bea"), base + 2), Status::Ok);
        const Record bea = student;
        const std::int64_t beaAt = fm.position();
        ASSERT_EQ(addStudent(base + 3, QStringLiteral("Zoe"), base + 3), Status::Ok);
        const std::int64_t zoe = fm.position();
        // `deleteRecord` removes the current record, which is Zoe, just added; Bea is then read
        // again so that it becomes current and is deleted too. Only Ana remains.
        ASSERT_EQ(fm.deleteRecord(), Status::Ok);
        ASSERT_EQ(fm.reget(beaAt, student), Status::Ok);
        ASSERT_EQ(fm.deleteRecord(), Status::Ok);

        // Made only for the third way, and reset once the batch has ended, so the reads that
        // follow are plain ones.
        std::optional<test::KeyRowsFromRecords> fromRecords;
        if (way == Way::InABatchMadeFromRecords) {
            fromRecords.emplace();
        }
        if (way != Way::Alone) {
            ASSERT_TRUE(fm.beginBatch());
            // Ceci is added inside the batch first, so the put-back records share the batch with a
            // new record whose key rows are not yet written.
            ASSERT_EQ(addStudent(base + 4, QStringLiteral("Ceci"), base + 4), Status::Ok);
        }
        // Bea's old position is free, so she goes back to it exactly.
        ASSERT_EQ(fm.tryInsertAt(bea, beaAt), Status::Ok);
        EXPECT_EQ(fm.position(), beaAt);
        Record dani = bea;
        dani.setInteger(KVA::LEGAJO, base + 5);
        dani.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("Dani"));
        dani.setInteger(KVA::DNI, base + 5);
        // Ana still holds this position, so Dani is placed where a new record goes. Dani lands
        // beyond Zoe's freed position, which shows that a new record does not reuse a freed
        // position.
        ASSERT_EQ(fm.tryInsertAt(dani, ana), Status::Ok);
        EXPECT_GT(fm.position(), zoe);
        if (way != Way::Alone) {
            ASSERT_TRUE(fm.endBatch());
        }
        fromRecords.reset();

        // Ana is still at her position and unchanged by the attempt to put Dani there.
        ASSERT_EQ(fm.reget(ana, student), Status::Ok);
        EXPECT_EQ(student.text(KVA::APELLIDO_NOMBRE), QStringLiteral("Ana"));
        QStringList byName;
        KeyReader names(fm, KVA::CLAVE_ALFA);
        ASSERT_EQ(names.forEach([&](const KeyAnchor&, const Record& r) {
            byName << r.text(KVA::APELLIDO_NOMBRE);
            return true;
        }),
            Status::Ok);
        // Zoe, who was deleted, is absent; Ceci appears only in the ways that used a batch.
        EXPECT_EQ(byName,
            way == Way::Alone ? (QStringList {"Ana", "Bea", "Dani"})
                              : (QStringList {"Ana", "Bea", "Ceci", "Dani"}));
        // `base + 2` is Bea's D.N.I., so this add is refused: Bea's key rows are there as soon as
        // she is put back.
        EXPECT_EQ(addStudent(base + 6, QStringLiteral("Otra"), base + 2), Status::Duplicate);

        // The next way starts on an empty file.
        fm.setRecordOrder();
        // Each record read in record order becomes current and is deleted, which empties the file
        // for the next way.
        while (fm.nextInRecordOrder(student) == Status::Ok) {
            ASSERT_EQ(fm.deleteRecord(), Status::Ok);
        }
    }
}

TEST_P(FileManagerTest, AutoNumberingTakesTheHighestNumberPlusOne)
{
    FileManager& fm = dict.kvseguir.access;
    for (int expected = 1; expected <= 5; ++expected) {
        // On an empty file the numbers run 1 to 5.
        EXPECT_EQ(addTracking(fm), expected);
    }
    Record row(fm.def());
    auto deleteNumber = [&](int n) {
        row.clear();
        row.setInteger(KVG::NRO_REGISTRO, n);
        ASSERT_EQ(fm.fetch(KVG::CLAVE_PRIMARIA, row, row), Status::Ok);
        ASSERT_EQ(fm.deleteRecord(), Status::Ok);
    };
    deleteNumber(5);
    // With 5 deleted, the highest number is 4, so the next one is 4 + 1 = 5.
    EXPECT_EQ(addTracking(fm), 5);
    deleteNumber(3);
    // With 3 deleted, the highest number is still 5, so the next one is 6; the gap at 3 is not
    // filled.
    EXPECT_EQ(addTracking(fm), 6);
    // A number already given is kept as it is.
    row.clear();
    row.setInteger(KVG::NRO_REGISTRO, 100);
    ASSERT_EQ(fm.insert(row), Status::Ok);
    // The given 100 becomes the highest number, so the next one is 101.
    EXPECT_EQ(addTracking(fm), 101);
    // Priming takes the number at once; cancelling gives it back.
    ASSERT_EQ(fm.primeRecord(row), Status::Ok);
    EXPECT_EQ(row.integer(KVG::NRO_REGISTRO), 102);
    fm.cancelPrimed();
    EXPECT_EQ(addTracking(fm), 102);
}

TEST_P(FileManagerTest, TwoProcessesNumberingAtOnceNeverShareANumber)
{
    // The file is created before forking so that the children do not both create it, and it is
    // closed so that they do not inherit the parent's open handle.
    dict.kvseguir.access.recordCount(); // create the file first
    dict.kvseguir.access.close();
    constexpr int kEach = 150;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child builds its own error service, storage and dictionary, as a separate
            // program would.
            ErrorService errors;
            const std::unique_ptr<Storage> own = place->open();
            Dictionary d(errors, *own);
            int ok = 0;
            for (int i = 0; i < kEach; ++i) {
                Record row(d.kvseguir.access.def());
                // The child's process id is used as the legajo.
                row.setInteger(KVG::NRO_LEGAJO, getpid());
                ok += d.kvseguir.access.tryInsert(row) == Status::Ok;
            }
            // `_exit` ends the child at once, without running the rest of the test or the
            // destructors of state copied from the parent; it exits with 0 only if all 150 inserts
            // succeeded.
            _exit(ok == kEach ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    KeyReader reader(dict.kvseguir.access, KVG::CLAVE_PRIMARIA);
    std::vector<int> numbers;
    reader.read(Direction::Forward, std::nullopt, 1000, [&](const KeyAnchor&, const Record& r) {
        numbers.push_back(r.integer(KVG::NRO_REGISTRO));
        return true;
    });
    // Read in primary-key order, the numbers must be exactly 1 to 300: none repeated and none
    // skipped.
    ASSERT_EQ(numbers.size(), 2u * kEach);
    for (int i = 0; i < 2 * kEach; ++i) {
        EXPECT_EQ(numbers[i], i + 1);
    }
}

TEST_P(FileManagerTest, ABatchIsAllThereOrNotAtAll)
{
    FileManager& fm = dict.kvaprende.access;
    Record entry(fm.def());
    entry.setText(KVAP::CONTENIDO_PRIORIZADO, QStringLiteral("before"));
    ASSERT_EQ(fm.insert(entry), Status::Ok);
    // Closed before forking so that the child opens the file on its own.
    fm.close();

    // A process killed inside a batch leaves the file as it was.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ErrorService errors;
        const std::unique_ptr<Storage> own = place->open();
        Dictionary d(errors, *own);
        d.kvaprende.access.beginBatch();
        for (int i = 0; i < 500; ++i) {
            Record added(d.kvaprende.access.def());
            added.setInteger(KVAP::NRO_ORDEN, i);
            d.kvaprende.access.tryInsert(added);
        }
        // SIGKILL ends the child with no cleanup, in the middle of its batch; the `_exit` after it
        // is never reached.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Only the entry added before the fork is there: none of the child's 500 inserts survived.
    EXPECT_EQ(fm.recordCount(), 1);

    // Abandoned in-process, likewise; a completed batch keeps everything.
    fm.beginBatch();
    entry.clear();
    ASSERT_EQ(fm.insert(entry), Status::Ok);
    fm.abandonBatch();
    // The record inserted in the abandoned batch is gone; the completed batch of 3 then gives 1 +
    // 3 = 4.
    EXPECT_EQ(fm.recordCount(), 1);
    fm.beginBatch();
    for (int i = 0; i < 3; ++i) {
        entry.clear();
        ASSERT_EQ(fm.insert(entry), Status::Ok);
    }
    ASSERT_TRUE(fm.endBatch());
    EXPECT_EQ(fm.recordCount(), 4);
}

TEST_P(FileManagerTest, AFileFirstOpenedInsideABatchLeavesTheBatchWhole)
{
    // Nothing is open yet: each file opens as it joins the batch.
    FileManager& aprende = dict.kvaprende.access;
    FileManager& seguir = dict.kvseguir.access;
    // KVAPRENDE's batch begins before either file is open; KVSEGUIR joins it, and the two are
    // abandoned in the reverse of the order in which they began.
    ASSERT_TRUE(aprende.beginBatch());
    Record entry(aprende.def());
    ASSERT_EQ(aprende.insert(entry), Status::Ok);
    ASSERT_TRUE(seguir.beginBatch());
    addTracking(seguir);
    seguir.abandonBatch();
    aprende.abandonBatch();

    const std::unique_ptr<Storage> otherStorage = place->open();
    test::RecordedErrors otherErrors;
    Dictionary other(otherErrors.errors, *otherStorage);
    // A second program sees both files empty, so neither file's work was kept.
    EXPECT_EQ(other.kvaprende.access.recordCount(), 0);
    EXPECT_EQ(other.kvseguir.access.recordCount(), 0);
}

TEST_P(FileManagerTest, UpdateRefusesToOverwriteAChangeByAnotherProgram)
{
    ASSERT_EQ(addStudent(1, QStringLiteral("Original")), Status::Ok);
    FileManager& mine = dict.kvaluap.access;

    test::RecordedErrors otherErrors;
    const std::unique_ptr<Storage> otherStorage = place->open();
    Dictionary other(otherErrors.errors, *otherStorage);
    Record theirs(other.kvaluap.access.def());
    theirs.setInteger(KVA::LEGAJO, 1);
    // The other station reads student 1, sets SEXO to "F" and writes it back, so the copy this
    // program holds is now out of date.
    ASSERT_EQ(other.kvaluap.access.fetch(KVA::CLAVE_PRINCIPAL, theirs, theirs), Status::Ok);
    theirs.setText(KVA::SEXO, QStringLiteral("F"));
    ASSERT_EQ(other.kvaluap.access.update(theirs), Status::Ok);

    // `student` holds the record as this program added it, before the other station's change.
    Record typed = student; // as added, the current record
    typed.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("Mine"));
    rec.presenter.clear();
    // The write is refused with Changed and exactly one "Record Retrieval Error" message.
    EXPECT_EQ(mine.update(typed), Status::Changed);
    ASSERT_EQ(rec.presenter.messages.size(), 1u);
    EXPECT_EQ(rec.presenter.messages[0].title, QStringLiteral("Record Retrieval Error"));
    EXPECT_TRUE(rec.presenter.messages[0].text.startsWith(
        QStringLiteral("This record was changed or deleted by another station.\nError: (")));

    // After reading it again, the change goes through and keeps the other's field.
    ASSERT_EQ(mine.reget(mine.position(), typed), Status::Ok);
    typed.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("Mine"));
    ASSERT_EQ(mine.update(typed), Status::Ok);
    ASSERT_EQ(other.kvaluap.access.reget(mine.position(), theirs), Status::Ok);
    EXPECT_EQ(theirs.text(KVA::SEXO), QStringLiteral("F"));
    EXPECT_EQ(theirs.text(KVA::APELLIDO_NOMBRE), QStringLiteral("Mine"));

    // Deleted meanwhile: refused too.
    ASSERT_EQ(other.kvaluap.access.deleteRecord(), Status::Ok);
    EXPECT_EQ(mine.tryUpdate(typed), Status::Changed);
}

TEST_P(FileManagerTest, UpdateKeepsEveryFieldTheProgramDoesNotChange)
{
    Record l(dict.kvlibreta.access.def());
    l.setInteger(KVL::COD_MATERIA, 4);
    // The fields cover a text with non-ASCII letters, a negative decimal, a leap-day date and a
    // short text, so any field that the update rewrote would show in the bytes.
    l.setText(KVL::OBSERVACION15, QStringLiteral("ñandú €"));
    l.setDecimal(KVL::EXTRA20, -123456);
    l.setDate(KVL::FECHA12, {29, 2, 2024});
    l.setText(KVL::FINAL1, QStringLiteral("mb"));
    ASSERT_EQ(dict.kvlibreta.access.insert(l), Status::Ok);
    const std::int64_t pos = dict.kvlibreta.access.position();
    const Record before = l;

    // Cleared before each read, so what follows comes from the stored record alone.
    l.clear();
    ASSERT_EQ(dict.kvlibreta.access.reget(pos, l), Status::Ok);
    l.setText(KVL::FINAL1, QStringLiteral("B"));
    ASSERT_EQ(dict.kvlibreta.access.update(l), Status::Ok);
    l.clear();
    ASSERT_EQ(dict.kvlibreta.access.reget(pos, l), Status::Ok);
    Record expected = before;
    expected.setText(KVL::FINAL1, QStringLiteral("B"));
    // Comparing the raw bytes shows that only FINAL1 changed and every other field came back byte
    // for byte.
    EXPECT_EQ(l.bytes(), expected.bytes());
}

// Whatever field an update changes (a number, a text, a text kept as a
// digest, a memo, the unique number, or none of any key), every key holds
// each record once, under the value its fields now give.
TEST_P(FileManagerTest, AnUpdateLeavesEveryKeyAsItsRecordsNowSay)
{
    FileManager& seguir = dict.kvseguir.access;
    std::vector<std::int64_t> positions;
    for (int i = 0; i < 3; ++i) {
        Record row(seguir.def());
        row.setInteger(KVG::NRO_LEGAJO, 10 + i);
        row.setInteger(KVG::COD_MATERIA, 7);
        // NRO_ORDEN runs 3, 2, 1 while the positions run upward, so a key on it orders the rows
        // differently from their positions.
        row.setInteger(KVG::NRO_ORDEN, 3 - i);
        row.setText(KVG::ALUMNO, QStringLiteral("ALUMNO %1").arg(i));
        row.setText(KVG::MATERIAS, QStringLiteral("Matemática"));
        row.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Fracciones"));
        row.setMemo(KVG::APRENDIZAJE_TRABAJO, QStringLiteral("Compara fracciones."));
        ASSERT_EQ(seguir.insert(row), Status::Ok);
        positions.push_back(seguir.position());
    }
    const struct {
        const char* change;
        std::function<void(Record&)> apply;
    } cases[] = {
        {"a number", [](Record& r) { r.setInteger(KVG::NRO_ORDEN, 9); }},
        {"a text", [](Record& r) { r.setText(KVG::ALUMNO, QStringLiteral("ÁLVAREZ, Ana")); }},
        {"a text kept as a digest",
            [](Record& r) { r.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Decimales")); }},
        {"a memo",
            [](Record& r) { r.setMemo(KVG::APRENDIZAJE_TRABAJO, QStringLiteral("Ordena decimales.")); }},
        {"the unique number", [](Record& r) { r.setInteger(KVG::NRO_REGISTRO, 50); }},
        {"no key's field", [](Record& r) { r.setText(KVG::LOGRADO, QStringLiteral("X")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Record row(seguir.def());
        // Each case reads the middle row as the previous case left it, so the changes add up from
        // case to case.
        ASSERT_EQ(seguir.reget(positions[1], row), Status::Ok);
        c.apply(row);
        ASSERT_EQ(seguir.update(row), Status::Ok);
        // For each key, the (value, position) pairs stored in key order must equal the pairs
        // worked out with `keyValue` from every record; a null value means that the record is left
        // out of that key.
        for (int k = 0; k < static_cast<int>(seguir.def().keys.size()); ++k) {
            std::vector<std::pair<QByteArray, std::int64_t>> stored, expected;
            ASSERT_EQ(KeyReader(seguir, k).forEach([&](const KeyAnchor& at, const Record&) {
                stored.emplace_back(at.value, at.position);
                return true;
            }),
                Status::Ok);
            for (const std::int64_t position : positions) {
                Record r(seguir.def());
                ASSERT_EQ(seguir.reget(position, r), Status::Ok);
                if (const QByteArray v = keyValue(r, seguir.def().keys[static_cast<std::size_t>(k)]);
                    !v.isNull()) {
                    expected.emplace_back(v, position);
                }
            }
            // Sorting by value and then by position gives the order in which the key reader
            // returns its entries.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(stored, expected) << "key " << k;
        }
    }
}

TEST_P(FileManagerTest, RecordPositionsSurviveCompaction)
{
    for (int i = 1; i <= 200; ++i) {
        ASSERT_EQ(addStudent(i, QStringLiteral("Alumno %1").arg(i)), Status::Ok);
    }
    // The position of the last student, legajo 200, is kept to be read after compaction.
    const std::int64_t last = dict.kvaluap.access.position();
    Record read(dict.kvaluap.access.def());
    dict.kvaluap.access.setRecordOrder();
    int n = 0;
    while (dict.kvaluap.access.nextInRecordOrder(read) == Status::Ok) {
        // The first 150 records read are deleted and the other 50 are kept.
        if (++n <= 150) {
            ASSERT_EQ(dict.kvaluap.access.deleteRecord(), Status::Ok);
        }
    }
    ASSERT_TRUE(dict.kvaluap.access.compact());
    // The position taken before compaction still reads legajo 200, so compaction did not move any
    // record.
    ASSERT_EQ(dict.kvaluap.access.reget(last, read), Status::Ok);
    EXPECT_EQ(read.integer(KVA::LEGAJO), 200);
    EXPECT_EQ(dict.kvaluap.access.recordCount(), 50);
}

} // namespace
} // namespace kv
