#include "data/csv/csv_import.h"

#include "data/csv/csv.h"
#include "data/record/cp1252.h"
#include "data/store/bulk_load.h"
#include "data/store/history.h"

#include <QBuffer>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <limits>
#include <utility>

namespace kv::csv {
namespace {

QString labelText(std::string_view label)
{
    return QString::fromLatin1(label.data(), qsizetype(label.size()));
}

// Describes the character at `offset` of well-formed UTF-8 that Windows-1252 lacks.
QString badCharacter(std::string_view utf8, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(utf8[offset]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const QString character = QString::fromUtf8(utf8.substr(offset, length));
    const char32_t code = character.toUcs4().value(0);
    const QString hex
        = QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("the character \"%1\" (U+%2) is not in Windows-1252").arg(character, hex);
}

// The cell as Windows-1252 bytes within `size`, or the reason it cannot be.
std::optional<QString> storableBytes(std::string_view cell, int size, Encoding encoding, QByteArray& bytes)
{
    // Other programs would see the text end there.
    if (std::memchr(cell.data(), 0, cell.size())) {
        return QStringLiteral("the text holds a NUL character (U+0000), which a text cannot hold");
    }
    if (encoding == Encoding::Windows1252) {
        bytes = QByteArray(cell.data(), static_cast<qsizetype>(cell.size()));
    } else if (qsizetype bad = -1; !cp1252::fromWellFormedUtf8(cell, bytes, &bad)) {
        return badCharacter(cell, static_cast<std::size_t>(bad));
    }
    if (bytes.size() > size) {
        return QStringLiteral("too long (%1 characters, at most %2)").arg(bytes.size()).arg(size);
    }
    return std::nullopt;
}

QString decodeCell(std::string_view cell, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? cellText(cell)
                                      : cp1252::decode(cell.data(), static_cast<qsizetype>(cell.size()));
}

// Digits, or digits grouped in thousands by dots as Spanish spreadsheets
// write a D.N.I. ("50.123.456": one to three digits, then groups of
// exactly three); the digits alone, or nothing.
std::optional<QString> wholeDigits(QStringView t)
{
    QString digits;
    qsizetype group = 0;
    bool grouped = false;
    for (const QChar c : t) {
        if (c == QLatin1Char('.')) {
            if (group == 0 || group > 3 || (grouped && group != 3)) {
                return std::nullopt;
            }
            grouped = true;
            group = 0;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
            ++group;
        } else {
            return std::nullopt;
        }
    }
    if (group == 0 || (grouped && group != 3)) {
        return std::nullopt;
    }
    return digits;
}

std::optional<QString> parseWhole(
    const QString& raw, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    QString t = raw.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return std::nullopt;
    }
    const qsizetype first = (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ? 1 : 0;
    const auto digits = wholeDigits(QStringView(t).mid(first));
    if (!digits) {
        return QStringLiteral("\"%1\" is not a whole number").arg(raw);
    }
    t = t.left(first) + *digits;
    bool ok = false;
    value = t.toLongLong(&ok);
    if (!ok || value < low || value > high) {
        return QStringLiteral("%1 is out of range (%2 to %3)").arg(t).arg(low).arg(high);
    }
    return std::nullopt;
}

std::optional<QString> parseDecimal(const QString& raw, int size, bool decimalComma, std::int64_t& hundredths)
{
    QString t = raw.trimmed();
    if (decimalComma && !t.contains(QLatin1Char('.'))) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    const auto parsed = codec::parseHundredths(t);
    if (!parsed) {
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        const auto digitsOnly
            = [](QStringView v) { return std::ranges::all_of(v, [](QChar c) { return c.isDigit(); }); };
        if (point >= 0 && t.size() - point - 1 > 2 && digitsOnly(QStringView(t).mid(point + 1))) {
            return QStringLiteral("\"%1\" has more than two decimals").arg(raw);
        }
        return QStringLiteral("\"%1\" is not a decimal number").arg(raw);
    }
    const std::int64_t limit = codec::packedLimit(size);
    if (*parsed > limit || *parsed < -limit) {
        return QStringLiteral("%1 has too many digits (at most %2)")
            .arg(raw.trimmed(), codec::formatHundredths(limit));
    }
    hundredths = *parsed;
    return std::nullopt;
}

// A text cell without the apostrophe that a spreadsheet export put before it.
std::string_view withoutSpreadsheetGuard(std::string_view cell, const CellFormat& format)
{
    if (!format.spreadsheetTexts || !cell.starts_with('\'')) {
        return cell;
    }
    if (format.apostrophesTaken) {
        ++*format.apostrophesTaken;
    }
    return cell.substr(1);
}

// The field that the file manager numbers (KVG:NRO_REGISTRO).
bool isNumberedField(const FileDef& def, int field)
{
    for (const KeyDef& key : def.keys) {
        if (key.autoNumber && key.components[0].field == field) {
            return true;
        }
    }
    return false;
}

FieldError duplicateError(FileManager& file, int k)
{
    const FileDef& def = file.def();
    QStringList fields;
    QString keyLabel;
    if (k >= 0) {
        keyLabel = labelText(def.keys[k].label);
        for (const KeyComponent& c : def.keys[k].components) {
            fields << labelText(def.fields[c.field].label);
        }
    }
    // In the words of the program's Duplicate Key Error message.
    return {fields.join(QLatin1Char('+')),
        QStringLiteral("Duplicate Key Error: Adding this record creates a duplicate entry for the key: ")
            + keyLabel};
}

ImportResult failure(QString text)
{
    return {0, std::move(text)};
}

ImportResult failure(const SyntaxError& e)
{
    return failure(describe(e.line, {{}, e.reason}));
}

} // namespace

QString describe(int line, const FieldError& error)
{
    if (line <= 0 && error.field.isEmpty()) {
        return error.reason;
    }
    if (error.field.isEmpty()) {
        return QStringLiteral("line %1: %2").arg(line).arg(error.reason);
    }
    return QStringLiteral("line %1, field %2: %3").arg(line).arg(error.field, error.reason);
}

std::optional<QString> setFieldFromCell(
    Record& record, int field, std::string_view cell, const CellFormat& format)
{
    const FieldDef& fd = record.def().fields[field];
    if (fd.type == FieldType::Text) {
        cell = withoutSpreadsheetGuard(cell, format);
        // Trailing spaces are the field's padding: they do not count.
        while (cell.ends_with(' ')) {
            cell.remove_suffix(1);
        }
        QByteArray bytes;
        if (auto e = storableBytes(cell, fd.size, format.encoding, bytes)) {
            return e;
        }
        record.setRawText(field, bytes);
        return std::nullopt;
    }
    const bool whole = fd.type == FieldType::Long || fd.type == FieldType::Short;
    std::int64_t low = 0, high = 0;
    if (whole) {
        using L32 = std::numeric_limits<std::int32_t>;
        using L16 = std::numeric_limits<std::int16_t>;
        const bool wide = fd.type == FieldType::Long;
        low = wide ? L32::min() : L16::min();
        high = wide ? L32::max() : L16::max();
        if (isNumberedField(record.def(), field)) {
            // 0 asks for the next number; the highest one must leave room for another.
            low = 0;
            high = L32::max() - 1;
        }
        // Most cells are plain digits in range: read at once. Anything else
        // (spaces, a sign, dots, too many digits) takes the way below, which
        // says what is wrong.
        std::int64_t value = 0;
        const char* end = cell.data() + cell.size();
        if (!cell.empty() && cell.size() <= 10 && cell.front() != '+'
            && std::from_chars(cell.data(), end, value).ptr == end && value >= low && value <= high) {
            record.setInteger(field, static_cast<std::int32_t>(value));
            return std::nullopt;
        }
    }
    const QString text = decodeCell(cell, format.encoding);
    switch (fd.type) {
    case FieldType::Long:
    case FieldType::Short: {
        std::int64_t value = 0;
        if (auto e = parseWhole(text, low, high, value)) {
            return e;
        }
        record.setInteger(field, static_cast<std::int32_t>(value));
        return std::nullopt;
    }
    case FieldType::Date: {
        auto date = Date::fromIso(text);
        if (!date) {
            date = Date::fromDayMonthYear(text);
        }
        if (!date) {
            return QStringLiteral("\"%1\" is not a date as YYYY-MM-DD or DD/MM/YYYY").arg(text);
        }
        record.setDate(field, *date);
        return std::nullopt;
    }
    case FieldType::Decimal: {
        std::int64_t hundredths = 0;
        if (auto e = parseDecimal(text, fd.size, format.decimalComma, hundredths)) {
            return e;
        }
        record.setDecimal(field, hundredths);
        return std::nullopt;
    }
    case FieldType::Text:
        break;
    }
    return QStringLiteral("unknown field type");
}

std::optional<QString> setMemoFromCell(
    Record& record, int memo, std::string_view cell, const CellFormat& format)
{
    QByteArray bytes;
    cell = withoutSpreadsheetGuard(cell, format);
    if (auto e = storableBytes(cell, record.def().memos[memo].size, format.encoding, bytes)) {
        return e;
    }
    record.setRawMemo(memo, bytes);
    return std::nullopt;
}

std::optional<QString> setFieldFromText(Record& record, int field, const QString& text)
{
    return setFieldFromCell(record, field, text.toUtf8().toStdString(), {});
}

std::optional<QString> setMemoFromText(Record& record, int memo, const QString& text)
{
    return setMemoFromCell(record, memo, text.toUtf8().toStdString(), {});
}

std::optional<ColumnMap> ColumnMap::fromHeader(
    const FileDef& def, const std::vector<QString>& header, FieldError* error)
{
    ColumnMap map(def);
    for (const QString& cell : header) {
        const QString label = cell.trimmed();
        const std::string key = label.toUpper().toStdString();
        Column column;
        if (const int f = def.fieldIndex(key); f >= 0) {
            column = {false, f};
        } else if (const int m = def.memoIndex(key); m >= 0) {
            column = {true, m};
        } else {
            *error = {label, QStringLiteral("%1 has no such field").arg(labelText(def.label))};
            return std::nullopt;
        }
        for (const Column& seen : map.columns_) {
            if (seen.memo == column.memo && seen.index == column.index) {
                *error = {label, QStringLiteral("the column appears twice")};
                return std::nullopt;
            }
        }
        map.columns_.push_back(column);
    }
    return map;
}

std::optional<FieldError> ColumnMap::fill(std::span<const std::string> cells, Record& record,
    const CellFormat& format, std::span<const unsigned char> quoted) const
{
    record.clear();
    CellFormat quotedFormat = format;
    quotedFormat.decimalComma = true; // a comma between quotes is no separator
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        const CellFormat& cellFormat = i < quoted.size() && quoted[i] ? quotedFormat : format;
        const auto e = c.memo ? setMemoFromCell(record, c.index, cells[i], cellFormat)
                              : setFieldFromCell(record, c.index, cells[i], cellFormat);
        if (e) {
            const auto label = c.memo ? def_->memos[c.index].label : def_->fields[c.index].label;
            return FieldError {labelText(label), *e};
        }
    }
    return std::nullopt;
}

std::optional<FieldError> ColumnMap::fill(const std::vector<QString>& cells, Record& record) const
{
    std::vector<std::string> utf8;
    for (const QString& cell : cells) {
        utf8.push_back(cell.toUtf8().toStdString());
    }
    return fill(utf8, record, {});
}

namespace {

ImportResult notUtf8(int line)
{
    ImportResult result = failure(describe(line, {{}, QStringLiteral("the text is not UTF-8")}));
    result.notUtf8 = true;
    return result;
}

ImportResult readFailure(const QIODevice& input)
{
    return failure(QStringLiteral("the file cannot be read: %1").arg(input.errorString()));
}

// The line of the first byte of the row that is not UTF-8, or 0.
int badUtf8Line(const RowParser& parser)
{
    const auto cells = parser.cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (const qsizetype bad = firstBadUtf8Byte(cells[i]); bad >= 0) {
            return parser.cellLines()[i] + lineEndsBefore(cells[i], bad);
        }
    }
    return 0;
}

std::optional<FieldError> refusedCells(Record& row, const ColumnMap& columns,
    std::span<const std::string> cells, std::span<const unsigned char> quoted, const CellFormat& format)
{
    if (cells.size() != columns.size()) {
        return FieldError {{},
            QStringLiteral("the row has %1 %2 where the header has %3")
                .arg(cells.size())
                .arg(cells.size() == 1 ? QStringLiteral("cell") : QStringLiteral("cells"))
                .arg(columns.size())};
    }
    return columns.fill(cells, row, format, quoted);
}

std::optional<FieldError> refusedWrite(FileManager& file, Status s, int duplicateKey, const QString& reason)
{
    if (s == Status::Duplicate) {
        return duplicateError(file, duplicateKey);
    }
    if (s != Status::Ok) {
        return FieldError {{}, QStringLiteral("the record was not added: %1").arg(reason)};
    }
    return std::nullopt;
}

// Rows waiting to be added together, so that a store that can take many at
// once (the school server) gets them at once. A row that the file manager
// must number goes on its own, after the rows before it.
class PendingRows {
public:
    // `together`: rows handed to the store's bulk load at once.
    PendingRows(FileManager& file, std::size_t together)
        : file_(file)
        , together_(together)
        , numberedField_(
              file.autoNumberKey() < 0 ? -1 : file.def().keys[file.autoNumberKey()].components[0].field)
    {
    }

