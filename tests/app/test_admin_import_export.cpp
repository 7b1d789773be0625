/*
 * Drives kvadmin import and export on temporary folders of data files and checks the exact bytes
 * that come out. Helpers write a CSV, run the command, and split an export into its rows without
 * the header or line ends. The tests cover a byte-exact round trip, the semicolon spreadsheet
 * form, export in a key's order over many records, imports refused whole with the line and field
 * named, numbering of tracking rows, and usage errors. Each case starts from a fresh folder, so no
 * case sees another's data.
 */
#include "app/admin/admin_commands.h"
#include "data/access/dictionary.h"
#include "data/files/kvaluap.h"
#include "tests/support/admin_runner.h"
#include "tests/support/key_rows_from_records.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace kv;

namespace {

using Outcome = test::AdminOutcome;

Outcome kvadmin(const test::TempFolder& dir, const QStringList& args)
{
    return test::runAdmin(dir.path(), args);
}

QString writeCsv(const test::TempFolder& dir, const QByteArray& bytes, const QString& name = "in.csv")
{
    // The QFile closes when the function returns, before kvadmin reads the path, so the bytes are
    // on disk by then.
    QFile f(dir.file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

Outcome importCsv(const test::TempFolder& dir, const char* label, const QByteArray& csv)
{
    return kvadmin(dir, {"import", label, writeCsv(dir, csv)});
}

// Exported rows after the header, as lines.
QList<QByteArray> exportedRows(const test::TempFolder& dir, QStringList args)
{
    // Splits on LF. "H\r\nA\r\nB\r\n" gives "H\r", "A\r", "B\r" and an empty piece. The header and
    // the empty piece are dropped and each CR is chopped, which leaves A and B.
    args.prepend("export");
    const Outcome o = kvadmin(dir, args);
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    QList<QByteArray> lines = o.out.split('\n');
    lines.removeFirst();
    lines.removeLast(); // after the final line end
    for (QByteArray& l : lines) {
        l.chop(1); // CR
    }
    return lines;
}

// The exact header export writes for KVALUAP, ending in CRLF. Cases compare the export's output
// with it byte for byte.
const QByteArray kStudentsHeader
    = "KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:DNI,KVA:SEXO,KVA:E_MAIL,KVA:COD_CURSO\r\n";

} // namespace

TEST(AdminImportExport, RoundTripKeepsEveryCharacter)
{
    struct Case {
        const char* label;
        QByteArray csv; // as the export writes it
        const char* imported;
    };
    // The cases hold a comma inside quotes, doubled quotes, a line break inside a cell, empty
    // cells and negative numbers, and all of them must come back unchanged.
    const Case cases[] = {
        {"KVALUAP",
            kStudentsHeader
                + "12,\"Muñoz, Ñandú Pérez\",30111222,F,ana@escuela.edu,3\r\n"
                  "7,Señor € Ütz,0,,,-1\r\n",
            "Imported 2 records into KVALUAP.\n"},
        {"KVSEGUIR",
            "KVG:NRO_REGISTRO,KVG:NRO_LEGAJO,KVG:COD_MATERIA,KVG:NRO_ORDEN,KVG:ALUMNO,KVG:MATERIAS,"
            "KVG:CONTENIDO_PRIORIZADO,KVG:LOGRADO,KVG:PENDIENTE,KVG:ENPROCESO,KVG:PPI,KVG:VALORACION_FINAL,"
            "KVG:COD_CURSO,KVG:INGRESO,KVG:OPERADOR,KVG:DOCENTE,KVG:COD_DOCENTE,KVG:OBSPPI,"
            "KVG:APRENDIZAJE_TRABAJO\r\n"
            "3,12,40,-2,\"Muñoz, Ñandú\",Matemática,\"Números € y \"\"cuentas\"\"\",X,-,-,-,,3,,,Peña,9,"
            "\"Línea 1\r\nLínea 2, ñ\",\r\n",
            "Imported 1 record into KVSEGUIR.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempFolder dir;
        // Imported with a byte-order mark in front. Both exports must equal the CSV without the
        // mark.
        const Outcome in = importCsv(dir, c.label, "\xEF\xBB\xBF" + c.csv);
        ASSERT_EQ(in.code, 0) << in.err.toStdString();
        EXPECT_EQ(in.out, c.imported);

        // A lower-case label names the same file.
        const Outcome toStdout = kvadmin(dir, {"export", QString(c.label).toLower()});
        EXPECT_EQ(toStdout.code, 0);
        EXPECT_EQ(toStdout.out, c.csv);

        const QString target = dir.file("out.csv");
        const Outcome toFile = kvadmin(dir, {"export", c.label, target});
        EXPECT_EQ(toFile.code, 0);
        EXPECT_TRUE(toFile.out.startsWith("Exported ")) << toFile.out.toStdString();
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), c.csv);
    }

    // Stored as Windows-1252 in the data file, not as UTF-8 bytes.
    test::TempFolder dir;
    ASSERT_EQ(importCsv(dir, "KVALUAP", kStudentsHeader + "1,Ñandú €,0,,,0\r\n").code, 0);
    test::RecordedErrors errors;
    // Reads the first record through the Dictionary directly, to see the bytes as stored.
    Dictionary dictionary(errors.errors, dir.path());
    Record student(dictionary.kvaluap.access.def());
    dictionary.kvaluap.access.setRecordOrder();
    ASSERT_EQ(dictionary.kvaluap.access.nextInRecordOrder(student), Status::Ok);
    // Trimmed, so spaces around the stored text are not compared.
    EXPECT_EQ(student.rawText(KVA::APELLIDO_NOMBRE).trimmed(),
        QByteArray("\xD1"
                   "and\xFA \x80"));
}

TEST(AdminImportExport, SpreadsheetExportImportsBackToTheSameRecords)
{
    struct Case {
        const char* label;
        QByteArray csv;
        QByteArray spreadsheetRow; // the first row after the header
    };
    // The first KVALUAP case has a semicolon and quotes in a name, so that cell stays quoted in
    // the semicolon form.
    const Case cases[] = {
        {"KVALUAP",
            kStudentsHeader + "12,\"Mu\xC3\xB1oz; Ana, \"\"la\"\"\",30111222,F,,3\r\n7,Luis,0,,,-1\r\n",
            "12;\"Mu\xC3\xB1oz; Ana, \"\"la\"\"\";30111222;F;;3"},
        {"KVLIBRETA",
            "KVL:NRO_REGISTRO,KVL:NRO_LEGAJO,KVL:ETAPA1,KVL:FECHA1\n1,5,7.5,2024-03-05\n2,6,-0.25,\n",
            "1;5;"},
        // Texts a spreadsheet would run as formulas go out with an apostrophe.
        {"KVALUAP", kStudentsHeader + "3,=SUMA(A1),0,-,@x,0\r\n4,'Ana,0,,,0\r\n", "3;'=SUMA(A1);0;'-;'@x;0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempFolder dir;
        ASSERT_EQ(importCsv(dir, c.label, c.csv).code, 0);
        const QString sheet = dir.file("sheet.csv");
        ASSERT_EQ(kvadmin(dir, {"export", c.label, "--excel", sheet}).code, 0);
        QFile written(sheet);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // The spreadsheet file starts with the byte-order mark, then the label's three-letter
        // column prefix and a colon, such as KVA: or KVL:.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" + QByteArray(c.label).left(3) + ":"))
            << bytes.left(20).toStdString();
        const QList<QByteArray> lines = bytes.split('\n');
        // The header separates columns with ';' and holds no ','.
        EXPECT_TRUE(lines[0].contains(';') && !lines[0].contains(','));
        EXPECT_TRUE(lines[1].startsWith(c.spreadsheetRow)) << lines[1].toStdString();
        // Every line end is CRLF: there are as many CRLF pairs as LF bytes.
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));

        test::TempFolder again;
        const Outcome in = kvadmin(again, {"import", c.label, sheet});
        ASSERT_EQ(in.code, 0) << in.err.toStdString();
        // Imported into another folder, the spreadsheet file gives the same records as the
        // original.
        EXPECT_EQ(kvadmin(again, {"export", c.label}).out, kvadmin(dir, {"export", c.label}).out);
        // The apostrophes taken off are told.
        EXPECT_EQ(in.outText().contains("apostrophe"), bytes.contains(";'")) << in.outText().toStdString();

        // Saved again by a spreadsheet without the byte-order mark: --excel says what the file is.
        test::TempFolder resaved;
        // Without the mark the importer cannot tell the format, so --excel is given. mid(3) drops
        // the mark's three bytes.
        const Outcome asked = kvadmin(
            resaved, {"import", c.label, "--excel", writeCsv(resaved, bytes.mid(3), "resaved.csv")});
        ASSERT_EQ(asked.code, 0) << asked.err.toStdString();
        EXPECT_EQ(kvadmin(resaved, {"export", c.label}).out, kvadmin(dir, {"export", c.label}).out);
    }
    // Decimals with a comma, no point anywhere in the numbers.
    test::TempFolder dir;
    ASSERT_EQ(importCsv(dir, "KVLIBRETA", cases[1].csv).code, 0);
    const QByteArray sheet = kvadmin(dir, {"export", "KVLIBRETA", "--excel"}).out;
    // 7.5 goes out as 7,50 and -0.25 as -0,25: two decimals and a comma.
    EXPECT_TRUE(sheet.contains(";7,50;")) << sheet.left(400).toStdString();
    EXPECT_TRUE(sheet.contains(";-0,25;"));
    EXPECT_FALSE(sheet.contains(".00"));
}

