// The history of changes on a folder and on the server: each kind of change
// leaves its entries, written in the change's own transaction, so that a
// refused or undone change leaves none.

#include "data/access/dictionary.h"
#include "data/csv/csv_import.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvseguir.h"
#include "data/sqlite/sqlite_history.h"
#include "data/store/bulk_load.h"
#include "data/store/history.h"
#include "data/store/history_table.h"
#include "tests/data/storage_under_test.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

namespace kv {
namespace {

std::vector<HistoryEntry> entriesOf(FileManager& file, HistoryFilter filter = {})
{
    std::vector<HistoryEntry> entries;
    EXPECT_EQ(file.store()->readHistory(filter,
                  [&](const HistoryEntry& e) {
                      entries.push_back(e);
                      return true;
                  }),
        Status::Ok);
    return entries;
}

class HistoryTest : public test::OnEitherStorage {
protected:
    void SetUp() override
    {
        history::setAuthor(
            QStringLiteral("20345678"), QStringLiteral("GONZÁLEZ, María Inés"), QStringLiteral("kvapp"));
    }

    Record trackingRow(int legajo)
    {
        Record r(dict.kvseguir.access.def());
        r.clear();
        r.setInteger(KVG::NRO_LEGAJO, legajo);
        r.setInteger(KVG::COD_MATERIA, 101);
        r.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Números hasta 1000"));
        r.setMemo(KVG::APRENDIZAJE_TRABAJO, QStringLiteral("Lee, escribe \"y\" ordena"));
        return r;
    }

    test::RecordedErrors rec;
    Dictionary dict {rec.errors, *storage};
};
KV_ON_EITHER_STORAGE(HistoryTest);

TEST_P(HistoryTest, EachKindOfChangeLeavesItsEntries)
{
    FileManager& seguir = dict.kvseguir.access;
    Record row = trackingRow(7);
    ASSERT_EQ(seguir.insert(row), Status::Ok);
    const std::int64_t position = seguir.position();
    Record marked = row;
    marked.setText(KVG::LOGRADO, QStringLiteral("X"));
    marked.setText(KVG::PENDIENTE, QStringLiteral("-"));
    ASSERT_EQ(seguir.update(marked), Status::Ok);
    ASSERT_EQ(seguir.update(marked), Status::Ok); // nothing changed: no entry
    ASSERT_EQ(seguir.deleteRecord(), Status::Ok);

    struct Expected {
        HistoryEntry::Kind kind;
        const char* field;
        const char* before;
        const char* after;
    };
    const Expected expected[] = {
        {HistoryEntry::Kind::Added, "*", "", nullptr},
        {HistoryEntry::Kind::Changed, "KVG:LOGRADO", "", "X"},
        {HistoryEntry::Kind::Changed, "KVG:PENDIENTE", "", "-"},
        {HistoryEntry::Kind::Deleted, "*", nullptr, ""},
    };
    const std::vector<HistoryEntry> entries = entriesOf(seguir);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const HistoryEntry& e = entries[i];
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.field, QLatin1String(expected[i].field));
        EXPECT_EQ(e.file, QStringLiteral("KVSEGUIR"));
        EXPECT_EQ(e.position, position);
        EXPECT_EQ(e.recordNumber, 1);
        EXPECT_EQ(e.student, 7);
        EXPECT_EQ(e.subject, 101);
        EXPECT_EQ(e.content, QStringLiteral("Números hasta 1000"));
        EXPECT_EQ(e.author.dni, QStringLiteral("20345678"));
        EXPECT_EQ(e.author.name, QStringLiteral("GONZÁLEZ, María Inés"));
        EXPECT_FALSE(e.author.osUser.isEmpty());
        EXPECT_FALSE(e.author.host.isEmpty());
        EXPECT_TRUE(e.utc.endsWith(QLatin1Char('Z'))) << e.utc.toStdString();
        // A whole record is kept as it was added or deleted; a field as text.
        const auto sameRecord = [&](const QString& text, const Record& expectedRecord) {
            Record back(seguir.def());
            ASSERT_TRUE(history::readWholeRecord(text, back)) << text.toStdString();
            EXPECT_EQ(back, expectedRecord);
        };
        if (expected[i].after) {
            EXPECT_EQ(e.after, QLatin1String(expected[i].after));
        } else {
            sameRecord(e.after, row);
        }
        if (expected[i].before) {
            EXPECT_EQ(e.before, QLatin1String(expected[i].before));
        } else {
            sameRecord(e.before, marked);
        }
    }
    // The row's history, newest first, as the window asks for it.
    HistoryFilter ofRow;
    ofRow.position = position;
    ofRow.newestFirst = true;
    ofRow.limit = 2;
    const std::vector<HistoryEntry> newest = entriesOf(seguir, ofRow);
    ASSERT_EQ(newest.size(), 2u);
    EXPECT_EQ(newest[0].kind, HistoryEntry::Kind::Deleted);
    EXPECT_EQ(newest[1].field, QStringLiteral("KVG:PENDIENTE"));
}