    // Takes the row. The line and reason of the first refused row, if any.
    std::optional<std::pair<int, FieldError>> add(Record& row, int line)
    {
        if (file_.isReadOnly() || (numberedField_ >= 0 && row.integer(numberedField_) == 0)) {
            if (auto refused = flush()) {
                return refused;
            }
            const Status s = file_.tryInsert(row);
            if (auto refused = refusedWrite(file_, s, file_.duplicateKey(), file_.lastErrorText())) {
                return std::pair {line, *refused};
            }
            return std::nullopt;
        }
        records_.push_back(std::move(row));
        lines_.push_back(line);
        return records_.size() < together_ ? std::nullopt : flush();
    }

    std::optional<std::pair<int, FieldError>> flush()
    {
        if (records_.empty()) {
            return std::nullopt;
        }
        RecordStore* store = file_.store();
        if (!store) {
            return std::pair {lines_.front(), FieldError {{}, file_.lastErrorText()}};
        }
        BulkLoad& bulk = store->bulkLoad();
        // The import's history: one entry a record, in the import's batch.
        const LoadedWithHistory loaded = loadWithHistory(*store, records_);
        const Status s = loaded.status;
        const int failed = loaded.failed;
        if (loaded.entriesRefused) {
            records_.clear();
            lines_.clear();
            return std::pair {0, FieldError {{}, store->errorText()}};
        }
        // A failure of the batch as a whole (the server went away) is no
        // line's: it is told without one.
        if (failed < 0 && s == Status::Error) {
            records_.clear();
            lines_.clear();
            return std::pair {0, FieldError {{}, bulk.errorText()}};
        }
        const int line = lines_[std::max(failed, 0)];
        records_.clear();
        lines_.clear();
        if (auto refused = refusedWrite(file_, s, bulk.duplicateKey(), bulk.errorText())) {
            return std::pair {line, *refused};
        }
        return std::nullopt;
    }

private:
    FileManager& file_;
    const std::size_t together_;
    const int numberedField_;
    std::vector<Record> records_;
    std::vector<int> lines_;
};

// Rows read from the input, up to the first one that cannot be taken.
struct ReadRows {
    std::vector<Record> records;
    std::vector<int> lines;
    // Why reading stopped before the end of the input: the line and reason,
    // or a line that is not UTF-8.
    std::optional<std::pair<int, FieldError>> refused;
    int notUtf8Line = 0;
    bool atEnd = false;
};

// Reads up to `count` rows into records.
ReadRows readRows(RowParser& parser, const ColumnMap& columns, const CellFormat& format, const FileDef& def,
    std::size_t count)
{
    ReadRows read;
    read.records.reserve(count);
    read.lines.reserve(count);
    Record row(def);
    while (read.records.size() < count) {
        if (!parser.next()) {
            read.atEnd = true;
            break;
        }
        if (format.encoding == Encoding::Utf8) {
            if (const int line = badUtf8Line(parser)) {
                read.notUtf8Line = line;
                break;
            }
        }
        if (const auto refused = refusedCells(row, columns, parser.cells(), parser.quotedCells(), format)) {
            read.refused = std::pair {parser.line(), *refused};
            break;
        }
        read.records.push_back(row);
        read.lines.push_back(parser.line());
    }
    return read;
}

// Adds the rows after the header in one batch; on any failure the batch is
// abandoned and nothing of it is kept. The next rows are read and checked
// on a second thread, where one can be started, while the rows read before
// them are written.
ImportResult loadRows(FileManager& file, RowParser& parser, const ColumnMap& columns, CellFormat format)
{
    std::int64_t apostrophesTaken = 0;
    format.apostrophesTaken = &apostrophesTaken;
    if (!file.beginBatch()) {
        return failure(QStringLiteral("%1 cannot be written: %2").arg(file.name(), file.lastErrorText()));
    }
    // Rows read, then written, together: a block read ahead on a second
    // thread is one call of the bulk load with its history entries.
    const std::size_t together
        = file.store() ? file.store()->bulkLoad().recordsTogether() : BulkLoad::kRecordsTogether;
    const auto readNext = [&] {
        return std::async(std::launch::async | std::launch::deferred,
            [&] { return readRows(parser, columns, format, file.def(), together); });
    };
    std::int64_t count = 0;
    PendingRows pending(file, together);
    // Rows read before a refusal are added first: the first refusal in the
    // file is the one told.
    auto refusedEarlier = [&]() -> std::optional<ImportResult> {
        if (const auto refused = pending.flush()) {
            file.abandonBatch();
            return failure(describe(refused->first, refused->second));
        }
        return std::nullopt;
    };
    std::future<ReadRows> reading = readNext();
    for (;;) {
        ReadRows read = reading.get();
        const bool more = read.atEnd == false && read.notUtf8Line == 0 && !read.refused;
        if (more) {
            reading = readNext();
        }
        for (std::size_t i = 0; i < read.records.size(); ++i) {
            if (const auto refused = pending.add(read.records[i], read.lines[i])) {
                file.abandonBatch();
                return failure(describe(refused->first, refused->second));
            }
            ++count;
        }
        if (read.notUtf8Line != 0 || read.refused) {
            if (auto earlier = refusedEarlier()) {
                return *earlier;
            }
            file.abandonBatch();
            return read.refused ? failure(describe(read.refused->first, read.refused->second))
                                : notUtf8(read.notUtf8Line);
        }
        if (!more) {
            break;
        }
    }
    if (auto earlier = refusedEarlier()) {
        return *earlier;
    }
    if (parser.error() || parser.readFailed()) {
        file.abandonBatch();
        return parser.error() ? failure(*parser.error()) : readFailure(parser.device());
    }
    if (!file.endBatch()) {
        return failure(QStringLiteral("the records were not saved: %1").arg(file.lastErrorText()));
    }
    ImportResult done {count, std::nullopt};
    done.apostrophesTaken = apostrophesTaken;
    return done;
}

// Reads the input from its start into the file.
ImportResult loadFile(FileManager& file, QIODevice& input, const ImportOptions& options, bool mayStage)
{
    if (!input.seek(0)) {
        return readFailure(input);
    }
    // A UTF-8 byte-order mark is never part of a label, whatever the encoding asked for.
    RowParser parser(input, true, options.blockSize);
    const bool semicolons = parser.detectSeparator() == ';';
    const CellFormat format {
        options.encoding, semicolons, options.spreadsheet || (semicolons && parser.hadByteOrderMark())};
    if (!parser.next()) {
        if (parser.error()) {
            return failure(*parser.error());
        }
        return parser.readFailed() ? readFailure(input)
                                   : failure(QStringLiteral("the file has no header row"));
    }
    if (format.encoding == Encoding::Utf8) {
        if (const int line = badUtf8Line(parser)) {
            return notUtf8(line);
        }
    }
    std::vector<QString> header;
    for (const std::string& cell : parser.cells()) {
        header.push_back(decodeCell(cell, format.encoding));
    }
    FieldError error;
    const auto columns = ColumnMap::fromHeader(file.def(), header, &error);
    if (!columns) {
        return failure(describe(parser.line(), error));
    }
    if (mayStage && !file.isOpen() && file.isMissing() && !file.openStaged()) {
        return failure(QStringLiteral("%1 cannot be created: %2").arg(file.name(), file.lastErrorText()));
    }
    return loadRows(file, parser, *columns, format);
}

} // namespace

ImportResult importCsv(FileManager& file, QIODevice& input, const ImportOptions& options)
{
    // A missing file is filled under a private name and put in place only
    // when complete and only if no other program created the file meanwhile;
    // if one did, the rows go into that file instead. Nothing here ever
    // removes a file at the real name.
    for (bool mayStage = true;; mayStage = false) {
        ImportResult result = loadFile(file, input, options, mayStage);
        if (!file.isStaged()) {
            return result;
        }
        if (result.error) {
            file.discardStaged();
            return result;
        }
        switch (file.publishStaged()) {
        case placement::Outcome::Placed:
            return result;
        case placement::Outcome::Taken:
            continue;
        case placement::Outcome::Failed:
            return failure(
                QStringLiteral("%1 cannot be put in place: %2").arg(file.name(), file.lastErrorText()));
        }
    }
}

ImportResult importCsv(FileManager& file, const QByteArray& bytes, const ImportOptions& options)
{
    QByteArray copy = bytes;
    QBuffer input(&copy);
    input.open(QIODevice::ReadOnly);
    return importCsv(file, input, options);
}

} // namespace kv::csv
