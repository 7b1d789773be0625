// kvadmin history on a folder and on the school server: the entries as CSV,
// oldest first and filtered; one change put back, or refused with who and
// when when someone changed the field since; old entries removed after a
// copy; and kvadmin copy taking the history along.

#include "data/access/dictionary.h"
#include "data/csv/csv.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "data/store/history.h"
#include "tests/server/test_server_cluster.h"
#include "tests/support/admin_runner.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace kv {
namespace {

// Each test runs once against a folder of data files and once against an isolated server.
enum class Where { Folder, Server };

class HistoryCommand : public ::testing::TestWithParam<Where> {
protected:
    // Runs kvadmin on the parameter's storage. For the server, the server is prepended and then
    // --server before it, so the arguments read --server, the server, then `args`, with no folder
    // given. For the folder, the folder path is passed instead.
    test::AdminOutcome admin(QStringList args) const
    {
        if (GetParam() == Where::Server) {
            args.prepend(server);
            args.prepend(QStringLiteral("--server"));
            return test::runAdmin({}, args);
        }
        return test::runAdmin(folder.path(), args);
    }

    // A station of the school, as a teacher's KVAPP writes.
    struct Station {
        // Members are built in declaration order, so `errors` and `storage` exist before `dict`
        // takes them. `storage` stays null for a folder, where the dictionary opens the folder
        // path instead. Moving `dict` above them would hand it unbuilt objects.
        explicit Station(const HistoryCommand& test)
            : storage(test.GetParam() == Where::Server ? std::make_unique<server::ServerStorage>(test.server)
                                                       : nullptr)
            , dict(storage ? std::make_unique<Dictionary>(errors.errors, *storage)
                           : std::make_unique<Dictionary>(errors.errors, test.folder.path()))
        {
        }
        test::RecordedErrors errors;
        std::unique_ptr<Storage> storage;
        std::unique_ptr<Dictionary> dict;
    };

    // Teacher `dni` sets `field` of the row at `position` to `value`.
    void mark(std::int64_t position, int field, const QString& value, const QString& dni)
    {
        // The author is set before the station opens, so this update's history entry carries this
        // teacher. The tests check NAME as DOCENTE followed by the DNI.
        history::setAuthor(dni, QStringLiteral("DOCENTE ") + dni, QStringLiteral("kvapp"));
        // A new station for each change, like a separate teacher's program. It closes when the
        // method returns.
        Station s(*this);
        FileManager& seguir = s.dict->kvseguir.access;
        Record row(seguir.def());
        // reget makes the row at `position` the current one, which update then rewrites.
        ASSERT_EQ(seguir.reget(position, row), Status::Ok);
        row.setText(field, value);
        ASSERT_EQ(seguir.update(row), Status::Ok);
    }

    std::int64_t addRow(int legajo)
    {
        // Every added row is recorded as inserted by teacher 1.
        history::setAuthor(QStringLiteral("1"), QStringLiteral("DOCENTE 1"), QStringLiteral("kvapp"));
        Station s(*this);
        FileManager& seguir = s.dict->kvseguir.access;
        Record row(seguir.def());
        // Cleared first, so only legajo, subject 101 and the content are set. The subject filter
        // below relies on every row having subject 101.
        row.clear();
        row.setInteger(KVG::NRO_LEGAJO, legajo);
        row.setInteger(KVG::COD_MATERIA, 101);
        row.setText(KVG::CONTENIDO_PRIORIZADO, QStringLiteral("Fracciones"));
        EXPECT_EQ(seguir.insert(row), Status::Ok);
        // The position of the row just inserted, which mark and stored use to find it again.
        return seguir.position();
    }

    QString stored(std::int64_t position, int field)
    {
        // A fresh station, so the read sees what other programs wrote.
        Station s(*this);
        Record row(s.dict->kvseguir.access.def());
        EXPECT_EQ(s.dict->kvseguir.access.reget(position, row), Status::Ok);
        return row.text(field);
    }