// An import keeps no position in its entries: a row's history finds the
// entry of the import that added it by the row's student, subject and
// content, and no other row's.
TEST_P(HistoryTest, ARowsHistoryShowsTheImportThatAddedIt)
{
    FileManager& seguir = dict.kvseguir.access;
    // Numbered rows: they go in many at once, as a school's file does.
    const QByteArray csv = "KVG:NRO_REGISTRO,KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:CONTENIDO_PRIORIZADO\n"
                           "1,7,101,Números hasta 1000\n"
                           "2,7,101,Sumas y restas\n"
                           "3,8,101,Números hasta 1000\n"
                           "4,7,102,Números hasta 1000\n";
    ASSERT_EQ(csv::importCsv(seguir, csv).imported, 4);
    Record row(seguir.def());
    // Student 7's first row of subject 101, as imported.
    ASSERT_EQ(seguir.fetch(KVG::CLAVE_LEGAJO_COD_MATERIA, trackingRow(7), row), Status::Ok);
    ASSERT_EQ(row.text(KVG::CONTENIDO_PRIORIZADO), QStringLiteral("Números hasta 1000"));
    const std::int64_t position = seguir.position();
    row.setText(KVG::LOGRADO, QStringLiteral("X"));
    ASSERT_EQ(seguir.update(row), Status::Ok);

    const std::vector<HistoryEntry> ofRow = entriesOf(seguir, history::ofRecord(row, position));
    ASSERT_EQ(ofRow.size(), 2u);
    EXPECT_EQ(ofRow[0].field, QStringLiteral("KVG:LOGRADO"));
    EXPECT_EQ(ofRow[1].kind, HistoryEntry::Kind::Added);
    EXPECT_EQ(ofRow[1].position, 0);
    EXPECT_EQ(ofRow[1].student, 7);
    EXPECT_EQ(ofRow[1].subject, 101);
    EXPECT_EQ(ofRow[1].content, QStringLiteral("Números hasta 1000"));

    // A limit counts the two together, in either order.
    HistoryFilter newest = history::ofRecord(row, position);
    newest.limit = 1;
    const std::vector<HistoryEntry> first = entriesOf(seguir, newest);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].field, QStringLiteral("KVG:LOGRADO"));
    HistoryFilter oldest = newest;
    oldest.newestFirst = false;
    const std::vector<HistoryEntry> added = entriesOf(seguir, oldest);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].kind, HistoryEntry::Kind::Added);
}

