/*
 * Loads CSV text into a record file. setFieldFromText and setMemoFromText check and convert one
 * cell each and return a reason instead of touching the record on refusal. ColumnMap binds header
 * labels to fields and memos, and loadRows inserts every row in one batch of the FileManager.
 * importCsv decodes the bytes, reads the header and decides where the rows go. Any refused row,
 * syntax error or failed insert abandons the batch, so the file keeps none of the rows. A data
 * file that does not exist yet is filled under a staged name and published only when complete.
 */
#include "data/csv_import.h"

#include "data/cp1252.h"
#include "data/csv.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <limits>

namespace kv::csv {
namespace {

QString labelText(std::string_view label)
{
    return QString::fromLatin1(label.data(), qsizetype(label.size()));
}

// Describes the character at `index` (a surrogate pair as one) that Windows-1252 lacks.
QString badCharacter(QStringView text, qsizetype index)
{
    const QChar c = text[index];
    const bool pair = c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate();
    // A surrogate pair is reported as one code point, and the hex is padded to at least four
    // digits: Ж gives U+0416.
    const char32_t code = pair ? QChar::surrogateToUcs4(c, text[index + 1]) : c.unicode();
    const QString hex
        = QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("the character \"%1\" (U+%2) is not in Windows-1252")
        .arg(text.mid(index, pair ? 2 : 1).toString(), hex);
}

// Nothing when the value fits `size` bytes of Windows-1252, else the reason.
std::optional<QString> checkStorable(QStringView value, int size)
{
    // Other programs would see the text end there.
    if (value.contains(QChar(u'\0'))) {
        return QStringLiteral("the text holds a NUL character (U+0000), which a text cannot hold");
    }
    qsizetype bad = -1;
    // encode reports in `bad` the index of the first character it cannot map, which names that
    // character in the message.
    const auto bytes = cp1252::encode(value, &bad);
    if (!bytes) {
        return badCharacter(value, bad);
    }
    // Windows-1252 uses one byte per character, so the byte count is reported as characters.
    if (bytes->size() > size) {
        return QStringLiteral("too long (%1 characters, at most %2)").arg(bytes->size()).arg(size);
    }
    return std::nullopt;
}

std::optional<QString> parseWhole(
    const QString& raw, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    const QString t = raw.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return std::nullopt;
    }
    // Only digits after an optional sign are accepted, so a sign alone, "1.000" and "1e3" are all
    // refused here.
    const qsizetype first = (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ? 1 : 0;
    if (first == t.size()) {
        return QStringLiteral("\"%1\" is not a whole number").arg(raw);
    }
    for (qsizetype i = first; i < t.size(); ++i) {
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) {
            return QStringLiteral("\"%1\" is not a whole number").arg(raw);
        }
    }
    bool ok = false;
    // toLongLong fails beyond 64 bits, and that failure shares the out-of-range message with
    // values past low or high: 40000 for a Short is refused against 32767.
    value = t.toLongLong(&ok);
    if (!ok || value < low || value > high) {
        return QStringLiteral("%1 is out of range (%2 to %3)").arg(t).arg(low).arg(high);
    }
    return std::nullopt;
}

std::optional<QString> parseDecimal(const QString& raw, int size, std::int64_t& hundredths)
{
    const auto parsed = codec::parseHundredths(raw);
    if (!parsed) {
        const QString t = raw.trimmed();
        // Tries to name the usual cause of a failed parse: "3.141" is told it has more than two
        // decimals, and any other failure gets the generic reason.
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        if (point >= 0 && t.size() - point - 1 > 2) {
            return QStringLiteral("\"%1\" has more than two decimals").arg(raw);
        }
        return QStringLiteral("\"%1\" is not a decimal number").arg(raw);
    }
    // packedLimit gives the largest magnitude in hundredths that fits the packed size; positive
    // and negative values are bounded alike.
    const std::int64_t limit = codec::packedLimit(size);
    if (*parsed > limit || *parsed < -limit) {
        return QStringLiteral("%1 has too many digits (at most %2)")
            .arg(raw.trimmed(), codec::formatHundredths(limit));
    }
    hundredths = *parsed;
    return std::nullopt;
}

// The field that the file manager numbers (KVG:NRO_REGISTRO).
bool isNumberedField(const FileDef& def, int field)
{
    for (const KeyDef& key : def.keys) {
        // Only the first component of an auto-numbered key marks the numbered field.
        if (key.autoNumber && key.components[0].field == field) {
            return true;
        }
    }
    return false;
}

FieldError duplicateError(FileManager& file)
{
    const FileDef& def = file.def();
    const int k = file.duplicateKey();
    QStringList fields;
    QString keyLabel;
    // duplicateKey can be negative; the message then has no key label, and the error names no
    // field.
    if (k >= 0) {
        keyLabel = labelText(def.keys[k].label);
        for (const KeyComponent& c : def.keys[k].components) {
            fields << labelText(def.fields[c.field].label);
        }
    }
    const Message m = ErrorService::build(Msg::DuplicateKey, {file.name(), keyLabel, file.lastErrorText()});
    // The key's fields are joined as "A+B", so a duplicate on a compound key names every field in
    // it.
    return {fields.join(QLatin1Char('+')), m.title + QStringLiteral(": ") + m.text};
}

ImportResult failure(QString text)
{
    return {0, std::move(text)};
}

ImportResult failure(const SyntaxError& e)
{
    // A syntax error belongs to no field, so it reads "line N: reason".
    return failure(describe(e.line, {{}, e.reason}));
}

} // namespace