TEST(AdminImportExport, ExportFollowsTheKeyAndLeavesOutWhatItLeavesOut)
{
    test::TempFolder dir;
    // Columns come in another order than the export's, and the missing columns come out as 0 or
    // empty.
    ASSERT_EQ(importCsv(dir, "KVALUAP",
                  "KVA:APELLIDO_NOMBRE,KVA:LEGAJO\n"
                  "gamma,1\n"
                  ",2\n"
                  "Alfa,3\n"
                  "beta,4\n")
                  .code,
        0);
    // The key name is accepted in lower case. Names sort without regard to case (Alfa, beta,
    // gamma), and the row with no name is left out of this key's export.
    EXPECT_EQ(exportedRows(dir, {"KVALUAP", "--key", "kva:clave_alfa"}),
        (QList<QByteArray> {"3,Alfa,0,,,0", "4,beta,0,,,0", "1,gamma,0,,,0"}));
    EXPECT_EQ(exportedRows(dir, {"KVALUAP"}).size(), 4); // record order keeps them all
}

TEST(AdminImportExport, ExportByKeyContinuesAcrossPages)
{
    // 1234 students in descending legajo order, each with a DNI of 1000 plus the legajo and a
    // course of legajo mod 7 plus 1. DNI order is therefore the reverse of the file's order.
    QByteArray csv = "KVA:LEGAJO,KVA:DNI,KVA:COD_CURSO\n";
    const int count = 1234;
    for (int i = count; i >= 1; --i) {
        csv += QByteArray::number(i) + "," + QByteArray::number(1000 + i) + ","
            + QByteArray::number(i % 7 + 1) + "\n";
    }
    // The key rows of an import too large for memory are made from the
    // records in one pass per key, sorted in memory or by SQLite: the same
    // file comes out.
    using SortedBy = test::KeyRowsFromRecords::SortedBy;
    // The optional is emplaced before the import and lives through the iteration's exports; an
    // empty optional is the in-memory case.
    for (const std::optional<SortedBy> madeFromRecords :
        {std::optional<SortedBy>(), std::optional(SortedBy::Store), std::optional(SortedBy::Sqlite)}) {
        SCOPED_TRACE(!madeFromRecords                 ? "key rows in memory"
                : *madeFromRecords == SortedBy::Store ? "key rows made from the records"
                                                      : "key rows made from the records, sorted by SQLite");
        std::optional<test::KeyRowsFromRecords> fromRecords;
        if (madeFromRecords) {
            fromRecords.emplace(*madeFromRecords);
        }
        test::TempFolder dir;
        ASSERT_EQ(importCsv(dir, "KVALUAP", csv).code, 0);
        const QList<QByteArray> rows = exportedRows(dir, {"KVALUAP", "--key", "KVA:CLAVE_DNI"});
        ASSERT_EQ(rows.size(), count);
        for (int i = 0; i < count; ++i) {
            // Ordered by DNI, row i is legajo i+1, and the empty name gives the two commas.
            ASSERT_TRUE(rows[i].startsWith(QByteArray::number(i + 1) + ",,")) << rows[i].toStdString();
        }
        // Equal values keep the order of their lines.
        const QList<QByteArray> byCourse
            = exportedRows(dir, {"KVALUAP", "--key", "KVA:CLAVE_TIPO_CURSO_DIVISION"});
        ASSERT_EQ(byCourse.size(), count);
        // Course 1 goes to multiples of 7, and the first of them in the file is 1232. Course 7
        // sorts last, and its last legajo in the file is 6.
        EXPECT_TRUE(byCourse.front().startsWith("1232,")) << byCourse.front().toStdString();
        EXPECT_TRUE(byCourse.back().startsWith("6,")) << byCourse.back().toStdString();
    }
}

