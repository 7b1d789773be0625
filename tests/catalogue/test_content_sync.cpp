// The content synchronisation against the literal scans it stands for: the
// same rows created (numbered in the same order) and deleted, on a table of
// catalogues; the values of a new row; nothing kept when a run fails.

#include "catalogue/sync/content_sync.h"
#include "catalogue/sync/tracking_links.h"
#include "data/files/kvaprende.h"
#include "data/files/kvseguir.h"
#include "data/sqlite/table_schema.h"
#include "data/store/key_encoding.h"
#include "tests/catalogue/catalogue_files.h"
#include "tests/catalogue/reference_sync.h"
#include "tests/support/other_program.h"

#include <QFile>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kv {
namespace {

using test::CatalogueFiles;

constexpr std::int32_t kSubject = 7;
constexpr std::int32_t kCourse = 3;

const QString kFracciones = QStringLiteral("Fracciones");
const QString kFraccionesLearning = QStringLiteral("Compara y ordena fracciones de uso frecuente.");
const QString kLectura = QStringLiteral("Lectura de cuentos");
const QString kLecturaLearning = QStringLiteral("Reconoce la secuencia de los hechos de un cuento.");

// Students of a course, their names in mixed capitals, added neither in name
// nor in file-number order.
void addStudents(CatalogueFiles& f, int count, std::int32_t course, std::int32_t firstLegajo)
{
    // Twenty-five surnames mixing lower case, capitals and accents, so any name order the run uses
    // has to deal with letter case and accented letters; counts above 25 reuse them through k %
    // 25.
    static const char* const kSurnames[] = {"acosta", "BENÍTEZ", "Cabrera", "díaz", "ESPÓSITO", "Fernández",
        "gómez", "HERRERA", "Ibáñez", "juárez", "LÓPEZ", "Medina", "núñez", "OJEDA", "Paz", "quiroga", "RÍOS",
        "Sosa", "torres", "URQUIZA", "Vega", "wagner", "XAVIER", "Yáñez", "zapata"};
    for (int i = 0; i < count; ++i) {
        // When count shares no factor with 7 or 11, as every count here does, k and the
        // file-number offset (k * 11) % count each take every value in 0..count-1 once. For count
        // 5 from 100, k runs 0, 2, 4, 1, 3, so students 100, 102, 104, 101, 103 are added as
        // acosta, Cabrera, ESPÓSITO, BENÍTEZ, díaz.
        const int k = (i * 7) % count; // a scrambled order of addition
        f.student(firstLegajo + (k * 11) % count,
            QString::fromUtf8(kSurnames[k % 25]) + QStringLiteral(", alumno %1").arg(k), course);
    }
}

// One parametrised case. build fills the source catalogue, then subject is synchronised once by
// the real code and once by the reference. Both must report created and deleted as given and leave
// identical files.
struct SyncCase {
    const char* name;
    std::function<void(CatalogueFiles&)> build; // may run earlier synchronisations
    std::int32_t subject;
    int created;
    int deleted;
};

// Student 90 gets no row: with 25 named students the first case expects exactly 25 rows, not 26.
// The four course-4 students from 500 are the ones subject 8's entries make rows for.
void baseSubject(CatalogueFiles& f, int students)
{
    f.subject(kSubject, kCourse);
    f.subject(8, 4, QStringLiteral("Lengua"));
    addStudents(f, students, kCourse, 100);
    addStudents(f, 4, 4, 500); // another course
    f.student(90, QString(), kCourse); // without a name: not in the name order
}

// The counts are worked from each build. For example, deleting one entry of subject 7 (five rows)
// and one of subject 8 (four rows) gives 9 deletions in a run for subject 7 alone, so removal is
// not limited to the synchronised subject.
const SyncCase kCases[] = {
    {"NewEntryForTwentyFiveStudents",
        [](CatalogueFiles& f) {
            baseSubject(f, 25);
            f.entry({kSubject, kFracciones, kFraccionesLearning});
        },
        kSubject, 25, 0},
    {"TwoEntriesNumberedEntryByEntry",
        [](CatalogueFiles& f) {
            baseSubject(f, 6);
            // The order numbers 2 then 1 run against the order of addition; two entries for six
            // students give 12 rows.
            f.entry({kSubject, kLectura, kLecturaLearning, 2});
            f.entry({8, kLectura, kLecturaLearning}); // another subject's entry creates nothing here
            f.entry({kSubject, kFracciones, kFraccionesLearning, 1});
        },
        kSubject, 12, 0},
    {"RepeatedRunChangesNothing",
        [](CatalogueFiles& f) {
            baseSubject(f, 25);
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            // The build already synchronises once, so the run under test finds all 25 rows present
            // and must change nothing.
            EXPECT_EQ(f.sync(kSubject).created, 25);
        },
        kSubject, 0, 0},
    {"DuplicateEntriesGiveOneRow",
        [](CatalogueFiles& f) {
            baseSubject(f, 5);
            f.entry({kSubject, kFracciones, kFraccionesLearning, 1});
            // Two entries with the same texts and different order numbers give one row per
            // student: 5, not 10.
            f.entry({kSubject, kFracciones, kFraccionesLearning, 2});
        },
        kSubject, 5, 0},
    {"ContentChangedOnlyInLetterCaseReplacesTheRows",
        [](CatalogueFiles& f) {
            baseSubject(f, 5);
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            f.entry({kSubject, kLectura, kLecturaLearning});
            EXPECT_EQ(f.sync(kSubject).created, 10);
            // The five rows of the old text no longer link and go, and five are made for the
            // upper-case text, while the Lectura rows stay.
            f.changeEntryContent(kSubject, kFracciones, kFracciones.toUpper());
        },
        kSubject, 5, 5},
    {"DeletedEntriesLoseTheirRowsInEverySubject",
        [](CatalogueFiles& f) {
            baseSubject(f, 5);
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            f.entry({kSubject, kLectura, kLecturaLearning});
            f.entry({8, kLectura, kLecturaLearning});
            EXPECT_EQ(f.sync(kSubject).created, 10);
            EXPECT_EQ(f.sync(8).created, 4);
            f.deleteEntry(kSubject, kFracciones);
            f.deleteEntry(8, kLectura);
        },
        kSubject, 0, 9},
    {"CourseWithoutStudentsCreatesNothingButStillRemoves",
        [](CatalogueFiles& f) {
            // Course 99 has no students, so nothing is created. The one row, of subject 8 with no
            // Lectura entry there, is still deleted.
            f.subject(kSubject, 99);
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            addStudents(f, 3, kCourse, 100);
            f.row(100, 8, kLectura, kLecturaLearning);
        },
        kSubject, 0, 1},
    {"SubjectWithoutEntriesLosesAllItsRows",
        [](CatalogueFiles& f) {
            baseSubject(f, 3);
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            EXPECT_EQ(f.sync(kSubject).created, 3);
            // With its only entry gone, the subject's three rows are the three deletions.
            f.deleteEntry(kSubject, kFracciones);
        },
        kSubject, 0, 3},
    {"RowsOfOtherSubjectsWhoseEntriesAreGoneAreRemoved",
        [](CatalogueFiles& f) {
            baseSubject(f, 2);
            f.subject(20, 4, QStringLiteral("Música"));
            f.entry({20, kLectura, kLecturaLearning});
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            f.row(500, 20, kLectura, kLecturaLearning); // has its entry: kept
            f.row(500, 20, kFracciones, kFraccionesLearning); // entry of another subject only
            f.row(501, 21, kLectura, kLecturaLearning); // subject without any entry
            // The learning text has an added word, so this row has no entry and goes. With the two
            // rows above that makes 3 deletions, beside 2 rows created for subject 7's two
            // students.
            f.row(502, 20, kLectura, kLecturaLearning + QStringLiteral(" (antes)"));
        },
        kSubject, 2, 3},
    {"OtherSubjectsLoseEveryRowOfTheirGoneEntriesAndKeepTheRest",
        [](CatalogueFiles& f) {
            // The 9 deletions are the four rows of subject 20's Lectura, the four of subject 21's
            // old text and the empty row; the 2 created are subject 7's.
            baseSubject(f, 2);
            f.subject(20, 4, QStringLiteral("Música"));
            f.subject(21, 4, QStringLiteral("Plástica"));
            f.entry({20, kLectura, kLecturaLearning});
            f.entry({20, kFracciones, kFraccionesLearning});
            f.entry({21, kFracciones, kFraccionesLearning});
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            // Subject 20 is in course 4 with four students, so its two entries make 8 rows;
            // subject 21's one entry makes 4.
            EXPECT_EQ(f.sync(20).created, 8);
            EXPECT_EQ(f.sync(21).created, 4);
            f.deleteEntry(20, kLectura); // its four rows go, those of the other entry stay
            f.changeEntryContent(21, kFracciones, kLectura); // the rows of the old text go
            f.row(0, 0, QString(), QString()); // nothing in it, and no entry like it
            f.row(501, 20, kFracciones + QStringLiteral("  "), kFraccionesLearning); // kept
        },
        kSubject, 2, 9},
    {"TrailingSpacesDoNotCountInTheMatch",
        [](CatalogueFiles& f) {
            baseSubject(f, 2);
            // Trailing spaces sit on the entry here and on the rows below; both sides still match,
            // so all four rows are kept and none is created.
            f.entry({kSubject, kFracciones, kFraccionesLearning + QStringLiteral("   ")});
            f.entry({kSubject, kLectura, kLecturaLearning});
            for (std::int32_t legajo : {100, 101}) {
                f.row(legajo, kSubject, kFracciones, kFraccionesLearning);
                f.row(legajo, kSubject, kLectura + QStringLiteral("  "),
                    kLecturaLearning + QStringLiteral(" "));
            }
        },
        kSubject, 0, 0},
    {"AnAccentOrALetterCaseAnywhereSeparatesTheTexts",
        [](CatalogueFiles& f) {
            baseSubject(f, 1);
            f.entry({kSubject, kFracciones, kFraccionesLearning});
            f.row(100, kSubject, kFracciones, kFraccionesLearning); // kept
            // Each of these three rows differs from the entry in one character (an added accent,
            // lower-cased letters, a leading space), so all three go. The exact row above keeps
            // student 100 from getting a new one.
            f.row(100, kSubject, QStringLiteral("Fracciónes"), kFraccionesLearning);
            f.row(100, kSubject, kFracciones, kFraccionesLearning.toLower());
            f.row(100, kSubject, kFracciones, QStringLiteral(" ") + kFraccionesLearning);
        },
        kSubject, 0, 3},
    {"SubjectNumberedZeroIsNotResynchronisedEveryTime",
        [](CatalogueFiles& f) {
            f.subject(0, kCourse);
            addStudents(f, 4, kCourse, 100);
            f.entry({0, kFracciones, kFraccionesLearning});
            // Subject 0 is synchronised first, so the run under test must find its four rows and
            // do nothing, as with any other number.
            EXPECT_EQ(f.sync(0).created, 4);
        },
        0, 0, 0},
};

// Lets googletest show a case by its name wherever it prints a parameter.
void PrintTo(const SyncCase& c, std::ostream* os)
{
    *os << c.name;
}

class SyncAgainstReference : public ::testing::TestWithParam<SyncCase> { };

TEST_P(SyncAgainstReference, SameRowsCreatedNumberedAndDeleted)
{
    const SyncCase& c = GetParam();
    test::TempFolder source, real, reference;
    {
        // f lives only in this block, so it is gone before the data files are copied. The build
        // must have shown no message, or the comparison would start from a failed setup.
        CatalogueFiles f(source.path());
        c.build(f);
        ASSERT_TRUE(f.recorded.presenter.messages.empty());
    }
    // Two identical copies, so neither the real run nor the reference sees what the other wrote.
    test::copyDataFiles(source.path(), real.path());
    test::copyDataFiles(source.path(), reference.path());

    CatalogueFiles r(real.path());
    const SyncResult got = r.sync(c.subject);
    CatalogueFiles m(reference.path());
    const test::ReferenceResult want = test::referenceSync(m.dict, m.subjectRecord(c.subject));

    ASSERT_TRUE(got.ok) << qPrintable(got.error);
    ASSERT_TRUE(want.ok);
    EXPECT_EQ(got.created, c.created);
    EXPECT_EQ(got.deleted, c.deleted);
    EXPECT_EQ(want.created, c.created);
    EXPECT_EQ(want.deleted, c.deleted);
    // Dumping every file checks that the same rows were created, numbered and deleted, beyond the
    // counts.
    EXPECT_EQ(test::dumpAll(r.dict), test::dumpAll(m.dict));
    EXPECT_TRUE(r.recorded.presenter.messages.empty());
}

// Each case's name becomes its test name, so names must stay unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Catalogues, SyncAgainstReference, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<SyncCase>& p) { return std::string(p.param.name); });

// The removal keeps a row when its sort value in KVSEGUIR's link key is one
// of KVAPRENDE's key of the same name: the two must be equal exactly when
// the link's rule (texts without trailing spaces, capitals and accents
// apart) finds the entry.
TEST(SyncLinkKeys, AnEntryAndARowEncodeAlikeExactlyWhenTheyShareALink)
{
    // linked says whether the row should find the entry through the links. Each case then also
    // requires the encoded link keys to be equal exactly when it is true.
    struct Case {
        const char* what;
        std::int32_t rowSubject;
        const char16_t* rowContent;
        const char16_t* rowLearning;
        bool linked;
    };
    const std::int32_t subject = 7;
    const char16_t* content = u"Números y operaciones";
    const char16_t* learning = u"Resuelve problemas de suma.";
    // Only the same texts and trailing spaces link. A tab at the end is not trimmed as a space is,
    // and swapping the two texts breaks the link although both texts are present.
    const Case cases[] = {
        {"the same texts", subject, content, learning, true},
        {"trailing spaces", subject, u"Números y operaciones   ", u"Resuelve problemas de suma. ", true},
        {"another subject", 8, content, learning, false},
        {"capitals", subject, u"NÚMEROS Y OPERACIONES", learning, false},
        {"an accent less", subject, u"Numeros y operaciones", learning, false},
        {"a leading space", subject, content, u" Resuelve problemas de suma.", false},
        {"a character below the space at the end", subject, content, u"Resuelve problemas de suma.\t", false},
        {"content and learning swapped", subject, learning, content, false},
    };
    Record entry(kvaprendeFile());
    entry.setInteger(KVAP::COD_MATERIA, subject);
    ASSERT_TRUE(entry.setText(KVAP::CONTENIDO_PRIORIZADO, QStringView(content)));
    ASSERT_TRUE(entry.setMemo(KVAP::APRENDIZAJE_TRABAJO, QStringView(learning)));
    CatalogueLinks links;
    links.add(entry);
    // Computed once, then compared with each row's value under KVSEGUIR's key of the same name.
    const QByteArray entryValue
        = keyValue(entry, kvaprendeFile().keys[KVAP::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record row(kvseguirFile());
        row.setInteger(KVG::COD_MATERIA, c.rowSubject);
        ASSERT_TRUE(row.setText(KVG::CONTENIDO_PRIORIZADO, QStringView(c.rowContent)));
        ASSERT_TRUE(row.setMemo(KVG::APRENDIZAJE_TRABAJO, QStringView(c.rowLearning)));
        // Both expectations must agree in every case: the lookup finds the entry exactly when the
        // key bytes match.
        EXPECT_EQ(links.find(row) >= 0, c.linked);
        EXPECT_EQ(keyValue(row, kvseguirFile().keys[KVG::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE]) == entryValue,
            c.linked);
    }
}

// A catalogue written before it had the link key opens with its keys
// rebuilt once (the "Invalid Key" notice) and synchronises as any other.
TEST(SyncLinkKeys, ACatalogueWithoutTheLinkKeyIsRebuiltAndSynchronises)
{
    test::TempFolder folder;
    QString path;
    {
        // Two students and two entries give 4 rows. Deleting Lectura's entry leaves its 2 rows
        // without one, which the later run must delete.
        CatalogueFiles f(folder.path());
        baseSubject(f, 2);
        f.entry({kSubject, kFracciones, kFraccionesLearning});
        f.entry({kSubject, kLectura, kLecturaLearning});
        EXPECT_EQ(f.sync(kSubject).created, 4);
        f.deleteEntry(kSubject, kLectura);
        path = f.dict.kvaprende.access.path();
    }
    const KeyDef& link = kvaprendeFile().keys[KVAP::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE];
    // Dropping the link key's table and setting user_version to 0 makes the catalogue look as if
    // written before that key, which the reopen below must rebuild.
    test::execSql(
        path, "DROP TABLE " + schema::keyTable(kvaprendeFile(), link) + "; PRAGMA user_version = 0;");

    CatalogueFiles again(folder.path());
    const SyncResult result = again.sync(kSubject);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(result.created, 0);
    EXPECT_EQ(result.deleted, 2);
    // The rebuild is shown once, under "Invalid Key", and nothing else is shown.
    EXPECT_EQ(again.recorded.presenter.titles(), (std::vector<QString> {QStringLiteral("Invalid Key")}));
}

// Another program (the sqlite3 shell, say) may write an entry without its
// sort values: its rows must stay all the same, and the others of a gone
// entry still go.
TEST(SyncLinkKeys, AnEntryWithoutItsSortValueKeepsItsRows)
{
    test::TempFolder folder;
    {
        CatalogueFiles f(folder.path());
        baseSubject(f, 2);
        f.entry({kSubject, kFracciones, kFraccionesLearning});
        f.entry({kSubject, kLectura, kLecturaLearning});
        EXPECT_EQ(f.sync(kSubject).created, 4);
        f.row(100, kSubject, kLectura, kLecturaLearning + QStringLiteral(" (antes)")); // no entry: goes
    }
    const KeyDef& link = kvaprendeFile().keys[KVAP::CLAVE_MATERIA_CONTENIDO_APRENDIZAJE];
    // Removes only the link-key value of the entry whose content is "Lectura de cuentos", found
    // through its pos; execSql must return 1.
    const std::string unsorted = "DELETE FROM " + schema::keyTable(kvaprendeFile(), link)
        + " WHERE pos = (SELECT pos FROM " + schema::table(kvaprendeFile()) + " WHERE "
        + schema::fieldColumn(kvaprendeFile().fields[KVAP::CONTENIDO_PRIORIZADO])
        + " = 'Lectura de cuentos')";
    EXPECT_EQ(test::execSql(folder.path() + QStringLiteral("/KVAPRENDE.TPS"), unsorted), 1);

    CatalogueFiles again(folder.path());
    const SyncResult result = again.sync(kSubject);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    // Lectura's two rows stay though their entry lacks its sort value; only the row with the
    // changed learning text goes.
    EXPECT_EQ(result.created, 0);
    EXPECT_EQ(result.deleted, 1);
}

TEST(SyncNewRow, CopiesTheEntryAndTheStudentAndIsNumberedEntryByEntryInNameOrder)
{
    test::TempFolder folder;
    CatalogueFiles f(folder.path());
    f.subject(kSubject, kCourse, QStringLiteral("Prácticas del Lenguaje"));
    f.subject(30, kCourse);
    std::int32_t legajo = 40;
    // File numbers are given in this order: mendez 40, Acosta 41, ZAPATA 42, benítez 43.
    for (const char* name : {"mendez, luis", "Acosta, Ana", "ZAPATA, JUAN", "benítez, eva"}) {
        f.student(legajo++, QString::fromUtf8(name), kCourse);
    }
    // Entries with numbers given by other means; the program's own hold 0.
    struct {
        std::int32_t nro;
        const char* ingreso;
    } const numbers[] = {{12345, "12345     "}, {-7, "-7        "}, {0, "0         "}};
    int order = 1;
    for (const auto& n : numbers) {
        // Order numbers 1, 2, 3 follow the array and decide whose rows are numbered first.
        f.entry({kSubject, QStringLiteral("Contenido %1").arg(n.nro),
            QStringLiteral("Aprendizaje %1").arg(n.nro), static_cast<std::int16_t>(order++), n.nro});
    }
    // A teacher's name longer than the operator field.
    Record entry(f.dict.kvaprende.access.def());
    // Every entry gets the same teacher and teacher code, so each new row must copy them whatever
    // entry it comes from.
    f.dict.kvaprende.access.setRecordOrder();
    while (f.dict.kvaprende.access.nextInRecordOrder(entry) == Status::Ok) {
        ASSERT_TRUE(entry.setText(KVAP::DOCENTE, QStringLiteral("RODRÍGUEZ DE LA FUENTE, MARÍA EUGENIA")));
        entry.setInteger(KVAP::COD_DOCENTE, 4321);
        ASSERT_EQ(f.dict.kvaprende.access.update(entry), Status::Ok);
    }
    // A row numbered 40 of another subject that keeps its entry.
    f.entry({30, kLectura, kLecturaLearning});
    // Row number 40 is already taken, so the new rows start at 41.
    test::addRecord(f.dict.kvseguir.access,
        {{"KVG:NRO_REGISTRO", 40}, {"KVG:COD_MATERIA", 30}, {"KVG:CONTENIDO_PRIORIZADO", kLectura},
            {"KVG:APRENDIZAJE_TRABAJO", kLecturaLearning}});
    const SyncResult result = f.sync(kSubject);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    // Three entries by four students.
    EXPECT_EQ(result.created, 12);

    Record g(f.dict.kvseguir.access.def());
    // Name order ignores letter case: plain code-unit order would put "ZAPATA, JUAN" before
    // "benítez, eva".
    const char* const byName[] = {"Acosta, Ana", "benítez, eva", "mendez, luis", "ZAPATA, JUAN"};
    const std::int32_t legajoByName[] = {41, 43, 40, 42};
    // Row number is 41 + 4 * e + s. For example, the second entry (-7) with benítez (s = 1) gives
    // 46.
    std::int32_t expectedNumber = 41;
    for (int e = 0; e < 3; ++e) {
        for (int s = 0; s < 4; ++s, ++expectedNumber) {
            SCOPED_TRACE(testing::Message() << "row " << expectedNumber);
            g.clear();
            g.setInteger(KVG::NRO_REGISTRO, expectedNumber);
            ASSERT_EQ(f.dict.kvseguir.access.fetch(KVG::CLAVE_PRIMARIA, g, g), Status::Ok);
            EXPECT_EQ(g.integer(KVG::NRO_LEGAJO), legajoByName[s]);
            EXPECT_EQ(g.text(KVG::ALUMNO), QString::fromUtf8(byName[s]));
            EXPECT_EQ(g.integer(KVG::COD_MATERIA), kSubject);
            EXPECT_EQ(g.integer(KVG::NRO_ORDEN), e + 1);
            EXPECT_EQ(g.text(KVG::MATERIAS), QStringLiteral("Prácticas del Lenguaje"));
            EXPECT_EQ(g.text(KVG::CONTENIDO_PRIORIZADO), QStringLiteral("Contenido %1").arg(numbers[e].nro));
            EXPECT_EQ(g.memo(KVG::APRENDIZAJE_TRABAJO), QStringLiteral("Aprendizaje %1").arg(numbers[e].nro));
            for (int mark : {KVG::LOGRADO, KVG::PENDIENTE, KVG::ENPROCESO, KVG::PPI, KVG::VALORACION_FINAL}) {
                EXPECT_TRUE(g.isFieldEmpty(mark));
            }
            EXPECT_TRUE(g.memo(KVG::OBSPPI).isEmpty());
            EXPECT_EQ(g.integer(KVG::COD_CURSO), kCourse);
            EXPECT_EQ(g.rawText(KVG::INGRESO), QByteArray(numbers[e].ingreso));
            // OPERADOR keeps the first 20 characters of the teacher's name, while DOCENTE keeps it
            // whole.
            EXPECT_EQ(g.text(KVG::OPERADOR), QStringLiteral("RODRÍGUEZ DE LA FUEN"));
            EXPECT_EQ(g.text(KVG::DOCENTE), QStringLiteral("RODRÍGUEZ DE LA FUENTE, MARÍA EUGENIA"));
            EXPECT_EQ(g.integer(KVG::COD_DOCENTE), 4321);
        }
    }
}

// Failures: whatever went wrong, every file is left exactly as it was.
struct FailureCase {
    const char* name;
    // SQL run on KVSEGUIR.TPS by another connection before the run.
    const char* injected;
    bool holdWriteLock; // the other connection keeps a write transaction open
    // Queued as the answers the presenter gives to the questions the run asks.
    std::vector<Answer> answers;
    const char* message; // the last message shown, none when null
};

// 102 is one of the five course-3 students numbered 100 to 104, so other inserts can come before
// the refused one. The delete trigger refuses the two rows set up for removal.
const FailureCase kFailures[] = {
    {"FileHeldByAnotherProgram", "BEGIN IMMEDIATE", true, {}, nullptr},
    {"InsertRefusedHalfWay",
        "CREATE TRIGGER refuse BEFORE INSERT ON KVSEGUIR WHEN NEW.NRO_LEGAJO = 102 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END",
        false, {Answer::No}, "Record Insert Error"}, // numbering again would not help
    {"DeleteRefused",
        "CREATE TRIGGER refuse BEFORE DELETE ON KVSEGUIR BEGIN SELECT RAISE(ABORT, 'refused'); END", false,
        {}, nullptr},
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SyncFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(SyncFailure, LeavesEveryFileAsItWas)
{
    const FailureCase& c = GetParam();
    test::TempFolder folder;
    CatalogueFiles f(folder.path());
    baseSubject(f, 5);
    f.entry({kSubject, kFracciones, kFraccionesLearning});
    f.row(500, 8, kLectura, kLecturaLearning); // to be removed
    f.row(100, kSubject, kLectura, kLecturaLearning); // to be removed
    // A successful run would create 5 rows and delete the 2 above, so any partial change shows
    // against this snapshot.
    const std::vector<std::string> before = test::dumpAll(f.dict);

    // A second SQLite connection on the same file plays the other program.
    sqlite3* other = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(folder.file(QStringLiteral("KVSEGUIR.TPS"))).constData(), &other),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, c.injected, nullptr, nullptr, nullptr), SQLITE_OK);
    // Without waiting the ten seconds of lock recovery.
    ASSERT_TRUE(f.dict.kvseguir.access.open());
    f.dict.kvseguir.access.setLockWait(std::chrono::milliseconds(0));
    f.recorded.presenter.answers.assign(c.answers.begin(), c.answers.end());

