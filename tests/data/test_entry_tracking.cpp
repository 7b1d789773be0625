// The tracking rows of a catalogue entry: which of them hold a teacher's
// work, and a reworded entry taking its rows with it in one batch (numbers,
// marks and observations kept), or nothing written when any part fails. A
// folder and the server must behave alike.

#include "data/access/dictionary.h"
#include "data/access/entry_tracking.h"
#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"
#include "data/server/pg_connection.h"
#include "tests/data/storage_under_test.h"
#include "tests/support/other_program.h"

#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace kv {
namespace {

const QString kContent = QStringLiteral("Escritura de textos narrativos");
const QString kLearning = QStringLiteral("Escribe un cuento con inicio, nudo y desenlace.");
const QString kReworded = QStringLiteral("Escritura de textos narrativos.");

struct Row {
    std::int32_t legajo;
    std::int32_t subject;
    QString content;
    const char* logrado;
    const char* pendiente;
    QString observation;
};

// Rows of the entry (subject 7): an X, marks "-" only, an observation, a
// blank observation; and rows that are not the entry's (another subject,
// other capitals, another learning).
const Row kRows[] = {
    {101, 7, kContent, "X", "-", {}},
    {102, 7, kContent, "-", "-", {}},
    {103, 7, kContent, "", "", QStringLiteral("Lee con ayuda.")},
    {104, 7, kContent, "", "", QStringLiteral("   ")},
    {101, 8, kContent, "X", "-", {}},
    {101, 7, QStringLiteral("ESCRITURA DE TEXTOS NARRATIVOS"), "X", "-", {}},
};

class EntryTracking : public test::OnEitherStorage {
protected:
    void SetUp() override
    {
        entryAt = addEntry(kContent);
        for (const Row& r : kRows) {
            Record g(dict.kvseguir.access.def());
            g.clear();
            g.setInteger(KVG::NRO_LEGAJO, r.legajo);
            g.setInteger(KVG::COD_MATERIA, r.subject);
            ASSERT_TRUE(g.setText(KVG::CONTENIDO_PRIORIZADO, r.content));
            ASSERT_TRUE(g.setMemo(KVG::APRENDIZAJE_TRABAJO, kLearning));
            ASSERT_TRUE(g.setText(KVG::LOGRADO, QString::fromLatin1(r.logrado)));
            ASSERT_TRUE(g.setText(KVG::PENDIENTE, QString::fromLatin1(r.pendiente)));
            ASSERT_TRUE(g.setMemo(KVG::OBSPPI, r.observation));
            ASSERT_EQ(dict.kvseguir.access.insert(g), Status::Ok);
        }
    }

    std::int64_t addEntry(const QString& content)
    {
        Record e(dict.kvaprende.access.def());
        e.clear();
        e.setInteger(KVAP::COD_MATERIA, 7);
        EXPECT_TRUE(e.setText(KVAP::CONTENIDO_PRIORIZADO, content));
        EXPECT_TRUE(e.setMemo(KVAP::APRENDIZAJE_TRABAJO, kLearning));
        EXPECT_EQ(dict.kvaprende.access.insert(e), Status::Ok);
        return dict.kvaprende.access.position();
    }

    // The entry as the form has it: read (returned), then its content
    // retyped (in `retyped`).
    Record readEntryAndRetype(const QString& content)
    {
        EXPECT_EQ(dict.kvaprende.access.reget(entryAt, retyped), Status::Ok);
        const Record asRead = retyped;
        EXPECT_TRUE(retyped.setText(KVAP::CONTENIDO_PRIORIZADO, content));
        return asRead;
    }