// One insert after another is what a server's bulk load falls back on when
// its COPY fails: like any bulk load it leaves the entries to the import,
// which writes one a record (before, each record got two).
TEST_P(HistoryTest, RecordsAddedOneByOneForAnImportLeaveTheEntriesToIt)
{
    FileManager& seguir = dict.kvseguir.access;
    const auto numbered = [&](int number) {
        Record row = trackingRow(7);
        row.setInteger(KVG::NRO_REGISTRO, number);
        return row;
    };
    const Record added[] = {numbered(1), numbered(2)};
    int failed = -1;
    EXPECT_EQ(RowByRowLoad(*seguir.store()).insertMany(added, failed), Status::Ok);
    // A refusal takes back the records added before it, with no entry either.
    const Record refused[] = {numbered(3), numbered(1)};
    EXPECT_EQ(RowByRowLoad(*seguir.store()).insertMany(refused, failed), Status::Duplicate);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(entriesOf(seguir).empty());
}

// A bulk load's entries are made on a second thread: they carry the moment
// and the undone entry in force where the load was called, and a load that
// records nothing leaves none.
TEST_P(HistoryTest, EntriesOfABulkLoadCarryTheScopesItRunsIn)
{
    FileManager& seguir = dict.kvseguir.access;
    const auto load = [&](int number) {
        Record row = trackingRow(number);
        row.setInteger(KVG::NRO_REGISTRO, number);
        const Record rows[] = {row};
        ASSERT_TRUE(seguir.beginBatch());
        EXPECT_EQ(loadWithHistory(*seguir.store(), rows).status, Status::Ok);
        ASSERT_TRUE(seguir.endBatch());
    };
    {
        const history::DatedScope dated(QDateTime(QDate(2026, 3, 2), QTime(10, 15), Qt::UTC));
        const history::UndoScope undoing(42);
        load(1);
    }
    {
        const history::NotRecorded quiet;
        load(2);
    }
    const std::vector<HistoryEntry> entries = entriesOf(seguir);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].student, 1);
    EXPECT_EQ(entries[0].utc, QStringLiteral("2026-03-02T10:15:00.000Z"));
    EXPECT_EQ(entries[0].undoes, 42);
    EXPECT_EQ(seguir.recordCount(), 2);
}

TEST_P(HistoryTest, OnlyTheGradeBookCatalogueAndTrackingKeepAHistory)
{
    Record student(dict.kvaluap.access.def());
    student.clear();
    student.setInteger(KVA::LEGAJO, 1);
    ASSERT_EQ(dict.kvaluap.access.insert(student), Status::Ok);
    EXPECT_TRUE(entriesOf(dict.kvaluap.access).empty());

    Record book(dict.kvlibreta.access.def());
    book.clear();
    book.setInteger(KVL::NRO_LEGAJO, 1);
    book.setInteger(KVL::COD_MATERIA, 101);
    ASSERT_EQ(dict.kvlibreta.access.insert(book), Status::Ok);
    book.setText(KVL::FINAL1, QStringLiteral("MB"));
    ASSERT_EQ(dict.kvlibreta.access.update(book), Status::Ok);
    const std::vector<HistoryEntry> entries = entriesOf(dict.kvlibreta.access);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].field, QStringLiteral("KVL:FINAL1"));
    EXPECT_EQ(entries[1].after, QStringLiteral("MB"));
}

