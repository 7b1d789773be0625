// Key order: each key attribute against a small table of records, on a
// folder and on the server alike.

#include "data/access/dictionary.h"
#include "data/access/key_reader.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "data/record/cp1252.h"
#include "data/sqlite/table_schema.h"
#include "data/store/key_encoding.h"
#include "tests/data/storage_under_test.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <vector>

namespace kv {
namespace {

class KeyOrder : public test::OnEitherStorage {
protected:
    test::RecordedErrors rec;
    Dictionary dict {rec.errors, *storage};

    // Reads a whole key (within an optional prefix range) and returns one field of each record.
    QStringList listText(
        FileManager& fm, int key, int field, const Record* rangeFrom = nullptr, int fixed = 0)
    {
        KeyReader reader(fm, key);
        if (rangeFrom) {
            reader.setPrefixRange(*rangeFrom, fixed);
        }
        QStringList out;
        std::optional<KeyAnchor> anchor;
        // Small pages, so that continuing from an anchor is exercised too.
        for (;;) {
            int got = 0;
            reader.read(Direction::Forward, anchor, 2, [&](const KeyAnchor& row, const Record& r) {
                out << (fm.def().fields[field].type == FieldType::Text ? r.text(field)
                                                                       : QString::number(r.integer(field)));
                anchor = row;
                ++got;
                return true;
            });
            if (got < 2) {
                return out;
            }
        }
    }

    // The student is kept in `student`, as added.
    void addStudent(int legajo, const QString& name, int course, int dni = 0, const QString& sexo = {})
    {
        Record& b = student;
        b.clear();
        b.setInteger(KVA::LEGAJO, legajo);
        ASSERT_TRUE(b.setText(KVA::APELLIDO_NOMBRE, name));
        b.setInteger(KVA::COD_CURSO, course);
        b.setInteger(KVA::DNI, dni);
        ASSERT_TRUE(b.setText(KVA::SEXO, sexo));
        ASSERT_EQ(dict.kvaluap.access.insert(b), Status::Ok);
    }

    Record student {kvaluapFile()};
};
KV_ON_EITHER_STORAGE(KeyOrder);

// Sort values kept in a file in a folder.
class FolderKeyOrder : public KeyOrder { };
INSTANTIATE_TEST_SUITE_P(
    Storages, FolderKeyOrder, ::testing::Values(test::StorageKind::Folder), test::storageName);

TEST_P(KeyOrder, CaseInsensitiveKeysFollowSpanishOrder)
{
    struct Case {
        const char* what;
        std::vector<const char16_t*> added;
        QStringList expected;
    };
    const Case cases[] = {
        // Capitals and small letters alike, equal values in the order they were added.
        {"Ñ between N and O", {u"zapata", u"ÑANDÚ", u"Zapata", u"ñandú, ana", u"Abel"},
            {"Abel", "ÑANDÚ", "ñandú, ana", "zapata", "Zapata"}},
        {"accents stay with their letter, unaccented first",
            {u"ÁLVAREZ", u"alvarez", u"BENÍTEZ", u"ÉCIJA", u"ALVAREZ", u"ECHEVERRÍA"},
            {"alvarez", "ALVAREZ", "ÁLVAREZ", "BENÍTEZ", "ECHEVERRÍA", "ÉCIJA"}},
        {"Ñ within a name", {u"OJEDA", u"ÑANDÚ", u"NUÑEZ", u"NUNEZ"}, {"NUNEZ", "NUÑEZ", "ÑANDÚ", "OJEDA"}},
        // Texts compare as if padded with spaces: a character below the space
        // sorts before the end of a shorter text, wherever a run of spaces
        // puts it.
        {"trailing spaces and characters below the space",
            {u"AB", u"A B", u"A ", u"A\tB", u"A  \t", u"A", u"A\t"},
            {"A\t", "A\tB", "A  \t", "A", "A", "A B", "AB"}},
    };
    // Added one by one, and in a batch, whose key rows wait to be written
    // in the key's order.
    for (const bool inBatch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inBatch ? ", in a batch" : ""));
            const std::unique_ptr<test::StoragePlace> casePlace = test::makePlace(GetParam());
            const std::unique_ptr<Storage> caseStorage = casePlace->open();
            Dictionary d(rec.errors, *caseStorage);
            FileManager& alumnos = d.kvaluap.access;
            if (inBatch) {
                ASSERT_TRUE(alumnos.beginBatch());
            }
            int legajo = 0;
            for (const char16_t* name : c.added) {
                Record b(d.kvaluap.access.def());
                b.clear();
                b.setInteger(KVA::LEGAJO, ++legajo);
                ASSERT_TRUE(b.setText(KVA::APELLIDO_NOMBRE, QStringView(name)));
                ASSERT_EQ(alumnos.insert(b), Status::Ok);
            }
            if (inBatch) {
                ASSERT_TRUE(alumnos.endBatch());
            }
            EXPECT_EQ(listText(alumnos, KVA::CLAVE_ALFA, KVA::APELLIDO_NOMBRE), c.expected);
        }
    }
}

