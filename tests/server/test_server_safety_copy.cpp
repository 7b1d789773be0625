// The copy a synchronisation keeps on the server before it deletes tracking
// rows with marks: a schema of the database holding the school as it was,
// which opens as a school of its own; without it nothing is deleted; the
// last ten copies are kept.

#include "catalogue/sync/content_sync.h"
#include "data/access/dictionary.h"
#include "data/access/key_reader.h"
#include "data/files/kvaprende.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/server/server_storage.h"
#include "test_server_cluster.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace kv::server {
namespace {

// Subject number shared by the subject record, the entry rows and the row added to the copy.
constexpr std::int32_t kSubject = 7;

// Takes everything after "search_path=" and drops the quotes. For the string isolatedServer
// returns, this leaves just the schema name, because the options are the last part of it.
QString schemaOf(const QString& conninfo)
{
    return conninfo.section(QStringLiteral("search_path="), 1).remove(QLatin1Char('\''));
}

// Same form of connection string as isolatedServer builds, but for an existing schema, so nothing
// is dropped or created.
QString onSchema(const QString& schema)
{
    return test::testServer() + QStringLiteral(" options='-c search_path=%1'").arg(schema);
}

// The rows of KVSEGUIR in `schema`, every column, in record order.
std::string trackingRows(pg::Connection& db, const QString& schema)
{
    // Each row's text form joined with '|' in position order. Two such strings are equal only when
    // every column of every row is.
    pg::Result r = db.exec(
        "SELECT string_agg(t::text, '|' ORDER BY pos) FROM " + schema.toStdString() + ".\"KVSEGUIR\" t");
    EXPECT_TRUE(r.ok()) << r.errorText().toStdString();
    // An empty string on failure, next to the non-fatal check above.
    return r.ok() ? std::string(r.value(0, 0)) : std::string();
}

// Schemas whose names start with the school's name and "_copia_". The prefix is passed as a
// parameter. Sorting by name puts the stamps in time order.
std::vector<std::string> copiesOf(pg::Connection& db, const QString& schema)
{
    pg::Result r = db.exec("SELECT nspname FROM pg_namespace WHERE starts_with(nspname, $1) ORDER BY nspname",
        pg::Params().text((schema + QStringLiteral("_copia_")).toStdString()));
    EXPECT_TRUE(r.ok()) << r.errorText().toStdString();
    std::vector<std::string> names;
    for (int i = 0; i < r.rows(); ++i) {
        names.emplace_back(r.value(i, 0));
    }
    return names;
}

// The same subject the setup stores, handed to synchroniseContents.
Record subjectRecord()
{
    Record m(kvmateriasFile());
    m.setInteger(KVM::NRO_REGISTRO, kSubject);
    m.setInteger(KVM::COD_CURSO, 3);
    EXPECT_TRUE(m.setText(KVM::MATERIA, u"Matemática"));
    return m;
}

// Three students with a row each for one entry, one row marked; then the
// entry's wording changes, so that the next synchronisation deletes them.
void threeRowsOneMarkedThenNewWording(const QString& server)
{
    ServerStorage storage(server);
    test::RecordedErrors rec;
    Dictionary dict(rec.errors, storage);
    test::addRecord(dict.kvmaterias.access,
        {{"KVM:NRO_REGISTRO", kSubject}, {"KVM:COD_CURSO", 3}, {"KVM:MATERIA", "Matemática"}});
    for (int s = 1; s <= 3; ++s) {
        test::addRecord(dict.kvaluap.access,
            {{"KVA:LEGAJO", 100 + s}, {"KVA:APELLIDO_NOMBRE", QStringLiteral("ALUMNO %1").arg(s)},
                {"KVA:COD_CURSO", 3}});
    }
    test::addRecord(dict.kvaprende.access,
        {{"KVAP:COD_MATERIA", kSubject}, {"KVAP:COD_CURSO", 3}, {"KVAP:NRO_ORDEN", 1},
            {"KVAP:CONTENIDO_PRIORIZADO", "Fracciones"},
            {"KVAP:APRENDIZAJE_TRABAJO", "Compara fracciones."}});
    // One entry and three students of course 3 give one tracking row per student.
    ASSERT_EQ(synchroniseContents(dict, subjectRecord()).created, 3);

    FileManager& seguir = dict.kvseguir.access;
    Record row(seguir.def());
    // The first tracking row in record order gets the PPI mark. That mark is what makes the later
    // deletion need a copy.
    seguir.setRecordOrder();
    ASSERT_EQ(seguir.nextInRecordOrder(row), Status::Ok);
    row.setText(KVG::PPI, QStringLiteral("X"));
    ASSERT_EQ(seguir.update(row), Status::Ok);

    FileManager& aprende = dict.kvaprende.access;
    Record entry(aprende.def());
    aprende.setRecordOrder();
    ASSERT_EQ(aprende.nextInRecordOrder(entry), Status::Ok);
    // Changing the entry's wording is what makes the next synchronisation replace the three rows.
    ASSERT_TRUE(entry.setText(KVAP::CONTENIDO_PRIORIZADO, u"Fracciones equivalentes"));
    ASSERT_EQ(aprende.update(entry), Status::Ok);
}

TEST(ServerSafetyCopy, RowsWithMarksAreCopiedIntoASchemaThatOpensAsTheSchool)
{
    const QString server = test::isolatedServer();
    const QString school = schemaOf(server);
    threeRowsOneMarkedThenNewWording(server);
    pg::Connection db(server);
    // The snapshot comes from a separate connection before synchronising. It is compared with the
    // copy and with the school afterwards.
    const std::string before = trackingRows(db, school);

    ServerStorage storage(server);
    test::RecordedErrors rec;
    // A fresh storage and dictionary, as a later session of the program would open them.
    Dictionary dict(rec.errors, storage);
    const SyncResult result = synchroniseContents(dict, subjectRecord());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The three old rows go and three new ones are made for the new wording.
    EXPECT_EQ(result.deleted, 3);
    EXPECT_EQ(result.created, 3);

    const std::vector<std::string> copies = copiesOf(db, school);
    ASSERT_EQ(copies.size(), 1u);
    const QString copy = QString::fromStdString(copies.front());
    // The result names the copy it made.
    EXPECT_TRUE(result.copyBeforeDeleting.contains(copy)) << result.copyBeforeDeleting.toStdString();
    // Every column of every row, positions and sort values too.
    EXPECT_EQ(trackingRows(db, copy), before);
    EXPECT_NE(trackingRows(db, school), before);

    // The copy is a school: it opens, reads and takes new rows after the old ones.
    ServerStorage copyStorage(onSchema(copy));
    test::RecordedErrors copyRec;
    Dictionary copied(copyRec.errors, copyStorage);
    for (DataFile* f : copied.all()) {
        EXPECT_TRUE(f->access.open()) << f->access.lastErrorText().toStdString();
    }
    EXPECT_EQ(copied.kvseguir.access.recordCount(), 3);
    const Record added
        = test::addRecord(copied.kvseguir.access, {{"KVG:NRO_LEGAJO", 104}, {"KVG:COD_MATERIA", kSubject}});
    // The new row takes number 4, after the three copied rows, so the copy carries the numbering
    // state as well as the rows.
    EXPECT_EQ(added.integer(KVG::NRO_REGISTRO), 4);
    EXPECT_TRUE(copyRec.presenter.messages.empty());
}

// A teacher's role that may not create schemas gets no copy: the
// synchronisation is refused and nothing is deleted.
TEST(ServerSafetyCopy, WithoutTheCopyNothingIsDeleted)
{
    const QString server = test::isolatedServer();
    const QString school = schemaOf(server);
    threeRowsOneMarkedThenNewWording(server);
    pg::Connection db(server);
    // The process id keeps roles of test runs going on at the same time apart.
    const std::string role = "kv_teacher_" + std::to_string(QCoreApplication::applicationPid());
    // A role of its own may use the school's tables; like every role but
    // the database's owner it may not create schemas.
    const std::string schema = school.toStdString();
    // The role may read and write the school's tables and use its sequences, but it gets no right
    // to create schemas.
    for (const std::string& sql : {"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN",
             "GRANT USAGE ON SCHEMA " + schema + " TO " + role,
             "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schema + " TO " + role,
             "GRANT USAGE ON ALL SEQUENCES IN SCHEMA " + schema + " TO " + role}) {
        pg::Result r = db.exec(sql);
        ASSERT_TRUE(r.ok()) << sql << ": " << r.errorText().toStdString();
    }
    const std::string before = trackingRows(db, school);
    {
        // The same schema, reached as the new role.
        ServerStorage storage(server + QStringLiteral(" user=%1").arg(QString::fromStdString(role)));
        test::RecordedErrors rec;
        Dictionary dict(rec.errors, storage);
        const SyncResult result = synchroniseContents(dict, subjectRecord());
        EXPECT_FALSE(result.ok);
        // The refusal is told as being about the copy.
        EXPECT_TRUE(result.error.contains(QLatin1String("copy"))) << result.error.toStdString();
        EXPECT_EQ(result.deleted, 0);
    }
    // Nothing was deleted and no schema was left behind.
    EXPECT_EQ(trackingRows(db, school), before);
    EXPECT_TRUE(copiesOf(db, school).empty());
    // Cleanup of the role. The results are not checked.
    db.exec("REASSIGN OWNED BY " + role + " TO CURRENT_USER");
    db.exec("DROP OWNED BY " + role);
    db.exec("DROP ROLE " + role);
}

TEST(ServerSafetyCopy, TheLastTenCopiesAreKept)
{
    const QString server = test::isolatedServer();
    const QString school = schemaOf(server);
    ServerStorage storage(server);
    auto store = storage.storeFor(kvseguirFile());
    ASSERT_TRUE(store->opening().open().ok()) << store->opening().errorText().toStdString();
    const QDateTime first(QDate(2026, 12, 1), QTime(8, 15, 0));
    // i / 2 gives two keeps in each second from 08:15:00 to 08:15:05. The second keep in a second
    // gets the "_2" suffix. Of the twelve, the two made at 08:15:00 are pruned and ten remain.
    for (int i = 0; i < 12; ++i) {
        QString made;
        ASSERT_EQ(storage.safetyCopy().keep(first.addSecs(i / 2), made), Status::Ok)
            << storage.safetyCopy().errorText().toStdString();
    }
    pg::Connection db(server);
    const std::string prefix = (school + QStringLiteral("_copia_20261201_")).toStdString();
    const std::vector<std::string> expected {prefix + "081501", prefix + "081501_2", prefix + "081502",
        prefix + "081502_2", prefix + "081503", prefix + "081503_2", prefix + "081504", prefix + "081504_2",
        prefix + "081505", prefix + "081505_2"};
    EXPECT_EQ(copiesOf(db, school), expected);
}

TEST(ServerSafetyCopy, PruningDropsOnlyACopyThatHoldsNothingButItsOwnTables)
{
    struct Case {
        const char* stamp; // the oldest copies, which the pruning tries first
        bool marked; // made as a copy; otherwise a schema of the user's named like one
        const char* userAdds; // what the user put in it, {} for nothing
        bool dropped;
    };
    // The stamps come before every later copy's, so these schemas are the ones pruning tries
    // first. Only the last one, a marked copy with nothing added, is expected to go.
    const Case cases[] = {
        {"20000101_000000", false, "CREATE TABLE %s.notas_propias (n int)", false},
        {"20000101_000001", true, "CREATE TABLE %s.notas_propias (n int)", false},
        {"20000101_000002", true, "CREATE VIEW %s.vista AS SELECT 1 AS uno", false},
        {"20000101_000003", true, "CREATE FUNCTION %s.f() RETURNS int LANGUAGE sql AS 'SELECT 1'", false},
        {"20000101_000004", true, "CREATE SEQUENCE %s.contador", false},
        {"20000101_000005", true, nullptr, true},
    };
    const QString server = test::isolatedServer();
    const std::string school = schemaOf(server).toStdString();
    ServerStorage storage(server);
    auto store = storage.storeFor(kvseguirFile());
    ASSERT_TRUE(store->opening().open().ok()) << store->opening().errorText().toStdString();
    pg::Connection db(server);
    const auto schemaName = [&](const Case& c) { return school + "_copia_" + c.stamp; };
    for (const Case& c : cases) {
        const std::string name = schemaName(c);
        // A marked schema is made by keep at the stamp's time, so its name matches schemaName. An
        // unmarked one is a plain schema with the same name.
        if (c.marked) {
            QString made;
            const QDateTime at
                = QDateTime::fromString(QString::fromLatin1(c.stamp), QStringLiteral("yyyyMMdd_HHmmss"));
            ASSERT_EQ(storage.safetyCopy().keep(at, made), Status::Ok)
                << storage.safetyCopy().errorText().toStdString();
        } else {
            ASSERT_TRUE(db.exec("CREATE SCHEMA " + name).ok());
        }
        if (c.userAdds) {
            std::string sql = c.userAdds;
            // Puts the schema's name where "%s" stands in the statement.
            sql.replace(sql.find("%s"), 2, name);
            pg::Result r = db.exec(sql);
            ASSERT_TRUE(r.ok()) << sql << ": " << r.errorText().toStdString();
        }
    }
    const QDateTime later(QDate(2026, 12, 1), QTime(8, 15, 0));
    // Ten newer copies push all five marked old copies past the ten that are kept, so pruning
    // reaches each of them.
    for (int i = 0; i < 10; ++i) {
        QString made;
        ASSERT_EQ(storage.safetyCopy().keep(later.addSecs(i), made), Status::Ok)
            << storage.safetyCopy().errorText().toStdString();
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        pg::Result r = db.exec(
            "SELECT count(*) FROM pg_namespace WHERE nspname = $1", pg::Params().text(schemaName(c)));
        ASSERT_TRUE(r.ok());
        // A count of "0" means the schema was dropped.
        EXPECT_EQ(r.value(0, 0) == "0", c.dropped);
        // A kept schema with the user's own table can still be read from.
        if (c.userAdds && std::string_view(c.userAdds).find("TABLE") != std::string_view::npos) {
            EXPECT_TRUE(db.exec("SELECT * FROM " + schemaName(c) + ".notas_propias").ok());
        }
        // A marked copy that was kept still holds its own KVSEGUIR table.
        if (!c.dropped && c.marked) {
            // Kept whole: the copy's own tables too.
            EXPECT_TRUE(db.exec("SELECT * FROM " + schemaName(c) + ".\"KVSEGUIR\"").ok());
        }
    }
}

} // namespace
} // namespace kv::server
