/*
 * Tests the CSV layer: the row parser fed in blocks as small as one byte, UTF-8 decoding that
 * names the line of bad bytes, row formatting, conversion between cell text and typed fields,
 * header mapping, import into data files, and export, including texts guarded for spreadsheets.
 * Most tests are tables of cases run in a loop, with SCOPED_TRACE naming the case that fails.
 * Import and export tests build a Dictionary over a temporary folder, then either read the records
 * back in record order through storedTexts or compare the bytes an export sink collected. Every
 * refused import is checked to have stored no new record.
 */
#include "data/access/dictionary.h"
#include "data/access/key_reader.h"
#include "data/csv/csv.h"
#include "data/csv/csv_export.h"
#include "data/csv/csv_import.h"
#include "data/files/kvaluap.h"
#include "data/files/kvlibreta.h"
#include "data/files/kvmaterias.h"
#include "data/files/kvseguir.h"
#include "tests/support/other_program.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct ParsedRow {
    int line;
    std::vector<QString> cells;
    bool operator==(const ParsedRow&) const = default;
};

// Lets gtest print rows in failure messages, with each cell bracketed so spaces and empty cells
// show.
void PrintTo(const ParsedRow& r, std::ostream* os)
{
    *os << "line " << r.line << ":";
    for (const QString& c : r.cells) {
        *os << " [" << c.toStdString() << "]";
    }
}

// Block sizes that put every row, cell, quote and line end across a block boundary.
constexpr qint64 kBlockSizes[] = {1, 2, 3, csv::RowParser::kDefaultBlockSize};

// The text is encoded to UTF-8 and parsed from a QBuffer, and each raw cell goes through cellText.
// The parser's error is stored only when a pointer is given.
std::vector<ParsedRow> readAll(const QString& text, std::optional<csv::SyntaxError>* error = nullptr,
    qint64 blockSize = csv::RowParser::kDefaultBlockSize)
{
    QByteArray bytes = text.toUtf8();
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    csv::RowParser parser(device, true, blockSize);
    std::vector<ParsedRow> rows;
    while (parser.next()) {
        ParsedRow row {parser.line(), {}};
        for (const std::string& cell : parser.cells()) {
            row.cells.push_back(csv::cellText(cell));
        }
        rows.push_back(row);
    }
    if (error) {
        *error = parser.error();
    }
    return rows;
}

} // namespace