    // The listed entries as maps of column to value.
    std::vector<std::map<QString, QString>> listed(const QStringList& options = {})
    {
        // Parses the history command's CSV. The first row names the columns, and each later row
        // becomes a map from column name to cell. Output with no header gives an empty list, and a
        // row shorter than the header throws through at().
        const test::AdminOutcome out = admin(QStringList {QStringLiteral("history")} + options);
        EXPECT_EQ(out.code, 0) << out.err.toStdString();
        csv::Reader reader(out.outText());
        csv::Row header;
        std::vector<std::map<QString, QString>> rows;
        if (!reader.next(header)) {
            return rows;
        }
        for (csv::Row row; reader.next(row);) {
            std::map<QString, QString> entry;
            for (std::size_t i = 0; i < header.cells.size(); ++i) {
                entry[header.cells[i]] = row.cells.at(i);
            }
            rows.push_back(entry);
        }
        return rows;
    }

    test::TempFolder folder;
    // Only server runs get an isolated server. The folder exists in both runs, and the import test
    // writes its CSV there.
    QString server = GetParam() == Where::Server ? test::isolatedServer() : QString();
};

INSTANTIATE_TEST_SUITE_P(Storages, HistoryCommand, ::testing::Values(Where::Folder, Where::Server),
    [](const ::testing::TestParamInfo<Where>& p) { return p.param == Where::Server ? "Server" : "Folder"; });

TEST_P(HistoryCommand, ListsTheEntriesOldestFirstAsFiltered)
{
    // Two inserts and one change make three entries: the insert of legajo 11 first and the change
    // last.
    const std::int64_t first = addRow(11);
    addRow(12);
    mark(first, KVG::LOGRADO, QStringLiteral("X"), QStringLiteral("20345678"));

    const auto all = listed();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].at(QStringLiteral("KIND")), QStringLiteral("insert"));
    EXPECT_EQ(all[2].at(QStringLiteral("FIELD")), QStringLiteral("KVG:LOGRADO"));
    EXPECT_EQ(all[2].at(QStringLiteral("AFTER")), QStringLiteral("X"));
    EXPECT_EQ(all[2].at(QStringLiteral("NAME")), QStringLiteral("DOCENTE 20345678"));
    // The UTC stamps are compared as text: oldest first.
    EXPECT_LE(all[0].at(QStringLiteral("UTC")), all[2].at(QStringLiteral("UTC")));

    // Today is the first 10 characters of the first entry's LOCAL cell, read as an ISO date.
    // Tomorrow is one day later, past every entry.
    const QString today = all[0].at(QStringLiteral("LOCAL")).left(10);
    const QString tomorrow = QDate::fromString(today, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    struct Case {
        QStringList options;
        std::size_t count;
    };
    // Legajo 11 has its insert and the change (2). Only the change is by 20345678 (1). Every row
    // is subject 101 (0). Today to today keeps all 3, and from tomorrow keeps none.
    const Case cases[] = {
        {{QStringLiteral("--student"), QStringLiteral("11")}, 2},
        {{QStringLiteral("--who"), QStringLiteral("20345678")}, 1},
        {{QStringLiteral("--subject"), QStringLiteral("102")}, 0},
        {{QStringLiteral("--since"), today, QStringLiteral("--until"), today}, 3},
        {{QStringLiteral("--since"), tomorrow}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listed(c.options).size(), c.count) << c.options.join(' ').toStdString();
    }
    const test::AdminOutcome wrong
        = admin({QStringLiteral("history"), QStringLiteral("--since"), QStringLiteral("ayer")});
    // A date that does not parse is a usage error, exit code 2.
    EXPECT_EQ(wrong.code, 2);
}