TEST_P(KeyOrder, CaseSensitiveKeysSortCapitalsApart)
{
    Record m(dict.kvmaterias.access.def());
    for (const char* name :
        {"matematica", "Lengua", "Matematica", "lengua", "Música", "musica", "MUSICA", "Musica"}) {
        m.clear();
        m.setText(KVM::MATERIA, QString::fromUtf8(name));
        m.setInteger(KVM::NRO_REGISTRO, 1);
        ASSERT_EQ(dict.kvmaterias.access.insert(m), Status::Ok);
    }
    // Letters first, then accents, then case, capitals first.
    EXPECT_EQ(listText(dict.kvmaterias.access, KVM::CLAVE_ALFA, KVM::MATERIA),
        (QStringList {
            "Lengua", "lengua", "Matematica", "matematica", "MUSICA", "Musica", "musica", "Música"}));
}

TEST_P(KeyOrder, NumbersSortBySignedValueAndRangesFixLeadingComponents)
{
    addStudent(10, QStringLiteral("B"), 2);
    addStudent(-5, QStringLiteral("A"), 2);
    addStudent(7, QStringLiteral("C"), 1);
    addStudent(300, QStringLiteral("D"), 2);
    // Either side of each length the sort value takes (1 to 5 bytes).
    const int edges[] = {8256, std::numeric_limits<std::int32_t>::min(), 63, -65, 1056832, -1, 64, 1, -64,
        std::numeric_limits<std::int32_t>::max(), 8255, -8257, 1056831, -8256, 135274559, 135274560};
    for (int legajo : edges) {
        addStudent(legajo, QStringLiteral("E"), 3);
    }
    EXPECT_EQ(listText(dict.kvaluap.access, KVA::CLAVE_PRINCIPAL, KVA::LEGAJO),
        (QStringList {"-2147483648", "-8257", "-8256", "-65", "-64", "-5", "-1", "1", "7", "10", "63", "64",
            "300", "8255", "8256", "1056831", "1056832", "135274559", "135274560", "2147483647"}));
    Record course(kvaluapFile());
    course.setInteger(KVA::COD_CURSO, 2);
    EXPECT_EQ(listText(dict.kvaluap.access, KVA::CLAVE_CURSO_LEGAJO, KVA::LEGAJO, &course, 1),
        (QStringList {"-5", "10", "300"}));
}

TEST_P(KeyOrder, DescendingComponentSortsHighToLowWithinAscendingOnes)
{
    Record l(dict.kvlibreta.access.def());
    struct Row {
        int materia;
        const char* sexo;
        const char* alumno;
    };
    // The descending texts include ones that begin with another ("M", "MA",
    // "MUJER"), ties in all but case, and an empty one; the names after them
    // still ascend within each.
    const Row rows[]
        = {{7, "F", "luna"}, {7, "M", "Bruno"}, {7, "F", "Ana"}, {3, "M", "Zoe"}, {7, "M", "ARIEL"},
            {7, "MA", "Ñato"}, {7, "MUJER", "Zoe"}, {7, "", "Eva"}, {7, "MA", "Nilda"}, {7, "mujer", "Abel"}};
    for (const Row& r : rows) {
        l.clear();
        l.setInteger(KVL::COD_MATERIA, r.materia);
        l.setText(KVL::SEXO, QString::fromUtf8(r.sexo));
        l.setText(KVL::ALUMNO, QString::fromUtf8(r.alumno));
        ASSERT_EQ(dict.kvlibreta.access.insert(l), Status::Ok);
    }
    Record subject(kvlibretaFile());
    subject.setInteger(KVL::COD_MATERIA, 7);
    EXPECT_EQ(listText(dict.kvlibreta.access, KVL::CLAVE_MATERIA_SEXO_ALUMNO2, KVL::ALUMNO, &subject, 1),
        (QStringList {"Abel", "Zoe", "Nilda", "Ñato", "ARIEL", "Bruno", "Ana", "luna", "Eva"}));
}