TEST_P(HistoryTest, AChangeThatIsNotStoredLeavesNoEntry)
{
    FileManager& seguir = dict.kvseguir.access;
    Record row = trackingRow(7);
    ASSERT_EQ(seguir.insert(row), Status::Ok);
    const std::size_t before = entriesOf(seguir).size();

    // Another program changes the row: this station's change is refused.
    test::RecordedErrors otherErrors;
    auto otherStorage = place->open();
    Dictionary other(otherErrors.errors, *otherStorage);
    Record theirs(other.kvseguir.access.def());
    ASSERT_EQ(other.kvseguir.access.reget(seguir.position(), theirs), Status::Ok);
    theirs.setText(KVG::PPI, QStringLiteral("X"));
    ASSERT_EQ(other.kvseguir.access.update(theirs), Status::Ok);
    Record mine = row;
    mine.setText(KVG::LOGRADO, QStringLiteral("X"));
    const std::int64_t position = seguir.position();
    EXPECT_EQ(seguir.tryUpdate(mine), Status::Changed);
    EXPECT_EQ(entriesOf(seguir).size(), before + 1); // theirs only

    // A batch undone takes its entries with it.
    ASSERT_EQ(seguir.reget(position, mine), Status::Ok);
    ASSERT_TRUE(seguir.store()->beginBatch());
    mine.setText(KVG::LOGRADO, QStringLiteral("X"));
    ASSERT_EQ(seguir.update(mine), Status::Ok);
    Record added = trackingRow(8);
    ASSERT_EQ(seguir.insert(added), Status::Ok);
    const std::vector<HistoryEntry> many(300, entriesOf(seguir).back());
    ASSERT_EQ(seguir.store()->recordHistory(many), Status::Ok);
    seguir.store()->rollbackBatch();
    EXPECT_EQ(entriesOf(seguir).size(), before + 1);

    // The same batch committed keeps every entry.
    ASSERT_TRUE(seguir.store()->beginBatch());
    ASSERT_EQ(seguir.store()->recordHistory(many), Status::Ok);
    ASSERT_TRUE(seguir.store()->commitBatch());
    EXPECT_EQ(entriesOf(seguir).size(), before + 1 + many.size());
}

// Within a batch a change's entries may wait to go in with others': all of
// them are there when the batch ends, in the order of the changes, and a
// read inside the batch sees them.
TEST_P(HistoryTest, ABatchKeepsEveryEntryInTheOrderOfItsChanges)
{
    FileManager& seguir = dict.kvseguir.access;
    constexpr int kRows = 45; // more than one statement's worth, and not a multiple of it
    ASSERT_TRUE(seguir.store()->beginBatch());
    for (int legajo = 1; legajo <= kRows; ++legajo) {
        Record row = trackingRow(legajo);
        ASSERT_EQ(seguir.insert(row), Status::Ok);
    }
    Record last(seguir.def());
    ASSERT_EQ(seguir.reget(seguir.position(), last), Status::Ok);
    last.setText(KVG::LOGRADO, QStringLiteral("X"));
    ASSERT_EQ(seguir.update(last), Status::Ok);
    EXPECT_EQ(entriesOf(seguir).size(), std::size_t(kRows + 1));
    Record more = trackingRow(kRows + 1);
    ASSERT_EQ(seguir.insert(more), Status::Ok);
    ASSERT_TRUE(seguir.store()->commitBatch());

    const std::vector<HistoryEntry> entries = entriesOf(seguir);
    ASSERT_EQ(entries.size(), std::size_t(kRows + 2));
    for (int i = 0; i < kRows; ++i) {
        EXPECT_EQ(entries[i].kind, HistoryEntry::Kind::Added);
        EXPECT_EQ(entries[i].student, i + 1);
    }
    EXPECT_EQ(entries[kRows].kind, HistoryEntry::Kind::Changed);
    EXPECT_EQ(entries[kRows].student, kRows);
    EXPECT_EQ(entries[kRows + 1].student, kRows + 1);
}