TEST_P(HistoryCommand, UndoesAChangeUnlessTheFieldChangedSince)
{
    const std::int64_t row = addRow(11);
    mark(row, KVG::LOGRADO, QStringLiteral("X"), QStringLiteral("20345678"));
    // The ENTRY of the change is the last entry listed.
    const QString mine = listed().back().at(QStringLiteral("ENTRY"));

    const test::AdminOutcome undone = admin({QStringLiteral("history"), QStringLiteral("--undo"), mine});
    ASSERT_EQ(undone.code, 0) << undone.err.toStdString();
    // The field is back to empty, its value before the change, since addRow never set it.
    EXPECT_EQ(stored(row, KVG::LOGRADO), QString());
    const auto afterUndo = listed();
    // The undo writes an entry of its own, which names the undone entry and the history command as
    // its program.
    EXPECT_EQ(afterUndo.back().at(QStringLiteral("UNDOES")), mine);
    EXPECT_EQ(afterUndo.back().at(QStringLiteral("PROGRAM")).left(15), QStringLiteral("kvadmin history"));

    // Marked again by one teacher, then changed by another: the first
    // change can no longer be undone, and the refusal says who and when.
    mark(row, KVG::LOGRADO, QStringLiteral("X"), QStringLiteral("20345678"));
    const QString again = listed().back().at(QStringLiteral("ENTRY"));
    mark(row, KVG::LOGRADO, QStringLiteral("-"), QStringLiteral("22456789"));
    const auto entries = listed();
    // Undoes the first teacher's change, which 22456789 has overwritten since.
    const test::AdminOutcome refused = admin({QStringLiteral("history"), QStringLiteral("--undo"), again});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("DOCENTE 22456789"))) << refused.err.toStdString();
    // The refusal also gives the LOCAL time of the later change, which is the last entry.
    EXPECT_TRUE(refused.err.contains(entries.back().at(QStringLiteral("LOCAL"))))
        << refused.err.toStdString();
    EXPECT_EQ(stored(row, KVG::LOGRADO), QStringLiteral("-"));
    // A refused undo writes no entry.
    EXPECT_EQ(listed().size(), entries.size());

    // A deleted row comes back whole.
    {
        // Deleted under the author last set, 22456789. The block closes this station before the
        // undo runs.
        Station s(*this);
        Record r(s.dict->kvseguir.access.def());
        ASSERT_EQ(s.dict->kvseguir.access.reget(row, r), Status::Ok);
        ASSERT_EQ(s.dict->kvseguir.access.deleteRecord(), Status::Ok);
    }
    // The last entry is the deletion, and undoing it puts the row back.
    const test::AdminOutcome back = admin(
        {QStringLiteral("history"), QStringLiteral("--undo"), listed().back().at(QStringLiteral("ENTRY"))});
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    // Where it was: the row's history goes on at its position.
    Station s(*this);
    Record found(s.dict->kvseguir.access.def());
    // The row is at its old position with its last value and legajo, so its history continues
    // there.
    ASSERT_EQ(s.dict->kvseguir.access.reget(row, found), Status::Ok);
    EXPECT_EQ(found.text(KVG::LOGRADO), QStringLiteral("-"));
    EXPECT_EQ(found.integer(KVG::NRO_LEGAJO), 11);

    // A change of a row another teacher deleted since: the deletion is
    // named, and nothing is changed.
    mark(row, KVG::LOGRADO, QStringLiteral("X"), QStringLiteral("20345678"));
    const QString beforeDeletion = listed().back().at(QStringLiteral("ENTRY"));
    // A different teacher deletes the row after the change was listed.
    history::setAuthor(
        QStringLiteral("23567890"), QStringLiteral("DOCENTE 23567890"), QStringLiteral("kvapp"));
    {
        Station other(*this);
        Record r(other.dict->kvseguir.access.def());
        ASSERT_EQ(other.dict->kvseguir.access.reget(row, r), Status::Ok);
        ASSERT_EQ(other.dict->kvseguir.access.deleteRecord(), Status::Ok);
    }
    const std::size_t entriesNow = listed().size();
    const test::AdminOutcome deleted
        = admin({QStringLiteral("history"), QStringLiteral("--undo"), beforeDeletion});
    EXPECT_EQ(deleted.code, 1);
    EXPECT_TRUE(deleted.err.contains(QStringLiteral("DOCENTE 23567890"))) << deleted.err.toStdString();
    // The undo is refused, the deletion's author is named, and no entry is added.
    EXPECT_EQ(listed().size(), entriesNow);
}

