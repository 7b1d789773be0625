// libFuzzer target: malformed CSV through the reader, the column binding,
// the field codecs and a real import into a data file.
//
// The first byte picks the data file ('0'..'4': KVLIBRETA, KVAPRENDE,
// KVMATERIAS, KVALUAP, KVSEGUIR) and how the import reads the input (in
// blocks of 1 to 4 bytes or all at once, as UTF-8 or as Windows-1252), the
// rest is the CSV text. Besides the
// sanitizers, three properties must hold for every input:
//  - a row written by formatRow reads back as the same cells;
//  - a record filled from a row, written back as CSV cells and read again,
//    is the same record (the field codecs round-trip);
//  - an import either adds every row or none.

#include "data/csv/csv.h"
#include "data/csv/csv_export.h"
#include "data/csv/csv_import.h"
#include "data/files/all_files.h"
#include "data/sqlite/table_schema.h"
#include "data/store/key_encoding.h"
#include "reporting/error_service.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

void require(bool property)
{
    if (!property) {
        std::abort(); // reported by libFuzzer with the input that broke it
    }
}

// One data file per process, emptied after each import that kept rows.
struct Target {
    explicit Target(const kv::FileDef& def, const QString& dir)
        : access(def, errors, dir)
    {
        errors.setPresenter(&quiet);
        errors.setFatalHandler([] {});
    }
    struct Quiet : kv::MessagePresenter {
        // Nobody to ask: nothing is retried, as in kvadmin.
        kv::Answer present(const kv::Message& m) override
        {
            return m.kind == kv::MsgKind::Question ? kv::Answer::No : kv::Answer::Ok;
        }
    } quiet;
    kv::ErrorService errors;
    kv::FileManager access;
};

Target& target(int index)
{
    // In memory where the system offers it: the imports write real files.
    static QTemporaryDir dir(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/kv-fuzz-XXXXXX"));
    static std::unique_ptr<Target> targets[5];
    if (!targets[index]) {
        targets[index] = std::make_unique<Target>(*kv::allFiles()[std::size_t(index)], dir.path());
    }
    return *targets[index];
}

void checkRowsRoundTrip(const kv::FileDef& def, const QString& text)
{
    kv::csv::Reader reader(text);
    kv::csv::Row header;
    if (!reader.next(header)) {
        return;
    }
    // Decoded keeping a leading U+FEFF, which is a character of the cell here.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    kv::csv::Reader again(utf8(kv::csv::formatRow(header.cells)));
    kv::csv::Row reread;
    require(again.next(reread) && reread.cells == header.cells);

    kv::csv::FieldError error;
    const auto columns = kv::csv::ColumnMap::fromHeader(def, header.cells, &error);
    const auto allColumns = kv::csv::ColumnMap::fromHeader(def, kv::csv::headerCells(def), &error);
    require(allColumns.has_value());
    kv::Record record(def), copy(def);
    kv::csv::Row row;
    while (columns && reader.next(row)) {
        if (row.cells.size() != columns->size() || columns->fill(row.cells, record)) {
            continue;
        }
        require(!allColumns->fill(kv::csv::recordCells(record), copy));
        require(copy == record);
        for (const kv::KeyDef& key : def.keys) {
            kv::keyValue(record, key);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int index = (data[0] + 2) % 5;
    const QByteArray csv(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Target& file = target(index);

    if (const auto text = kv::csv::decodeUtf8(csv)) {
        checkRowsRoundTrip(file.access.def(), *text);
    }

    const std::int64_t before = file.access.recordCount();
    // Tiny blocks put every cell, quote and line end across a block boundary.
    const int variant = data[0] / 5;
    const qint64 blockSize = variant % 5 == 0 ? kv::csv::RowParser::kDefaultBlockSize : variant % 5;
    const auto encoding = variant % 2 ? kv::csv::Encoding::Windows1252 : kv::csv::Encoding::Utf8;
    const kv::csv::ImportResult result = kv::csv::importCsv(file.access, csv, {encoding, blockSize});
    const std::int64_t after = file.access.recordCount();
    require(result.error ? after == before : after == before + result.imported);
    if (after > 0) {
        sqlite3* other = nullptr;
        require(sqlite3_open(QFile::encodeName(file.access.path()).constData(), &other) == SQLITE_OK);
        const std::string sql = "DELETE FROM " + kv::schema::table(file.access.def());
        require(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK);
        sqlite3_close(other);
    }
    return 0;
}