    // Every record of a file as another program reads it:
    // number, student, subject, content, learning, marks, observation.
    std::vector<std::string> seen(const char* label)
    {
        const std::unique_ptr<Storage> other = place->open();
        test::RecordedErrors quiet;
        Dictionary d(quiet.errors, *other);
        DataFile& f = *d.byLabel(label);
        std::vector<std::string> out;
        Record r(f.access.def());
        f.access.setRecordOrder();
        while (f.access.nextInRecordOrder(r) == Status::Ok) {
            if (std::string_view(label) == "KVSEGUIR") {
                out.push_back(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                  .arg(r.integer(KVG::NRO_REGISTRO))
                                  .arg(r.integer(KVG::NRO_LEGAJO))
                                  .arg(r.integer(KVG::COD_MATERIA))
                                  .arg(r.text(KVG::CONTENIDO_PRIORIZADO), r.memo(KVG::APRENDIZAJE_TRABAJO),
                                      r.text(KVG::LOGRADO), r.text(KVG::PENDIENTE), r.memo(KVG::OBSPPI))
                                  .toStdString());
            } else {
                out.push_back((r.text(KVAP::CONTENIDO_PRIORIZADO) + u'|' + r.memo(KVAP::APRENDIZAJE_TRABAJO))
                                  .toStdString());
            }
        }
        return out;
    }

    // Another program's trigger that refuses every change of a tracking row.
    void refuseTrackingUpdates()
    {
        const std::string why = "'rows refused by the test'";
        if (GetParam() == test::StorageKind::Folder) {
            test::execSql(dict.kvseguir.access.path(),
                "CREATE TRIGGER refuse BEFORE UPDATE ON KVSEGUIR BEGIN SELECT RAISE(ABORT, " + why
                    + "); END");
            return;
        }
        pg::Connection db(static_cast<const test::ServerPlace&>(*place).conninfo());
        ASSERT_TRUE(db.exec("CREATE FUNCTION refuse_rows() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$BEGIN RAISE EXCEPTION "
                          + why + "; END$$")
                        .ok());
        ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON \"KVSEGUIR\" FOR EACH ROW EXECUTE "
                            "FUNCTION refuse_rows()")
                        .ok());
    }
    void allowTrackingUpdates()
    {
        if (GetParam() == test::StorageKind::Folder) {
            test::execSql(dict.kvseguir.access.path(), "DROP TRIGGER refuse");
            return;
        }
        pg::Connection db(static_cast<const test::ServerPlace&>(*place).conninfo());
        ASSERT_TRUE(db.exec("DROP TRIGGER refuse ON \"KVSEGUIR\"").ok());
    }

    test::RecordedErrors rec;
    Dictionary dict {rec.errors, *storage};
    std::int64_t entryAt = 0;
    Record retyped {kvaprendeFile()}; // the entry as the form would write it
};
KV_ON_EITHER_STORAGE(EntryTracking);

// The rows as seen before, with the entry's rows reworded.
std::vector<std::string> reworded(std::vector<std::string> rows)
{
    const std::string from = "|7|" + kContent.toStdString() + "|";
    const std::string to = "|7|" + kReworded.toStdString() + "|";
    for (std::string& row : rows) {
        if (const auto at = row.find(from); at != std::string::npos) {
            row.replace(at, from.size(), to);
        }
    }
    return rows;
}

TEST_P(EntryTracking, StudentsWithAnXOrAnObservationAreCountedAndEntriesOfTheSameWording)
{
    Record entry(kvaprendeFile());
    ASSERT_EQ(dict.kvaprende.access.reget(entryAt, entry), Status::Ok);
    int students = -1;
    ASSERT_EQ(countStudentsWithMarks(dict.kvseguir.access, entry, students), Status::Ok);
    EXPECT_EQ(students, 2); // 101 (an X) and 103 (an observation); "-" alone and blanks are nothing

    int entries = 0;
    ASSERT_EQ(countEntriesWorded(dict.kvaprende.access, entry, entries), Status::Ok);
    EXPECT_EQ(entries, 1);
    addEntry(kContent + QStringLiteral("   ")); // padding does not make another wording
    addEntry(kContent.toUpper()); // capitals do
    ASSERT_EQ(countEntriesWorded(dict.kvaprende.access, entry, entries), Status::Ok);
    EXPECT_EQ(entries, 2);
}

TEST_P(EntryTracking, ARewordedEntryTakesItsRowsWithTheirNumbersMarksAndObservations)
{
    const std::vector<std::string> rowsBefore = seen("KVSEGUIR");
    const Record asRead = readEntryAndRetype(kReworded);

    const RewordResult r
        = rewordEntryWithItsRows(dict.kvaprende.access, dict.kvseguir.access, retyped, asRead);
    ASSERT_EQ(r.status, Status::Ok) << r.errorText.toStdString();
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(seen("KVAPRENDE"), std::vector<std::string> {(kReworded + u'|' + kLearning).toStdString()});
    EXPECT_EQ(seen("KVSEGUIR"), reworded(rowsBefore));
    EXPECT_EQ(rec.presenter.titles(), std::vector<QString> {});
}