TEST(CsvReader, ReadsRowsAsWritten)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<ParsedRow> rows;
    };
    const Case cases[] = {
        {"no final line end", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"final LF", "a,b\n", {{1, {"a", "b"}}}},
        {"CRLF", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        {"lone CR", "a\rb", {{1, {"a"}}, {2, {"b"}}}},
        {"byte order mark", QStringLiteral("\uFEFFKVA:DNI,x\n1,2"), {{1, {"KVA:DNI", "x"}}, {2, {"1", "2"}}}},
        {"quoted comma and doubled quote", R"("x,y","say ""hi""",)", {{1, {"x,y", R"(say "hi")", ""}}}},
        {"line ends kept inside quotes", "\"l1\r\nl2\nl3\",z\nnext",
            {{1, {"l1\r\nl2\nl3", "z"}}, {4, {"next"}}}},
        {"empty cells", ",,\n", {{1, {"", "", ""}}}},
        {"blank lines skipped", "a\n\r\n\nb\n\n", {{1, {"a"}}, {4, {"b"}}}},
        {"quoted empty cell is a row", "\"\"\nb", {{1, {""}}, {2, {"b"}}}},
        {"spaces kept", " a , b ", {{1, {" a ", " b "}}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        // Every case runs at every block size, so the result must not depend on where blocks split
        // the text.
        for (const qint64 blockSize : kBlockSizes) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            std::optional<csv::SyntaxError> error;
            EXPECT_EQ(readAll(c.text, &error, blockSize), c.rows);
            EXPECT_FALSE(error.has_value());
        }
    }
}

TEST(CsvReader, ReportsSyntaxErrorsWithTheirLine)
{
    struct Case {
        const char* name;
        QString text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"quote never closed", "a\nb,\"open\nstill open", 2, "not closed"},
        {"text after closing quote", "a\n\"x\"y,z", 2, "after a closing quote"},
        {"quote inside a plain cell", "a\n\nab\"c", 3, "quote inside"},
    };
    for (const Case& c : cases) {
        for (const qint64 blockSize : kBlockSizes) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            std::optional<csv::SyntaxError> error;
            readAll(c.text, &error, blockSize);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->line, c.line);
            EXPECT_TRUE(error->reason.contains(QLatin1String(c.reason))) << error->reason.toStdString();
        }
    }
}

TEST(CsvReader, TakesTheSeparatorFromTheHeaderLine)
{
    struct Case {
        QByteArray text;
        char separator;
    };
    // Only the header line decides the separator, and separators inside quotes do not count. A
    // header with one column falls back to ','.
    const Case cases[] = {
        {"A;B\r\n1,5;2\r\n", ';'}, {"A\tB\n\"x;y\",z\n", '\t'},
        {"\"A;x\",B;C\n", ','}, // inside quotes it does not count
        {"A\n1;2,3\n", ','}, // one column: only the header line counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        for (const qint64 blockSize : kBlockSizes) {
            QByteArray bytes = c.text;
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            csv::RowParser parser(device, true, blockSize);
            EXPECT_EQ(parser.detectSeparator(), c.separator);
            ASSERT_TRUE(parser.next()); // the header is still there to read
            EXPECT_EQ(parser.line(), 1);
        }
    }
}

TEST(CsvText, DecodesUtf8AndNamesTheLineOfBadBytes)
{
    // A leading byte-order mark is dropped from the decoded text.
    EXPECT_EQ(csv::decodeUtf8("\xEF\xBB\xBF\xC3\x91u\xC3\xB1o \xE2\x82\xAC"), QStringLiteral("Ñuño €"));
    struct Case {
        const char* what;
        QByteArray bytes;
        int line;
    };
    // Lines are counted across CRLF, LF and lone CR line ends. A correctly encoded replacement
    // character earlier in the text is accepted, so only the truly bad bytes set the line.
    const Case cases[] = {
        {"Windows-1252, mixed line ends", "a,b\r\nok\nN\xF1o\n", 3},
        {"lone CR line ends", "a,b\rok\rok\rN\xF1o\r", 4},
        {"a valid replacement character earlier", "a,\xEF\xBF\xBD\nok\nN\xF1o\n", 3},
        {"a sequence cut at the end", "a\nb\n\xE2\x82", 3},
        {"an encoded surrogate", "a\r\n\xED\xA0\x80\r\n", 2},
        {"an overlong form", "\xC0\xAF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int badLine = 0;
        EXPECT_FALSE(csv::decodeUtf8(c.bytes, &badLine).has_value());
        EXPECT_EQ(badLine, c.line);
    }
}

TEST(CsvText, WritesRowsThatReadBackUnchanged)
{
    // Cells holding a comma or a quote are quoted, with quotes doubled, and rows end in CRLF. A
    // row whose only cell is empty is written as "", so it reads back as a row and not as a
    // skipped blank line.
    EXPECT_EQ(csv::formatRow({"a,b", "q\"", "", "x"}), QByteArray("\"a,b\",\"q\"\"\",,x\r\n"));
    EXPECT_EQ(csv::formatRow({""}), QByteArray("\"\"\r\n"));

    const std::vector<std::vector<QString>> rows {
        // First in the file, where a reader skips a byte-order mark.
        {QString(QChar(0xFEFF)) + QStringLiteral("starts like a byte-order mark"), "x"},
        {QStringLiteral("Núñez, José €"), "line\r\nbreak\nand \"quotes\"", " padded "},
        {""},
        {"", "", ""},
    };
    QByteArray bytes;
    for (const auto& r : rows) {
        bytes += csv::formatRow(r);
    }
    // Dereferenced without a check: the bytes formatRow writes are expected to decode.
    const auto back = readAll(*csv::decodeUtf8(bytes));
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].cells, rows[i]);
    }
}

TEST(CsvCells, ConvertsValuesBothWays)
{
    struct Case {
        const FileDef& def;
        const char* field;
        QString in;
        QString out; // as exported
    };
    // Decimals come out with two places; an empty decimal gives 0.00, an empty integer 0, an empty
    // date stays empty. DD/MM/YYYY and surrounding spaces are accepted. Dots that group thousands
    // exactly are taken in whole numbers. Trailing spaces are cut from texts, leading ones kept,
    // so 50 x followed by spaces fits where 51 x is too long.
    const Case cases[] = {
        {kvlibretaFile(), "KVL:ETAPA1", "12.5", "12.50"},
        {kvlibretaFile(), "KVL:ETAPA1", "-0.25", "-0.25"},
        {kvlibretaFile(), "KVL:ETAPA1", "", "0.00"},
        {kvlibretaFile(), "KVL:ETAPA1", "99999.99", "99999.99"},
        {kvlibretaFile(), "KVL:FECHA1", "2024-02-29", "2024-02-29"},
        {kvlibretaFile(), "KVL:FECHA1", "", ""},
        {kvlibretaFile(), "KVL:FECHA1", "29/02/2024", "2024-02-29"},
        {kvlibretaFile(), "KVL:FECHA1", " 5/3/2024 ", "2024-03-05"},
        {kvaluapFile(), "KVA:DNI", " -2147483648 ", "-2147483648"},
        // Thousands grouped with dots, as a spreadsheet set to Spanish writes a D.N.I.
        {kvaluapFile(), "KVA:DNI", "50.123.456", "50123456"},
        {kvaluapFile(), "KVA:DNI", "7.000.001", "7000001"},
        {kvaluapFile(), "KVA:DNI", "-2.147.483.648", "-2147483648"},
        {kvseguirFile(), "KVG:NRO_ORDEN", "32.767", "32767"},
        {kvaluapFile(), "KVA:DNI", "", "0"},
        {kvseguirFile(), "KVG:NRO_ORDEN", "32767", "32767"},
        {kvaluapFile(), "KVA:APELLIDO_NOMBRE", QStringLiteral("  Ñandú €   "), QStringLiteral("  Ñandú €")},
        {kvaluapFile(), "KVA:APELLIDO_NOMBRE", QString(50, QLatin1Char('x')) + "   ",
            QString(50, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.in.toStdString());
        Record record(c.def);
        const int field = c.def.fieldIndex(c.field);
        // setFieldFromText returns nullopt on success; fieldText gives the text as exported.
        EXPECT_EQ(csv::setFieldFromText(record, field, c.in), std::nullopt);
        EXPECT_EQ(csv::fieldText(record, field), c.out);
    }
}

TEST(CsvCells, RefusedValuesNameTheirField)
{
    struct Case {
        const FileDef& def;
        QString header;
        QString cell;
        const char* reason;
    };
    // The shown limits: NRO_ORDEN takes 32767 but not 32768 or -32769. ETAPA1 takes 99999.99 but
    // not 100000. NRO_REGISTRO stops at 2147483646, one below the largest int, so a next number
    // still fits.
    const Case cases[] = {
        {kvaluapFile(), "KVA:APELLIDO_NOMBRE", QString(51, QLatin1Char('x')), "too long"},
        {kvaluapFile(), "kva:apellido_nombre", QStringLiteral("Ωmega"), "U+03A9"},
        {kvaluapFile(), "KVA:E_MAIL", QStringLiteral("a\U0001F600"), "U+1F600"},
        {kvaluapFile(), "KVA:DNI", "12x", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", "1.0", "not a whole number"},
        // Dots that do not group thousands exactly.
        {kvaluapFile(), "KVA:DNI", "5.0123", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", "50.12.456", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", "5012.456", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", ".123", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", "123.", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", "1..234", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", "2.147.483.648", "out of range"},
        {kvseguirFile(), "KVG:NRO_ORDEN", "32.768", "out of range"},
        {kvaluapFile(), "KVA:DNI", "-", "not a whole number"},
        {kvaluapFile(), "KVA:DNI", "2147483648", "out of range"},
        {kvaluapFile(), "KVA:DNI", "99999999999999999999", "out of range"},
        {kvseguirFile(), "KVG:NRO_ORDEN", "32768", "out of range"},
        {kvseguirFile(), "KVG:NRO_ORDEN", "-32769", "out of range"},
        {kvlibretaFile(), "KVL:ETAPA1", "1.234", "more than two decimals"},
        {kvlibretaFile(), "KVL:ETAPA1", "100000", "too many digits"},
        {kvlibretaFile(), "KVL:PRONOSTICO1", "-1000.00", "too many digits"},
        {kvlibretaFile(), "KVL:ETAPA1", "1,5", "not a decimal"},
        {kvlibretaFile(), "KVL:ETAPA1", "x", "not a decimal"},
        {kvmateriasFile(), "KVM:KVP_FECHANAC", "2023-02-29", "not a date"},
        {kvmateriasFile(), "KVM:KVP_FECHANAC", "29/02/2023", "not a date"},
        {kvmateriasFile(), "KVM:KVP_FECHANAC", "05/03/24", "not a date"},
        {kvmateriasFile(), "KVM:KVP_FECHANAC", "2024-2-9", "not a date"},
        {kvseguirFile(), "KVG:OBSPPI", QString(1001, QLatin1Char('m')), "too long"},
        {kvseguirFile(), "KVG:OBSPPI", QStringLiteral("→"), "not in Windows-1252"},
        // Other programs would see these texts cut at the NUL.
        {kvaluapFile(), "KVA:APELLIDO_NOMBRE", QStringLiteral("Ana") + QChar(u'\0') + QStringLiteral("Paz"),
            "NUL character"},
        {kvseguirFile(), "KVG:OBSPPI", QString(QChar(u'\0')), "NUL character"},
        // The numbered key: the highest number must leave room for the next one.
        {kvseguirFile(), "KVG:NRO_REGISTRO", "2147483647", "out of range (0 to 2147483646)"},
        {kvseguirFile(), "KVG:NRO_REGISTRO", "-1", "out of range (0 to 2147483646)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString() + " <- " + c.cell.left(20).toStdString());
        csv::FieldError error;
        // A one-column header, so the single cell fills exactly the field under test. The header
        // must map even where the cell is then refused.
        const auto columns = csv::ColumnMap::fromHeader(c.def, {c.header}, &error);
        ASSERT_TRUE(columns.has_value());
        Record record(c.def);
        const auto refused = columns->fill({c.cell}, record);
        ASSERT_TRUE(refused.has_value());
        // The field is named by its header uppercased, so the lowercase header is accepted and
        // reported as KVA:APELLIDO_NOMBRE.
        EXPECT_EQ(refused->field, c.header.toUpper());
        EXPECT_TRUE(refused->reason.contains(QLatin1String(c.reason))) << refused->reason.toStdString();
    }
}

TEST(CsvCells, HeaderRefusesUnknownAndRepeatedColumns)
{
    csv::FieldError error;
    // The header is refused when it names a field the file lacks, repeats a field in another
    // letter case, or names another file's field. describe puts the line and the refused field in
    // front of the reason.
    EXPECT_FALSE(csv::ColumnMap::fromHeader(kvaluapFile(), {"KVA:DNI", "KVA:EDAD"}, &error));
    EXPECT_EQ(csv::describe(1, error), "line 1, field KVA:EDAD: KVALUAP has no such field");
    EXPECT_FALSE(csv::ColumnMap::fromHeader(kvaluapFile(), {"KVA:DNI", "KVA:LEGAJO", "kva:dni"}, &error));
    EXPECT_EQ(error.field, "kva:dni");
    EXPECT_FALSE(csv::ColumnMap::fromHeader(kvaluapFile(), {"KVG:OBSPPI"}, &error)); // another file's memo

    // Header cells are trimmed, so " KVG:ALUMNO " maps to ALUMNO.
    const auto columns = csv::ColumnMap::fromHeader(kvseguirFile(), {"KVG:OBSPPI", " KVG:ALUMNO "}, &error);
    ASSERT_TRUE(columns.has_value());
    Record record(kvseguirFile());
    record.setInteger(KVG::NRO_REGISTRO, 9); // a fill starts from an empty record
    // The fill clears the record first: the 9 set above becomes 0. A memo keeps its CRLF.
    ASSERT_EQ(columns->fill({"memo\r\ntext", "Ana"}, record), std::nullopt);
    EXPECT_EQ(record.integer(KVG::NRO_REGISTRO), 0);
    EXPECT_EQ(record.memo(KVG::OBSPPI), "memo\r\ntext");
    EXPECT_EQ(record.text(KVG::ALUMNO), "Ana");
}

namespace {

// Records of a data file in record order, as the listed fields' CSV texts.
std::vector<std::vector<QString>> storedTexts(DataFile& file, const std::vector<const char*>& fields)
{
    std::vector<std::vector<QString>> rows;
    Record record(file.access.def());
    // Record order must be set before iterating. The loop ends at the first status that is not Ok.
    file.access.setRecordOrder();
    while (file.access.nextInRecordOrder(record) == Status::Ok) {
        std::vector<QString> row;
        for (const char* label : fields) {
            row.push_back(csv::fieldText(record, file.access.def().fieldIndex(label)));
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(CsvImport, ReadsWhatSpreadsheetsWrite)
{
    using csv::Encoding;
    struct Case {
        const char* name;
        bool grades; // KVLIBRETA, else KVALUAP
        Encoding encoding;
        QByteArray csv;
        std::vector<std::vector<QString>> stored; // of the checked fields, when imported
        const char* error; // when refused
    };
    const std::vector<const char*> studentFields {"KVA:LEGAJO", "KVA:APELLIDO_NOMBRE"};
    const std::vector<const char*> gradeFields {"KVL:NRO_LEGAJO", "KVL:ETAPA1", "KVL:FECHA1"};
    const Case cases[] = {
        {"semicolons, byte-order mark, CRLF", false, Encoding::Utf8,
            "\xEF\xBB\xBFKVA:LEGAJO;KVA:APELLIDO_NOMBRE\r\n1;\"P\xC3\xA9rez; Ana\"\r\n2;Luis, Jr\r\n",
            {{"1", QStringLiteral("Pérez; Ana")}, {"2", "Luis, Jr"}}, nullptr},
        {"tabs", false, Encoding::Utf8,
            "KVA:LEGAJO\tKVA:APELLIDO_NOMBRE\n1\tAna; Mar\xC3\xAD"
            "a\n",
            {{"1", QStringLiteral("Ana; María")}}, nullptr},
        {"Windows-1252 when asked", false, Encoding::Windows1252,
            "\xEF\xBB\xBFKVA:LEGAJO;KVA:APELLIDO_NOMBRE\r\n1;Pe\xF1"
            "a \x80\r\n",
            {{"1", QStringLiteral("Peña €")}}, nullptr},
        {"Windows-1252 read as UTF-8", false, Encoding::Utf8,
            "KVA:LEGAJO;KVA:APELLIDO_NOMBRE\r\n1;Ana\r\n2;\"Pe\r\n\xF1"
            "a\"\r\n",
            {}, "line 4: the text is not UTF-8"},
        {"decimal comma and day/month/year with ';'", true, Encoding::Utf8,
            "KVL:NRO_LEGAJO;KVL:ETAPA1;KVL:FECHA1\r\n1;7,5;05/03/2024\r\n2;-0,25;2024-03-06\r\n3;8.75;\r\n",
            {{"1", "7.50", "2024-03-05"}, {"2", "-0.25", "2024-03-06"}, {"3", "8.75", ""}}, nullptr},
        // A spreadsheet set to Spanish that separates with ',' quotes its decimals.
        {"decimal comma in quoted cells with ','", true, Encoding::Utf8,
            "KVL:NRO_LEGAJO,KVL:ETAPA1,KVL:FECHA1\n1,\"7,5\",05/03/2024\n2,\"-0,25\",\n\"3\",\"8.75\",\n",
            {{"1", "7.50", "2024-03-05"}, {"2", "-0.25", ""}, {"3", "8.75", ""}}, nullptr},
        {"a quoted decimal with a comma and a point", true, Encoding::Utf8,
            "KVL:NRO_LEGAJO,KVL:ETAPA1\n1,\"1.234,5\"\n", {},
            "line 2, field KVL:ETAPA1: \"1.234,5\" is not a decimal number"},
        {"an unquoted comma still separates", true, Encoding::Utf8, "KVL:NRO_LEGAJO,KVL:ETAPA1\n1,7,5\n", {},
            "line 2: the row has 3 cells where the header has 2"},
        {"a D.N.I. with thousands dots", false, Encoding::Utf8,
            "KVA:LEGAJO;KVA:DNI;KVA:APELLIDO_NOMBRE\r\n1;50.123.456;Ana\r\n2;5.0123;Luis\r\n", {},
            "line 3, field KVA:DNI: \"5.0123\" is not a whole number"},
        {"three decimals with a comma", true, Encoding::Utf8, "KVL:NRO_LEGAJO;KVL:ETAPA1\n1;7,125\n", {},
            "line 2, field KVL:ETAPA1: \"7,125\" has more than two decimals"},
        {"no such day", true, Encoding::Utf8, "KVL:NRO_LEGAJO;KVL:FECHA1\n1;31/02/2024\n", {},
            "line 2, field KVL:FECHA1: \"31/02/2024\" is not a date as YYYY-MM-DD or DD/MM/YYYY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        test::RecordedErrors errors;
        Dictionary dictionary(errors.errors, dir.path());
        DataFile& file = c.grades ? dictionary.kvlibreta : dictionary.kvaluap;
        const auto result = csv::importCsv(file.access, c.csv, {c.encoding, 5});
        const auto& fields = c.grades ? gradeFields : studentFields;
        if (c.error) {
            EXPECT_EQ(result.error.value_or("imported"), c.error);
            // A refused file leaves the file with no record at all, not even the rows before the
            // refusal.
            EXPECT_EQ(storedTexts(file, fields).size(), 0u);
        } else {
            EXPECT_EQ(result.error, std::nullopt);
            EXPECT_EQ(storedTexts(file, fields), c.stored);
        }
    }
}

// A folder whose students' file holds one record, with the D.N.I. 100.
struct OneStoredStudent {
    // The constructor body runs after all members. dir and errors are declared before dictionary,
    // and students after it, so each is ready when the next one uses it.
    OneStoredStudent()
    {
        EXPECT_EQ(csv::importCsv(students.access, QByteArray("KVA:LEGAJO,KVA:DNI\n1,100\n")).imported, 1);
    }
    test::TempFolder dir;
    test::RecordedErrors errors;
    Dictionary dictionary {errors.errors, dir.path()};
    DataFile& students = dictionary.kvaluap;
};

TEST(CsvImport, ARefusalOnTheLastLineKeepsNothingOfAFileLargerThanABlock)
{
    OneStoredStudent folder;
    DataFile& students = folder.students;

    QByteArray csv = "KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:DNI\n";
    for (int i = 2; i <= 3000; ++i) {
        csv += QByteArray::number(i) + ",\"Alumno, n\xC3\xBAmero " + QByteArray::number(i) + "\","
            + QByteArray::number(1000 + i) + "\n";
    }
    csv += "3001,\"Repite el DNI\",100\n";
    const auto refused = csv::importCsv(students.access, csv, {csv::Encoding::Utf8, 64});
    // The first 28 characters: the line, the field and the start of the duplicate reason.
    EXPECT_EQ(refused.error.value_or("imported").left(28), "line 3001, field KVA:DNI: Du");
    EXPECT_EQ(
        storedTexts(students, {"KVA:LEGAJO", "KVA:DNI"}), (std::vector<std::vector<QString>> {{"1", "100"}}));

    // chop(4) removes "100\n" from the last line, so the same rows with D.N.I. 999 import in full:
    // 3000 new records plus the stored one makes 3001.
    csv.chop(4);
    csv += "999\n";
    EXPECT_EQ(csv::importCsv(students.access, csv, {csv::Encoding::Utf8, 64}).imported, 3000);
    EXPECT_EQ(students.access.recordCount(), 3001);
}

// Rows are read ahead of those being written, thousands at a time: the
// refusal told is still the first in the file, a cell that cannot be taken
// or a duplicate, within the rows read together or thousands of lines apart.
TEST(CsvImport, TheFirstRefusalInTheFileIsTheOneTold)
{
    struct Case {
        const char* name;
        int duplicateAt; // a line that repeats the stored D.N.I., 0: none
        int badCellAt; // a line whose D.N.I. is not a number, 0: none
        int notUtf8At; // a line with a byte that is not UTF-8, 0: none
        const char* told;
    };
    const Case cases[] = {
        {"duplicate, then a bad cell rows later", 10, 4500, 0, "line 10, field KVA:DNI: Duplicate"},
        {"bad cell, then a duplicate rows later", 4500, 10, 0, "line 10, field KVA:DNI: \"1x\""},
        {"duplicate, then a bad cell close by", 2005, 2010, 0, "line 2005, field KVA:DNI: Duplicate"},
        {"bad cell, then a duplicate close by", 2010, 2005, 0, "line 2005, field KVA:DNI: \"1x\""},
        {"duplicate and a bad cell read apart", 1990, 2010, 0, "line 1990, field KVA:DNI: Duplicate"},
        {"duplicate, then a line not UTF-8", 3999, 0, 4001, "line 3999, field KVA:DNI: Duplicate"},
        {"a line not UTF-8, then a duplicate", 4001, 0, 3999, "line 3999: the text is not UTF-8"},
        {"a duplicate on the last line", 5001, 0, 0, "line 5001, field KVA:DNI: Duplicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneStoredStudent folder;
        DataFile& students = folder.students;

        QByteArray csv = "KVA:LEGAJO,KVA:APELLIDO_NOMBRE,KVA:DNI\n";
        for (int line = 2; line <= 5001; ++line) {
            const QByteArray dni = line == c.duplicateAt ? "100"
                : line == c.badCellAt                    ? "1x"
                                                         : QByteArray::number(1000 + line);
            const QByteArray name = line == c.notUtf8At ? "Pe\xF1"
                                                          "a"
                                                        : "Alumno";
            csv += QByteArray::number(line) + "," + name + "," + dni + "\n";
        }
        const auto refused = csv::importCsv(students.access, csv, {csv::Encoding::Utf8});
        EXPECT_TRUE(refused.error.value_or("imported").startsWith(QLatin1String(c.told)))
            << refused.error.value_or("imported").toStdString();
        EXPECT_EQ(students.access.recordCount(), 1);
    }
}

namespace {

// A key of nullopt exports in record order; otherwise the export follows that key.
QByteArray exported(FileManager& file, std::optional<int> key)
{
    QByteArray out;
    const auto result = csv::exportCsv(file, key, [&](const QByteArray& bytes) {
        out += bytes;
        return true;
    });
    EXPECT_EQ(result.error, std::nullopt);
    return out;
}

// The same file written record by record, as each record reads.
QByteArray exportedByRecords(FileManager& file, std::optional<int> key)
{
    QByteArray out;
    const csv::ByteSink sink = [&](const QByteArray& bytes) {
        out += bytes;
        return true;
    };
    // An empty format here, the same default the exported() call above relies on.
    csv::RowWriter writer(sink, {});
    writer.writeHeader(file.def());
    const auto write = [&](const auto&, const Record& record) { return writer.writeRecord(record); };
    if (key) {
        KeyReader(file, *key).forEach(write);
    } else {
        RecordOrderReader(file).forEach(write);
    }
    // flush so nothing the writer still holds is left out of the bytes compared.
    writer.flush();
    return out;
}

} // namespace

// Values another program stored as this one never writes them (texts too
// long for their field, characters outside Windows-1252, broken UTF-8, a
// number too large for its field) come out as the records read show them.
TEST(CsvExport, ForeignValuesComeOutAsTheirRecordsRead)
{
    test::TempFolder dir;
    test::RecordedErrors errors;
    Dictionary dictionary(errors.errors, dir.path());
    FileManager& seguir = dictionary.kvseguir.access;
    for (int i = 1; i <= 4; ++i) {
        test::addRecord(seguir, {{"KVG:NRO_REGISTRO", i}, {"KVG:ALUMNO", "Ana"}});
    }
    const QString path = seguir.path();
    // The file is closed before the SQL edits its records from outside, as another program would.
    seguir.close();
    const char* sql = "UPDATE KVSEGUIR SET ALUMNO = 'Núñez ' || printf('%.60c', 'x') WHERE NRO_REGISTRO = 1;"
                      "UPDATE KVSEGUIR SET ALUMNO = 'Ωmega, €uro', LOGRADO = 'sí   ',"
                      " OBSPPI = printf('%.1005c', 'm') WHERE NRO_REGISTRO = 2;"
                      "UPDATE KVSEGUIR SET ALUMNO = CAST(X'41C3' AS TEXT), NRO_ORDEN = 70000,"
                      " APRENDIZAJE_TRABAJO = 'memo   ' WHERE NRO_REGISTRO = 3;";
    test::execSql(path, sql);

    for (const std::optional<int> key : {std::optional<int>(), std::optional<int>(KVG::CLAVE_PRIMARIA)}) {
        SCOPED_TRACE(key ? "in key order" : "in record order");
        const QByteArray csv = exported(seguir, key);
        // The whole-file export must match a writer fed record by record, in both orders.
        EXPECT_EQ(csv, exportedByRecords(seguir, key));
        const QString text = QString::fromUtf8(csv);
        // The stored "Núñez " plus 60 x comes out as 60 characters, with 54 x. The Ω becomes ?,
        // trailing spaces leave "sí", and the 1005-character memo comes out at 1000. NRO_ORDEN
        // 70000 comes out as 4464, which is 70000 − 65536. The record whose name is broken UTF-8
        // comes out as A?. The memo-like text in the last column keeps its spaces.
        EXPECT_TRUE(text.contains(QStringLiteral(",Núñez ") + QString(54, QLatin1Char('x')) + ","));
        EXPECT_TRUE(text.contains(QStringLiteral(",\"?mega, €uro\",")));
        EXPECT_TRUE(text.contains(QStringLiteral(",sí,")));
        EXPECT_TRUE(text.contains(QString(1000, QLatin1Char('m')) + ","));
        EXPECT_FALSE(text.contains(QString(1001, QLatin1Char('m'))));
        EXPECT_TRUE(text.contains(QStringLiteral(",4464,A?,")));
        EXPECT_TRUE(text.contains(QStringLiteral(",memo   \r\n")));
    }
}

// A text a spreadsheet would run as a formula is written with a leading
// apostrophe, and so is one that begins with an apostrophe; an import of such
// a file takes exactly one apostrophe off, so the texts come back as they were.
TEST(CsvSpreadsheet, TextsThatWouldRunAsFormulasGoOutGuardedAndComeBackExact)
{
    struct Case {
        QString text; // as stored in a text field and in a memo
        QByteArray cell; // as written for a spreadsheet
    };
    // A leading =, +, -, @, tab or CR gets an apostrophe, and a leading apostrophe gets a second
    // one. A cell holding CR or ';' is also quoted. A leading space or an = later in the text is
    // left alone.
    const Case cases[] = {
        {"=SUMA(A1:A3)", "'=SUMA(A1:A3)"},
        {"+54 11 4444-5555", "'+54 11 4444-5555"},
        {"-5 puntos", "'-5 puntos"},
        {"@docente", "'@docente"},
        {QStringLiteral("\tsangría"),
            "'\tsangr\xC3\xAD"
            "a"},
        {"\rvuelta", "\"'\rvuelta\""},
        {"=A1;B1", "\"'=A1;B1\""},
        {"'citado", "''citado"},
        {"''", "'''"},
        {"'", "''"},
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"Ana", "Ana"},
    };
    test::TempFolder dir;
    test::RecordedErrors errors;
    Dictionary dictionary(errors.errors, dir.path());
    // The inner lambda holds a reference to out, so the buffer must outlive every sink made from
    // it.
    const auto into = [](QByteArray& out) {
        return [&out](const QByteArray& bytes) {
            out += bytes;
            return true;
        };
    };
    int guarded = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text.toStdString());
        // The cell, through both ways a text reaches the writer.
        Record record(kvseguirFile());
        ASSERT_EQ(csv::setMemoFromText(record, KVG::OBSPPI, c.text), std::nullopt);
        QByteArray row;
        const csv::ByteSink sink = into(row);
        csv::RowWriter writer(sink, csv::OutputFormat::spreadsheet());
        // The same text reaches the writer twice: as stored bytes and as a memo read from the
        // record. Both must come out the same.
        writer.addStoredText(c.text.toUtf8().toStdString(), false);
        writer.addMemo(record, KVG::OBSPPI, false);
        writer.endRow();
        writer.flush();
        EXPECT_EQ(row, c.cell + ";" + c.cell + "\r\n");
        // Guarded cases count 2, one for the ALUMNO text and one for the OBSPPI memo of the record
        // added next. 10 of the 13 cases are guarded, so an exact import must take off 20
        // apostrophes.
        guarded += c.cell.startsWith('\'') || c.cell.startsWith("\"'") ? 2 : 0;
        test::addRecord(dictionary.kvseguir.access,
            {{"KVG:NRO_REGISTRO", static_cast<int>(i + 1)}, {"KVG:ALUMNO", c.text}, {"KVG:OBSPPI", c.text}});
    }
    // A plain export writes the texts as they are.
    QByteArray plain;
    csv::exportCsv(dictionary.kvseguir.access, std::nullopt, into(plain));
    // A plain export writes texts unguarded.
    EXPECT_TRUE(plain.contains(",=SUMA(A1:A3),")) << plain.toStdString();
    EXPECT_FALSE(plain.contains("'=SUMA"));

    QByteArray sheet;
    ASSERT_EQ(csv::exportCsv(
                  dictionary.kvseguir.access, std::nullopt, into(sheet), csv::OutputFormat::spreadsheet())
                  .error,
        std::nullopt);
    // How the import knows the file was written for a spreadsheet: what the
    // export writes (a byte-order mark and ';'), or the caller says so.
    const QByteArray withoutMark = sheet.mid(3);
    struct Reading {
        const char* name;
        QByteArray bytes;
        bool spreadsheet; // asked for
        bool exact; // the texts come back as they were, else with their apostrophes
    };
    // With the mark the import recognises the spreadsheet format by itself. Without it, only
    // asking for spreadsheet brings the texts back exact; otherwise every apostrophe stays and
    // none are counted as taken.
    const Reading readings[] = {
        {"as exported", sheet, false, true},
        {"saved again without the byte-order mark, asked for", withoutMark, true, true},
        {"saved again without the byte-order mark", withoutMark, false, false},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.name);
        test::TempFolder again;
        Dictionary back(errors.errors, again.path());
        csv::ImportOptions options;
        options.spreadsheet = r.spreadsheet;
        const auto result = csv::importCsv(back.kvseguir.access, r.bytes, options);
        ASSERT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.apostrophesTaken, r.exact ? guarded : 0);
        Record row(back.kvseguir.access.def());
        back.kvseguir.access.setRecordOrder();
        for (const Case& c : cases) {
            ASSERT_EQ(back.kvseguir.access.nextInRecordOrder(row), Status::Ok);
            // When not exact, the expected text is the written cell without its enclosing quotes:
            // "'\rvuelta" keeps its apostrophe, and "''citado" keeps both.
            const QString expected = r.exact ? c.text : QString::fromUtf8(c.cell).remove(QLatin1Char('"'));
            EXPECT_EQ(row.text(KVG::ALUMNO), expected);
            EXPECT_EQ(row.memo(KVG::OBSPPI), expected);
        }
    }
}