QString describe(int line, const FieldError& error)
{
    if (error.field.isEmpty()) {
        return QStringLiteral("line %1: %2").arg(line).arg(error.reason);
    }
    return QStringLiteral("line %1, field %2: %3").arg(line).arg(error.field, error.reason);
}

std::optional<QString> setFieldFromText(Record& record, int field, const QString& text)
{
    const FieldDef& fd = record.def().fields[field];
    switch (fd.type) {
    case FieldType::Long:
    case FieldType::Short: {
        using L32 = std::numeric_limits<std::int32_t>;
        using L16 = std::numeric_limits<std::int16_t>;
        const bool wide = fd.type == FieldType::Long;
        std::int64_t low = wide ? L32::min() : L16::min();
        std::int64_t high = wide ? L32::max() : L16::max();
        // The numbered field gets this range whatever its width, Long or Short.
        if (isNumberedField(record.def(), field)) {
            // 0 asks for the next number; the highest one must leave room for another.
            low = 0;
            high = L32::max() - 1;
        }
        std::int64_t value = 0;
        if (auto e = parseWhole(text, low, high, value)) {
            return e;
        }
        // The range was checked above, so the cast keeps the value.
        record.setInteger(field, static_cast<std::int32_t>(value));
        return std::nullopt;
    }
    case FieldType::Text: {
        // Trailing spaces are the field's padding: they do not count.
        QStringView value(text);
        // Only spaces are padding; a trailing tab stays and is checked.
        while (value.endsWith(QLatin1Char(' '))) {
            value.chop(1);
        }
        if (auto e = checkStorable(value, fd.size)) {
            return e;
        }
        record.setText(field, value);
        return std::nullopt;
    }
    case FieldType::Date: {
        // This path accepts only the ISO form.
        const auto date = Date::fromIso(text);
        if (!date) {
            return QStringLiteral("\"%1\" is not a date as YYYY-MM-DD").arg(text);
        }
        record.setDate(field, *date);
        return std::nullopt;
    }
    case FieldType::Decimal: {
        std::int64_t hundredths = 0;
        if (auto e = parseDecimal(text, fd.size, hundredths)) {
            return e;
        }
        record.setDecimal(field, hundredths);
        return std::nullopt;
    }
    }
    return QStringLiteral("unknown field type");
}

std::optional<QString> setMemoFromText(Record& record, int memo, const QString& text)
{
    if (auto e = checkStorable(text, record.def().memos[memo].size)) {
        return e;
    }
    record.setMemo(memo, text);
    return std::nullopt;
}