TEST_P(EntryTracking, WhenTheRowsCannotBeWrittenNothingIsAndATryAfterwardsSucceeds)
{
    const std::vector<std::string> entryBefore = seen("KVAPRENDE");
    const std::vector<std::string> rowsBefore = seen("KVSEGUIR");
    refuseTrackingUpdates();
    const Record asRead = readEntryAndRetype(kReworded);

    RewordResult r = rewordEntryWithItsRows(dict.kvaprende.access, dict.kvseguir.access, retyped, asRead);
    EXPECT_EQ(r.status, Status::Error);
    EXPECT_EQ(r.file, dict.kvseguir.access.name());
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("rows refused by the test")))
        << r.errorText.toStdString();
    EXPECT_EQ(seen("KVAPRENDE"), entryBefore);
    EXPECT_EQ(seen("KVSEGUIR"), rowsBefore);

    // The entry counts as the one read, not as the one the undone batch wrote.
    allowTrackingUpdates();
    r = rewordEntryWithItsRows(dict.kvaprende.access, dict.kvseguir.access, retyped, asRead);
    ASSERT_EQ(r.status, Status::Ok) << r.errorText.toStdString();
    EXPECT_EQ(seen("KVSEGUIR"), reworded(rowsBefore));
}

TEST_P(EntryTracking, AnEntryAnotherStationChangedIsRefusedBeforeAnyRowIsTouched)
{
    const std::vector<std::string> rowsBefore = seen("KVSEGUIR");
    const Record asRead = readEntryAndRetype(kReworded);
    {
        const std::unique_ptr<Storage> other = place->open();
        test::RecordedErrors quiet;
        Dictionary station(quiet.errors, *other);
        Record entry(station.kvaprende.access.def());
        ASSERT_EQ(station.kvaprende.access.reget(entryAt, entry), Status::Ok);
        ASSERT_TRUE(entry.setMemo(KVAP::APRENDIZAJE_TRABAJO, QStringLiteral("Otro.")));
        ASSERT_EQ(station.kvaprende.access.update(entry), Status::Ok);
    }

    const RewordResult r
        = rewordEntryWithItsRows(dict.kvaprende.access, dict.kvseguir.access, retyped, asRead);
    EXPECT_EQ(r.status, Status::Changed);
    EXPECT_EQ(r.file, dict.kvaprende.access.name());
    EXPECT_EQ(
        seen("KVAPRENDE"), std::vector<std::string> {(kContent + QStringLiteral("|Otro.")).toStdString()});
    EXPECT_EQ(seen("KVSEGUIR"), rowsBefore);
}

// In a folder each file is a database of its own: when the entry cannot be
// committed after its rows, the rows get their old texts back.
TEST_P(EntryTracking, InAFolderRowsCommittedBeforeTheEntryFailedGetTheirTextsBack)
{
    if (GetParam() != test::StorageKind::Folder) {
        GTEST_SKIP() << "on a server the two files are one transaction";
    }
    const std::vector<std::string> entryBefore = seen("KVAPRENDE");
    const std::vector<std::string> rowsBefore = seen("KVSEGUIR");
    const Record asRead = readEntryAndRetype(kReworded);
    // Another program reading the catalogue keeps the entry's commit waiting.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dict.kvaprende.access.path()).constData(), &reader), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM KVAPRENDE;", nullptr, nullptr, nullptr), SQLITE_OK);
    dict.kvaprende.access.setLockWait(std::chrono::milliseconds(200));

    const RewordResult r
        = rewordEntryWithItsRows(dict.kvaprende.access, dict.kvseguir.access, retyped, asRead);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(r.status, Status::Error);
    EXPECT_EQ(r.file, dict.kvaprende.access.name());
    EXPECT_EQ(seen("KVAPRENDE"), entryBefore);
    EXPECT_EQ(seen("KVSEGUIR"), rowsBefore);
}

} // namespace
} // namespace kv