TEST_P(KeyOrder, ARangeFixingATextComponentHoldsExactlyThatText)
{
    struct Row {
        int course;
        const char* sexo;
        const char* name;
    };
    const Row rows[] = {{1, "M", "Bruno"}, {1, "MA", "Zoe"}, {1, "m", "Ana"}, {1, "MUJER", "Eva"},
        {2, "M", "Otro"}, {1, "", "Nadie"}, {1, "M\t", "Tab"}, {1, "N", "Nora"}};
    for (const Row& r : rows) {
        Record b(dict.kvaluap.access.def());
        b.clear();
        b.setInteger(KVA::COD_CURSO, r.course);
        b.setText(KVA::SEXO, QString::fromUtf8(r.sexo));
        b.setText(KVA::APELLIDO_NOMBRE, QString::fromUtf8(r.name));
        ASSERT_EQ(dict.kvaluap.access.insert(b), Status::Ok);
    }
    struct Case {
        const char* sexo;
        QStringList expected;
    };
    const Case cases[] = {{"M", {"Ana", "Bruno"}}, {"MA", {"Zoe"}}, {"", {"Nadie"}}, {"M\t", {"Tab"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sexo);
        Record from(kvaluapFile());
        from.setInteger(KVA::COD_CURSO, 1);
        from.setText(KVA::SEXO, QString::fromUtf8(c.sexo));
        EXPECT_EQ(listText(dict.kvaluap.access, KVA::CLAVE_CURSO_SEXO_ALFA, KVA::APELLIDO_NOMBRE, &from, 2),
            c.expected);
    }
}

TEST_P(KeyOrder, FourDescendingDecimalsRankEveryRecordIncludingAllZero)
{
    Record l(dict.kvlibreta.access.def());
    struct Row {
        std::int64_t anual, iii, ii, i;
        const char* name;
    };
    const Row rows[] = {{700, 0, 0, 0, "b"}, {0, 0, 0, 0, "zero"}, {900, 0, 0, 0, "a"}, {700, 100, 0, 0, "c"},
        {-50, 0, 0, 0, "neg"}};
    for (const Row& r : rows) {
        l.clear();
        l.setDecimal(KVL::EVALUACION_ANUAL, r.anual);
        l.setDecimal(KVL::FINALETAPAIII, r.iii);
        l.setDecimal(KVL::FINALETAPAII, r.ii);
        l.setDecimal(KVL::FINALETAPAI, r.i);
        l.setText(KVL::ALUMNO, QString::fromUtf8(r.name));
        ASSERT_EQ(dict.kvlibreta.access.insert(l), Status::Ok);
    }
    EXPECT_EQ(listText(dict.kvlibreta.access, KVL::CLAVE_RENDIMIENTO_ACADEMICO, KVL::ALUMNO),
        (QStringList {"a", "c", "b", "zero", "neg"}));
    // The all-empty record is absent from an optional key.
    EXPECT_EQ(listText(dict.kvlibreta.access, KVL::CLAVE_MATERIA_SEXO_ALUMNO, KVL::ALUMNO).size(), 5);
}

TEST_P(KeyOrder, OptionalKeysLeaveOutOnlyRecordsWhoseComponentsAreAllEmpty)
{
    Record g(dict.kvseguir.access.def());
    struct Row {
        int legajo, orden, materia;
    };
    const Row rows[] = {{0, 3, 0}, {0, 0, 0}, {4, 0, 0}};
    for (const Row& r : rows) {
        g.clear();
        g.setInteger(KVG::NRO_LEGAJO, r.legajo);
        g.setInteger(KVG::NRO_ORDEN, r.orden);
        g.setInteger(KVG::COD_MATERIA, r.materia);
        ASSERT_EQ(dict.kvseguir.access.insert(g), Status::Ok);
    }
    EXPECT_EQ(
        listText(dict.kvseguir.access, KVG::CLAVE_PROMEDIAEN_LEGAJO, KVG::NRO_LEGAJO), (QStringList {"4"}));
    EXPECT_EQ(listText(dict.kvseguir.access, KVG::CLAVE_LEGAJO_ORDEN_MATERIA, KVG::NRO_ORDEN),
        (QStringList {"3", "0"}));
}

TEST_P(KeyOrder, NextAndPreviousWalkTheRangeOfTheGivenValues)
{
    for (int i = 1; i <= 4; ++i) {
        addStudent(i, QStringLiteral("S%1").arg(i), i <= 3 ? 5 : 6);
    }
    FileManager& fm = dict.kvaluap.access;
    Record course(fm.def());
    course.setInteger(KVA::COD_CURSO, 5);
    fm.setOrder(KVA::CLAVE_CURSO_LEGAJO, course, 1);
    Record read(fm.def());
    QStringList forward;
    while (fm.next(read) == Status::Ok) {
        forward << read.text(KVA::APELLIDO_NOMBRE);
    }
    EXPECT_EQ(forward, (QStringList {"S1", "S2", "S3"}));
    // At the end the cursor stays at the last record; stepping back continues from there.
    ASSERT_EQ(fm.previous(read), Status::Ok);
    EXPECT_EQ(read.text(KVA::APELLIDO_NOMBRE), QStringLiteral("S2"));
}

// Sort values made by an earlier version: each name's Windows-1252 bytes,
// capitals folded, padded to the field ("ÁLVAREZ" after "ZAPATA").
QByteArray byteOrderValue(const Record& r)
{
    QByteArray v = r.rawText(KVA::APELLIDO_NOMBRE);
    for (char& ch : v) {
        ch = static_cast<char>(cp1252::toUpper(static_cast<unsigned char>(ch)));
    }
    return v;
}

// Turns a file into one written by an earlier version: the sort values kept
// in a column of the record table per key, each with an index (the name key
// with byte-order values), no key tables, and the layout number of another
// sort-value version.
void makeEarlierVersion(const QString& path, const std::vector<std::pair<std::int64_t, QByteArray>>& names)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const auto exec = [db](const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    const FileDef& def = kvaluapFile();
    for (const KeyDef& key : def.keys) {
        const std::string column = schema::keyColumn(key);
        exec("DROP TABLE " + schema::keyTable(def, key));
        exec("ALTER TABLE " + schema::table(def) + " ADD COLUMN " + column + " BLOB");
        exec(std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX " + schema::indexName(def, key)
            + " ON " + schema::table(def) + " (" + column + ")");
    }
    const std::string column = schema::keyColumn(def.keys[KVA::CLAVE_ALFA]);
    for (const auto& [pos, value] : names) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "UPDATE " + schema::table(def) + " SET " + column + " = ?1 WHERE pos = ?2";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        sqlite3_bind_blob(stmt, 1, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, pos);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sql;
        sqlite3_finalize(stmt);
    }
    exec("PRAGMA user_version = " + std::to_string(schema::layoutVersion(def, "0 " + sortValueVersion())));
    sqlite3_close(db);
}