TEST(AdminImportExport, RefusedImportLeavesTheFileAsItWas)
{
    struct Case {
        const char* name;
        QByteArray csv;
        const char* message;
    };
    const Case cases[] = {
        {"duplicate within the file", "KVA:LEGAJO,KVA:DNI\n10,500\n11,501\n\n12,500\n",
            "line 5, field KVA:DNI: Duplicate Key Error: Adding this record creates a duplicate entry for "
            "the key: "
            "KVA:CLAVE_DNI"},
        {"duplicate of a stored record", "KVA:LEGAJO,KVA:DNI\n10,77\n11,30111222\n",
            "line 3, field KVA:DNI: Duplicate Key Error"},
        {"bad number after good rows", "KVA:LEGAJO,KVA:DNI\n10,500\n1x,501\n", "line 3, field KVA:LEGAJO: "},
        {"text too long", "KVA:DNI,KVA:SEXO\n500,\"" + QByteArray(21, 'F') + "\"\n",
            "line 2, field KVA:SEXO: too long"},
        {"outside Windows-1252", "KVA:APELLIDO_NOMBRE\nAna\n\"Ω\nx\"\n",
            "line 3, field KVA:APELLIDO_NOMBRE: "},
        {"unknown column", "KVA:DNI,KVA:EDAD\n500,9\n", "line 1, field KVA:EDAD: "},
        {"wrong number of cells", "KVA:LEGAJO,KVA:DNI\n10,500\n11\n",
            "line 3: the row has 1 cell where the header has 2"},
        {"quote not closed", "KVA:LEGAJO,KVA:DNI\n10,500\n11,\"5\n", "line 3: a quoted cell is not closed"},
        {"not UTF-8",
            "KVA:APELLIDO_NOMBRE\nAna\nPe\xF1"
            "a\n",
            "line 3: the text is not UTF-8 (a file saved as Windows-1252 is read with --encoding "
            "windows-1252)"},
    };
    // Key rows held in memory, and made from the records in one sorted pass per key.
    for (const bool madeFromRecords : {false, true}) {
        std::optional<test::KeyRowsFromRecords> fromRecords;
        if (madeFromRecords) {
            fromRecords.emplace();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (madeFromRecords ? ", key rows made from the records" : ""));
            test::TempFolder dir;
            // Two stored students, one with DNI 30111222, which the second case repeats.
            ASSERT_EQ(
                importCsv(dir, "KVALUAP", kStudentsHeader + "1,Ana,30111222,F,,3\r\n2,Luis,0,M,,3\r\n").code,
                0);
            const QList<QByteArray> before = exportedRows(dir, {"KVALUAP"});

            const Outcome o = importCsv(dir, "KVALUAP", c.csv);
            // Every refusal exits with 1, prints nothing to standard output, and leaves the stored
            // rows as they were exported before.
            EXPECT_EQ(o.code, 1);
            EXPECT_TRUE(o.err.contains(QLatin1String(c.message))) << o.err.toStdString();
            EXPECT_TRUE(o.out.isEmpty());
            EXPECT_EQ(exportedRows(dir, {"KVALUAP"}), before);
        }
    }
}