// Many entries at once (an import's) go in by another way than a change's
// few: what they hold comes back the same either way, column by column.
TEST_P(HistoryTest, ManyEntriesAtOnceKeepTheirTextsAsFewDo)
{
    FileManager& seguir = dict.kvseguir.access;
    Record row = trackingRow(7);
    ASSERT_EQ(seguir.insert(row), Status::Ok);
    HistoryEntry entry = entriesOf(seguir).front();
    entry.kind = HistoryEntry::Kind::Changed;
    entry.field = QStringLiteral("KVG:OBSPPI");
    entry.before = QStringLiteral("tab\there, back\\slash \\N");
    entry.after = QStringLiteral("línea\nfin\r\n\"ñ\"");
    entry.content = QString(300, QChar(u'á')); // longer than the texts kept as they repeat
    entry.position = (std::int64_t(1) << 40) + 3; // wider than 32 bits
    entry.undoes = 123456789012;
    HistoryFilter atItsPosition;
    atItsPosition.position = entry.position;
    for (const std::size_t count : {std::size_t(3), std::size_t(1200)}) {
        SCOPED_TRACE(count);
        const std::size_t before = entriesOf(seguir, atItsPosition).size();
        std::vector<HistoryEntry> entries(count, entry);
        entries.back().author.name = QStringLiteral("otro nombre"); // a short text that changes
        ASSERT_EQ(seguir.store()->recordHistory(entries), Status::Ok);
        const std::vector<HistoryEntry> read = entriesOf(seguir, atItsPosition);
        ASSERT_EQ(read.size(), before + count);
        for (const std::size_t i : {std::size_t(0), count - 2, count - 1}) {
            EXPECT_EQ(history::writtenValues(read[before + i]), history::writtenValues(entries[i]));
        }
    }
}

// What one action wrote is collected with the ids its store gave, in a
// batch too, and only for writes that took: the undo of an action names
// exactly its own entries.
TEST_P(HistoryTest, AnActionCollectsTheIdsOfTheEntriesItWrote)
{
    FileManager& seguir = dict.kvseguir.access;
    std::vector<std::int64_t> collected;
    {
        history::WrittenEntries action;
        Record row = trackingRow(7);
        ASSERT_EQ(seguir.insert(row), Status::Ok);
        ASSERT_TRUE(seguir.store()->beginBatch());
        Record marked(seguir.def());
        ASSERT_EQ(seguir.reget(seguir.position(), marked), Status::Ok);
        marked.setText(KVG::LOGRADO, QStringLiteral("X"));
        ASSERT_EQ(seguir.update(marked), Status::Ok);
        Record other = trackingRow(8);
        ASSERT_EQ(seguir.insert(other), Status::Ok);
        Record twice = trackingRow(8); // the same key: refused, nothing collected
        twice.setInteger(KVG::NRO_REGISTRO, other.integer(KVG::NRO_REGISTRO));
        EXPECT_NE(seguir.tryInsert(twice), Status::Ok);
        ASSERT_TRUE(seguir.store()->commitBatch());
        for (const HistoryEntry& e : action.entries()) {
            collected.push_back(e.id);
        }
    }
    std::vector<std::int64_t> stored;
    for (const HistoryEntry& e : entriesOf(seguir)) {
        stored.push_back(e.id);
    }
    EXPECT_EQ(collected, stored);
    EXPECT_EQ(collected.size(), std::size_t(3));
}