    const SyncResult result = f.sync(kSubject);
    // The held write transaction is rolled back only after the run, so the lock stands throughout;
    // the connection then closes before the files are dumped.
    if (c.holdWriteLock) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);

    // A failed run reports an error text and zero counts even when some inserts may already have
    // happened.
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(result.created, 0);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(test::dumpAll(f.dict), before);
    // With a message, the last title must match it; without one, no message at all may appear.
    if (c.message) {
        ASSERT_FALSE(f.recorded.presenter.messages.empty());
        EXPECT_EQ(f.recorded.presenter.titles().back(), QString::fromUtf8(c.message));
    } else {
        EXPECT_TRUE(f.recorded.presenter.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Injected, SyncFailure, ::testing::ValuesIn(kFailures),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace kv

namespace kv {
namespace {

// A catalogue file that is not there (renamed, or in other capitals on a
// share) would make every tracking row look orphaned: the run refuses.
TEST(SyncWithoutCatalogue, ChangesNothingAndSaysWhy)
{
    struct Case {
        const char* what;
        bool openedFirst; // the content list already opened it, creating it empty
    };
    // Two cases: the catalogue gone, and the catalogue recreated empty at its usual path before
    // the run.
    for (const Case c : {Case {"missing", false}, Case {"created empty by this program", true}}) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        CatalogueFiles f(folder.path());
        baseSubject(f, 5);
        f.entry({kSubject, kFracciones, kFraccionesLearning});
        f.row(500, 8, kLectura, kLecturaLearning); // another subject's row
        // The first run succeeds, so KVSEGUIR holds the rows the failing run must not touch.
        ASSERT_TRUE(f.sync(kSubject).ok);
        const std::vector<std::string> before = test::dump(f.dict.kvseguir.access);
        FileManager& aprende = f.dict.kvaprende.access;
        aprende.close();
        ASSERT_TRUE(QFile::rename(aprende.path(), folder.file(QStringLiteral("KVAprende.tps"))));
        if (c.openedFirst) {
            // Counting records here is what recreates the file at its usual path with no records,
            // so the run meets an empty catalogue rather than none.
            EXPECT_EQ(aprende.recordCount(), 0);
        }

        const SyncResult result = f.sync(kSubject);
        EXPECT_FALSE(result.ok);
        // Either way the run must fail, naming the missing file, and leave KVSEGUIR as dumped.
        EXPECT_TRUE(result.error.contains(QLatin1String("KVAPRENDE.TPS is missing")))
            << qPrintable(result.error);
        EXPECT_EQ(test::dump(f.dict.kvseguir.access), before);
        EXPECT_EQ(QFile::exists(aprende.path()), c.openedFirst); // never created by the run itself
    }
}

} // namespace
} // namespace kv