TEST(AdminImportExport, RefusedImportIntoANewFileLeavesNoFile)
{
    test::TempFolder dir;
    // The second row repeats DNI 5.
    const Outcome o = importCsv(dir, "KVALUAP", "KVA:DNI\n5\n5\n");
    EXPECT_EQ(o.code, 1);
    // A refused import into a folder without the file leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.file("KVAluAP.TPS")));
}

TEST(AdminImportExport, TrackingRowsWithoutNumberAreNumbered)
{
    test::TempFolder dir;
    // One tracking row is already stored, with number 5.
    ASSERT_EQ(importCsv(dir, "KVSEGUIR", "KVG:NRO_REGISTRO,KVG:NRO_LEGAJO\n5,1\n").code, 0);
    // Rows numbered 0 or left empty get the next number after the highest so far: 6 and 7, then 20
    // kept as given, then 21.
    const Outcome o = importCsv(dir, "KVSEGUIR", "KVG:NRO_LEGAJO,KVG:NRO_REGISTRO\n2,0\n3,\n4,20\n5,0\n");
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, "Imported 4 records into KVSEGUIR.\n");
    QList<QByteArray> numbers;
    for (const QByteArray& row : exportedRows(dir, {"KVSEGUIR", "--key", "KVG:CLAVE_PRIMARIA"})) {
        // Cuts each row before its second comma, so "6,2,..." gives "6,2".
        numbers << row.left(row.indexOf(',', row.indexOf(',') + 1)); // registro,legajo
    }
    EXPECT_EQ(numbers, (QList<QByteArray> {"5,1", "6,2", "7,3", "20,4", "21,5"}));
}

TEST(AdminImportExport, UsageErrors)
{
    test::TempFolder dir;
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    // Exit code 2 for a wrong command line, and 1 for a file that cannot be read.
    const Case cases[] = {
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"import", "KVNADA", "x.csv"}, 2, "unknown file 'KVNADA'"},
        {{"import", "KVALUAP"}, 2, "import needs"},
        {{"import", "KVALUAP", "--encoding", "latin9", "x.csv"}, 2, "--encoding needs utf-8 or windows-1252"},
        {{"export"}, 2, "export needs"},
        {{"export", "KVALUAP", "--key", "KVA:CLAVE_NADA"}, 2, "KVALUAP has no key 'KVA:CLAVE_NADA'"},
        {{"export", "KVALUAP", "--key"}, 2, "--key needs"},
        {{"import", "KVALUAP", dir.file("missing.csv")}, 1, "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = kvadmin(dir, c.args);
        EXPECT_EQ(o.code, c.code);
        EXPECT_TRUE(o.err.contains(QLatin1String(c.message))) << o.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("KVAluAP.TPS"))); // nothing created by refused commands
}