TEST_P(HistoryTest, FiltersAndPruning)
{
    FileManager& seguir = dict.kvseguir.access;
    for (int legajo : {7, 8}) {
        Record row = trackingRow(legajo);
        ASSERT_EQ(seguir.insert(row), Status::Ok);
    }
    history::setAuthor(QStringLiteral("99"), QStringLiteral("kvadmin"), QStringLiteral("kvadmin import"));
    Record row = trackingRow(9);
    ASSERT_EQ(seguir.insert(row), Status::Ok);
    const QString today = entriesOf(seguir).back().local.left(10);

    struct Case {
        const char* what;
        HistoryFilter filter;
        std::size_t count;
    };
    HistoryFilter ofStudent;
    ofStudent.student = 8;
    HistoryFilter ofTeacher;
    ofTeacher.dni = QStringLiteral("99");
    HistoryFilter ofToday;
    ofToday.sinceDate = today;
    ofToday.untilDate = today;
    HistoryFilter tomorrowOn;
    tomorrowOn.sinceDate = QDate::fromString(today, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    HistoryFilter otherSubject;
    otherSubject.subject = 102;
    const Case cases[] = {{"a student", ofStudent, 1}, {"a teacher", ofTeacher, 1}, {"today", ofToday, 3},
        {"from tomorrow", tomorrowOn, 0}, {"another subject", otherSubject, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(entriesOf(seguir, c.filter).size(), c.count) << c.what;
    }

    std::int64_t removed = -1;
    ASSERT_EQ(seguir.store()->pruneHistory(today, removed), Status::Ok);
    EXPECT_EQ(removed, 0);
    ASSERT_EQ(seguir.store()->pruneHistory(tomorrowOn.sinceDate.value(), removed), Status::Ok);
    EXPECT_EQ(removed, 3);
    EXPECT_TRUE(entriesOf(seguir).empty());
}

// A whole record's text is JSON that any reader takes: quotes, backslashes,
// line breaks and other control characters in a text come back as typed.
TEST(HistoryText, AWholeRecordComesBackFromItsTextWhateverItsTextsHold)
{
    const QString awkward[] = {QStringLiteral("dice \"sí\""), QStringLiteral("C:\\Notas\\"),
        QStringLiteral("línea\notra\r\n\tsangría"), QString(QChar(1)) + QStringLiteral("ñ") + QChar(0x1f),
        QStringLiteral("  Número 5 € ñandú — œ"), QString()};
    for (const QString& text : awkward) {
        Record row(kvseguirFile());
        row.clear();
        row.setInteger(KVG::NRO_LEGAJO, 7);
        row.setText(KVG::CONTENIDO_PRIORIZADO, text);
        row.setMemo(KVG::OBSPPI, text);
        const QString whole = history::wholeRecordText(row);
        QJsonParseError error;
        QJsonDocument::fromJson(whole.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << whole.toStdString();
        Record back(kvseguirFile());
        ASSERT_TRUE(history::readWholeRecord(whole, back)) << whole.toStdString();
        EXPECT_EQ(back, row) << whole.toStdString();
    }
}

// The history's indexes are partial (a change's entries by position and by
// subject, an import's by subject and student), and a query uses one only
// when it says the index's own condition: every read the program makes goes
// through them, none reads the whole table.
TEST(HistoryQueries, EachReadGoesThroughTheIndexesOfItsEntries)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(raw, schema::createHistorySql().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const auto plan = [&](const HistoryFilter& filter) {
        const std::string sql = "EXPLAIN QUERY PLAN " + history::select(filter, QString(), '?').sql;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::string lines;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            lines += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
            lines += '\n';
        }
        sqlite3_finalize(stmt);
        return lines;
    };
    Record row(kvseguirFile());
    row.clear();
    row.setInteger(KVG::NRO_LEGAJO, 7);
    row.setInteger(KVG::COD_MATERIA, 101);
    HistoryFilter ofRow = history::ofRecord(row, 12);
    HistoryFilter newestOfRow = ofRow;
    newestOfRow.limit = 200;
    HistoryFilter ofSubject;
    ofSubject.subject = 101;
    ofSubject.sinceDate = QStringLiteral("2026-03-01");
    HistoryFilter changedSince;
    changedSince.position = 12;
    changedSince.afterId = 40;
    changedSince.field = QStringLiteral("KVG:LOGRADO");
    changedSince.limit = 1;
    const struct {
        const char* read;
        HistoryFilter filter;
        std::vector<const char*> indexes;
    } reads[] = {
        {"a row's Historial", newestOfRow, {history::kPositionIndex, history::kAddedIndex}},
        {"a row's whole history", ofRow, {history::kPositionIndex, history::kAddedIndex}},
        {"a subject's weeks", ofSubject, {history::kSubjectIndex, history::kAddedIndex}},
        {"what changed a field since", changedSince, {history::kPositionIndex}},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.read);
        const std::string lines = plan(r.filter);
        EXPECT_EQ(lines.find(std::string("SCAN ") + history::kTable), std::string::npos) << lines;
        for (const char* index : r.indexes) {
            EXPECT_NE(lines.find(std::string("USING INDEX ") + index), std::string::npos) << lines;
        }
    }
}

} // namespace
} // namespace kv