TEST_P(FolderKeyOrder, AFileOfAnEarlierVersionIsRebuiltOnceAndReadsTheSame)
{
    const char16_t* names[] = {u"ZAPATA", u"ÁLVAREZ, Ana", u"ñandú", u"OJEDA", u"benítez", u"LUEGO BORRADO"};
    std::vector<std::pair<std::int64_t, QByteArray>> earlierValues;
    std::int64_t last = 0;
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
        addStudent(i + 1, QString::fromUtf16(names[i]), 3);
        last = dict.kvaluap.access.position();
        earlierValues.emplace_back(last, byteOrderValue(student));
    }
    // The last record added is gone again: its position is never given twice.
    ASSERT_EQ(dict.kvaluap.access.deleteAt(last), Status::Ok);
    earlierValues.pop_back();
    const QStringList expected {"ÁLVAREZ, Ana", "benítez", "ñandú", "OJEDA", "ZAPATA"};
    ASSERT_EQ(listText(dict.kvaluap.access, KVA::CLAVE_ALFA, KVA::APELLIDO_NOMBRE), expected);
    const QString path = dict.kvaluap.access.path();
    dict.kvaluap.access.close();
    makeEarlierVersion(path, earlierValues);

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        test::RecordedErrors seen;
        const std::unique_ptr<Storage> again = place->open();
        Dictionary reopened(seen.errors, *again);
        EXPECT_EQ(listText(reopened.kvaluap.access, KVA::CLAVE_ALFA, KVA::APELLIDO_NOMBRE), expected);
        EXPECT_EQ(listText(reopened.kvaluap.access, KVA::CLAVE_PRINCIPAL, KVA::LEGAJO),
            (QStringList {"1", "2", "3", "4", "5"}));
        // The notice and the rebuild come with the first opening only.
        EXPECT_EQ(seen.presenter.titles(),
            opening == 0 ? std::vector<QString> {QStringLiteral("Invalid Key")} : std::vector<QString> {});
        if (opening == 1) {
            Record b(reopened.kvaluap.access.def());
            b.clear();
            b.setInteger(KVA::LEGAJO, 9);
            ASSERT_TRUE(b.setText(KVA::APELLIDO_NOMBRE, QStringLiteral("NUEVO")));
            ASSERT_EQ(reopened.kvaluap.access.insert(b), Status::Ok);
            EXPECT_EQ(reopened.kvaluap.access.position(), last + 1);
        }
    }
    // The sort columns of the earlier layout are gone.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                  "SELECT count(*) FROM pragma_table_info('KVALUAP') WHERE name LIKE 'k\\_%' ESCAPE '\\'", -1,
                  &stmt, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace
} // namespace kv