TEST_P(HistoryCommand, AnImportLeavesAnEntryARecord)
{
    QFile csv(folder.file(QStringLiteral("seguir.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // Two rows with their own NRO_REGISTRO; the import writes one insert entry per record.
    csv.write("KVG:NRO_REGISTRO,KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:LOGRADO\n5,11,101,X\n6,12,101,-\n");
    csv.close();
    const test::AdminOutcome imported
        = admin({QStringLiteral("import"), QStringLiteral("KVSEGUIR"), csv.fileName()});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& e : entries) {
        EXPECT_EQ(e.at(QStringLiteral("KIND")), QStringLiteral("insert"));
        // PROGRAM starts with the command and its label; "kvadmin import KVSEGUIR" is 23
        // characters.
        EXPECT_EQ(e.at(QStringLiteral("PROGRAM")).left(23), QStringLiteral("kvadmin import KVSEGUIR"));
    }
    EXPECT_EQ(entries[0].at(QStringLiteral("LEGAJO")), QStringLiteral("11"));
    // An insert's AFTER cell holds the record's fields as quoted name and value pairs.
    EXPECT_TRUE(entries[0].at(QStringLiteral("AFTER")).contains(QStringLiteral("\"KVG:LOGRADO\":\"X\"")));
}

TEST_P(HistoryCommand, PrunesOldEntriesAfterACopy)
{
    addRow(11);
    const QString today = listed().front().at(QStringLiteral("LOCAL")).left(10);
    const QString tomorrow = QDate::fromString(today, Qt::ISODate).addDays(1).toString(Qt::ISODate);
    // Pruning before today keeps today's only entry.
    ASSERT_EQ(admin({QStringLiteral("history"), QStringLiteral("--prune-before"), today}).code, 0);
    EXPECT_EQ(listed().size(), 1u);
    const test::AdminOutcome pruned
        = admin({QStringLiteral("history"), QStringLiteral("--prune-before"), tomorrow});
    ASSERT_EQ(pruned.code, 0) << pruned.err.toStdString();
    // Pruning before tomorrow removes that entry, and the output says how many were removed.
    EXPECT_TRUE(pruned.outText().contains(QStringLiteral("Removed 1 "))) << pruned.outText().toStdString();
    EXPECT_TRUE(listed().empty());
    // In a folder, the prune leaves a copy in a subfolder of Copias. The server run does not check
    // for a copy.
    if (GetParam() == Where::Folder) {
        EXPECT_FALSE(QDir(folder.file(QStringLiteral("Copias")))
                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                         .isEmpty());
    }
}

TEST_P(HistoryCommand, ACopyOfTheSchoolTakesItsHistory)
{
    const std::int64_t row = addRow(11);
    mark(row, KVG::PPI, QStringLiteral("X"), QStringLiteral("20345678"));
    const auto before = listed();

    test::TempFolder target;
    // The copy reads from the server or the folder but writes to a folder, whose history is then
    // read without --server.
    const QString from = GetParam() == Where::Server ? server : folder.path();
    const test::AdminOutcome copied = test::runAdmin(
        {}, {QStringLiteral("copy"), QStringLiteral("--from"), from, QStringLiteral("--to"), target.path()});
    ASSERT_EQ(copied.code, 0) << copied.err.toStdString();
    const test::AdminOutcome there = test::runAdmin(target.path(), {QStringLiteral("history")});
    ASSERT_EQ(there.code, 0);
    csv::Reader reader(there.outText());
    // Starts at -1 so the header line is not counted.
    int rows = -1; // the header
    for (csv::Row r; reader.next(r);) {
        ++rows;
    }
    EXPECT_EQ(rows, static_cast<int>(before.size()));
    EXPECT_TRUE(there.outText().contains(QStringLiteral("DOCENTE 20345678")));
}

} // namespace
} // namespace kv