std::optional<ColumnMap> ColumnMap::fromHeader(
    const FileDef& def, const std::vector<QString>& header, FieldError* error)
{
    ColumnMap map(def);
    for (const QString& cell : header) {
        // Labels are trimmed and upper-cased before lookup, so " kva:dni " finds KVA:DNI. An error
        // shows the trimmed label as the header wrote it.
        const QString label = cell.trimmed();
        const std::string key = label.toUpper().toStdString();
        Column column;
        // Fields are searched before memos, so if a memo shares a field's label, the field takes
        // the column.
        if (const int f = def.fieldIndex(key); f >= 0) {
            column = {false, f};
        } else if (const int m = def.memoIndex(key); m >= 0) {
            column = {true, m};
        } else {
            *error = {label, QStringLiteral("%1 has no such field").arg(labelText(def.label))};
            return std::nullopt;
        }
        // Each new column is compared with every earlier one, so a label repeated in another
        // spelling, such as "a" and "A", is refused too.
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

std::optional<FieldError> ColumnMap::fill(const std::vector<QString>& cells, Record& record) const
{
    // The record is cleared first, so a field without a column does not keep the previous row's
    // value.
    record.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        // One cell per column is expected; loadRows checks the count before calling.
        const auto e = c.memo ? setMemoFromText(record, c.index, cells[i])
                              : setFieldFromText(record, c.index, cells[i]);
        if (e) {
            // The error names the label as the definition spells it, not as the header wrote it.
            const auto label = c.memo ? def_->memos[c.index].label : def_->fields[c.index].label;
            return FieldError {labelText(label), *e};
        }
    }
    return std::nullopt;
}

namespace {

// Adds the rows after the header in one batch; on any failure the batch is
// abandoned and nothing of it is kept.
ImportResult loadRows(FileManager& file, const QString& text, const ColumnMap& columns)
{
    // A second Reader reads the text from its start; the header row is read again and skipped,
    // because the columns are already bound.
    Reader reader(text);
    Row row;
    reader.next(row); // the header, already read once
    if (!file.beginBatch()) {
        return failure(QStringLiteral("%1 cannot be written: %2").arg(file.name(), file.lastErrorText()));
    }
    std::int64_t count = 0;
    while (reader.next(row)) {
        std::optional<FieldError> refused;
        if (row.cells.size() != columns.size()) {
            const auto cells = row.cells.size();
            refused = FieldError {{},
                QStringLiteral("the row has %1 %2 where the header has %3")
                    .arg(cells)
                    .arg(cells == 1 ? QStringLiteral("cell") : QStringLiteral("cells"))
                    .arg(columns.size())};
        } else {
            // Fills the file's own buffer, which tryInsert then adds to the batch.
            refused = columns.fill(row.cells, file.buffer());
        }
        if (!refused) {
            const Status s = file.tryInsert();
            if (s == Status::Duplicate) {
                refused = duplicateError(file);
            } else if (s != Status::Ok) {
                refused = FieldError {
                    {}, QStringLiteral("the record was not added: %1").arg(file.lastErrorText())};
            }
        }
        // The first refusal ends the load: the batch is abandoned and the result carries no count,
        // only the line and the reason.
        if (refused) {
            file.abandonBatch();
            return failure(describe(row.line, *refused));
        }
        ++count;
    }
    // next() returns false both at the end and on a syntax error, so a bad row after good ones
    // still discards the whole batch.
    if (reader.error()) {
        file.abandonBatch();
        return failure(*reader.error());
    }
    // endBatch is where the rows are saved; a failure here also imports nothing.
    if (!file.endBatch()) {
        return failure(QStringLiteral("the records were not saved: %1").arg(file.lastErrorText()));
    }
    return {count, std::nullopt};
}

} // namespace

ImportResult importCsv(FileManager& file, const QByteArray& utf8)
{
    int badLine = 0;
    // The whole input is decoded at once; badLine receives the line of the first invalid byte.
    const auto text = decodeUtf8(utf8, &badLine);
    if (!text) {
        return failure(describe(badLine, {{}, QStringLiteral("the text is not UTF-8")}));
    }
    Reader reader(*text);
    Row row;
    // Input with no row at all has no header row; a syntax error in the first row is reported as
    // that error instead.
    if (!reader.next(row)) {
        return reader.error() ? failure(*reader.error())
                              : failure(QStringLiteral("the file has no header row"));
    }
    FieldError error;
    const auto columns = ColumnMap::fromHeader(file.def(), row.cells, &error);
    if (!columns) {
        return failure(describe(row.line, error));
    }

    // A missing file is filled under a private name and put in place only
    // when complete and only if no other program created the file meanwhile;
    // if one did, the rows go into that file instead. Nothing here ever
    // removes a file at the real name.
    for (bool mayStage = true;; mayStage = false) {
        // Staging is tried only on the first pass. After another program has created the file, the
        // second pass loads the rows into that existing file.
        if (mayStage && !file.isOpen() && !QFileInfo::exists(file.path()) && !file.openStaged()) {
            return failure(QStringLiteral("%1 cannot be created: %2").arg(file.name(), file.lastErrorText()));
        }
        ImportResult result = loadRows(file, *text, *columns);
        // When the rows went into an existing file, loadRows' result is final.
        if (!file.isStaged()) {
            return result;
        }
        if (result.error) {
            file.discardStaged();
            return result;
        }
        // Placed ends the import; Taken means another program's file now holds the name, so the
        // loop loads the rows once more into that file; Failed reports that the complete staged
        // file could not be put in place.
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

} // namespace kv::csv
