// Many records at once: every row goes in one COPY, its sort values made as
// it is sent; when the server refuses it, the unique keys are checked so
// that the refusal names the record. The identity column numbers the rows in
// the order they are sent: record order is kept.

#include "data/server/server_bulk_load.h"

#include "data/record/cp1252.h"
#include "data/record/field_codec.h"
#include "data/server/copy_text.h"
#include "data/store/key_encoding.h"
#include "data/store/table_names.h"

#include <QHash>
#include <QtEndian>

namespace kv::server {
namespace {

void appendBytea(QByteArray& out, const QByteArray& value)
{
    out.append("\\\\x"); // the bytea input "\x…", its backslash escaped for COPY
    out.append(value.toHex());
}

// One line of COPY text: the data columns, then the key sort values, in
// the order of schema::dataColumns and schema::keyColumns.
void appendCopyRow(QByteArray& out, const Record& record, std::span<const QByteArray> keys, std::string& utf8)
{
    const FileDef& def = record.def();
    bool first = true;
    auto separate = [&]() {
        if (!first) {
            out.append('\t');
        }
        first = false;
    };
    for (int f = 0; f < static_cast<int>(def.fields.size()); ++f) {
        separate();
        switch (def.fields[f].type) {
        case FieldType::Long:
        case FieldType::Short:
            out.append(QByteArray::number(record.integer(f)));
            break;
        case FieldType::Decimal:
            out.append(codec::formatHundredths(record.decimal(f)).toLatin1());
            break;
        case FieldType::Date: {
            const Date d = record.date(f);
            out.append(d.isNull() ? QByteArray("\\N") : d.toIso().toLatin1());
            break;
        }
        case FieldType::Text:
            cp1252::toUtf8(record.bytes().constData() + def.fields[f].offset, def.fields[f].size, utf8, true);
            appendCopyEscaped(out, utf8);
            break;
        }
    }
    for (const QByteArray& memo : record.memoBytes()) {
        separate();
        cp1252::toUtf8(memo.constData(), memo.size(), utf8, false);
        appendCopyEscaped(out, utf8);
    }
    for (const QByteArray& value : keys) {
        separate();
        if (value.isNull()) {
            out.append("\\N");
        } else {
            appendBytea(out, value);
        }
    }
    out.append('\n');
}

void appendInt32(QByteArray& out, std::int32_t value)
{
    char be[4];
    qToBigEndian(value, be);
    out.append(be, 4);
}

// A one-dimensional bytea[] in the binary form of an array parameter.
QByteArray byteaArray(const std::vector<QByteArray>& values)
{
    constexpr std::int32_t kByteaType = 17;
    QByteArray out;
    appendInt32(out, 1); // dimensions
    appendInt32(out, 0); // no nulls
    appendInt32(out, kByteaType);
    appendInt32(out, static_cast<std::int32_t>(values.size()));
    appendInt32(out, 1); // lower bound
    for (const QByteArray& v : values) {
        appendInt32(out, static_cast<std::int32_t>(v.size()));
        out.append(v);
    }
    return out;
}

} // namespace

Status ServerBulkLoad::insertMany(std::span<const Record> records, int& failedAt)
{
    failedAt = -1;
    duplicateKey_ = -1;
    if (records.empty()) {
        return Status::Ok;
    }
    if (session_->batchDepth == 0) {
        return insertManyAlone(records, failedAt);
    }
    pg::Connection* db = usable();
    if (!db) {
        return Status::Error;
    }
    // Under a savepoint, so that a refusal leaves the batch usable.
    if (pg::Result s = db->exec("SAVEPOINT kv_many"); !s.ok()) {
        session_->batchFailed = true;
        return failed(s);
    }
    // The rows go in at once, the unique keys' indexes refusing a value
    // already there; only a refused COPY has the keys looked at, to name
    // the record.
    std::vector<QByteArray> keys;
    QString error;
    if (copyRows(*db, records, keys, error)) {
        return endSavepoint(*db, true) ? Status::Ok : Status::Error;
    }
    if (!db->ok()) {
        // Not a record's fault: the whole batch went with the connection.
        session_->batchFailed = true;
        return failed(QStringLiteral("the connection to the server was lost (%1)").arg(error));
    }
    if (!endSavepoint(*db, false)) {
        return Status::Error;
    }
    if (keys.size() != records.size() * def_.keys.size()) {
        keys = sortValues(records);
    }
    int refused = -1;
    int refusingKey = -1;
    if (const Status s = findRefusal(*db, records, keys, refused, refusingKey); s != Status::Ok) {
        return s;
    }
    if (refused >= 0) {
        return refuseRecord(refused, refusingKey, failedAt);
    }
    // Another station may have added a refused value since, or a value may
    // not travel as text: one record at a time names the refused record and
    // keeps nothing of the call.
    return fromStore(RowByRowLoad(store_).insertMany(records, failedAt));
}

// Outside a batch the call is a batch of its own.
Status ServerBulkLoad::insertManyAlone(std::span<const Record> records, int& failedAt)
{
    if (!store_.beginBatch()) {
        return fromStore(Status::Error);
    }
    const Status s = insertMany(records, failedAt);
    if (s != Status::Ok) {
        store_.rollbackBatch();
        return s;
    }
    return store_.commitBatch() ? Status::Ok : fromStore(Status::Error);
}

Status ServerBulkLoad::fromStore(Status s)
{
    if (s != Status::Ok) {
        lastError_ = store_.errorText();
        duplicateKey_ = store_.duplicateKey();
        mayRetry_ = store_.mayRetry();
    }
    return s;
}

// The sort value of every key of every record, record after record.
std::vector<QByteArray> ServerBulkLoad::sortValues(std::span<const Record> records) const
{
    std::vector<QByteArray> keys(records.size() * def_.keys.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        sortValuesOf(records[i], std::span(keys).subspan(i * def_.keys.size(), def_.keys.size()));
    }
    return keys;
}

void ServerBulkLoad::sortValuesOf(const Record& record, std::span<QByteArray> out) const
{
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = keyValue(record, def_.keys[k]);
    }
}

// The first record that a unique key refuses, either for a value already
// stored or for one an earlier record of the call holds; -1 when none.
Status ServerBulkLoad::findRefusal(pg::Connection& db, std::span<const Record> records,
    const std::vector<QByteArray>& keys, int& record, int& key)
{
    record = -1;
    key = -1;
    auto consider = [&](int index, int k) {
        if (record < 0 || index < record || (index == record && k < key)) {
            record = index;
            key = k;
        }
    };
    const int keyCount = static_cast<int>(def_.keys.size());
    for (int k = 0; k < keyCount; ++k) {
        if (!def_.keys[k].unique) {
            continue;
        }
        QHash<QByteArray, int> firstWith;
        std::vector<QByteArray> values;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const QByteArray& v = keys[i * keyCount + k];
            if (v.isNull()) {
                continue; // left out of the key
            }
            if (firstWith.contains(v)) {
                consider(static_cast<int>(i), k);
            } else {
                firstWith.insert(v, static_cast<int>(i));
                values.push_back(v);
            }
        }
        if (values.empty()) {
            continue;
        }
        const std::string kc = schema::keyColumn(def_.keys[k]);
        pg::Result r = db.exec(
            "SELECT " + kc + " FROM " + schema::table(def_) + " WHERE " + kc + " = ANY($1::bytea[])",
            pg::Params().bytes(byteaArray(values)));
        if (!r.ok()) {
            return failed(r);
        }
        for (int row = 0; row < r.rows(); ++row) {
            consider(firstWith.value(r.bytes(row, 0), 0), k);
        }
    }
    return Status::Ok;
}

Status ServerBulkLoad::refuseRecord(int record, int key, int& failedAt)
{
    failedAt = record;
    duplicateKey_ = key;
    lastError_ = QStringLiteral("duplicate key value violates unique constraint %1")
                     .arg(QString::fromStdString(schema::indexName(def_, def_.keys[key])));
    return Status::Duplicate;
}

bool ServerBulkLoad::copyRows(
    pg::Connection& db, std::span<const Record> records, std::vector<QByteArray>& keys, QString& error)
{
    const std::size_t keyCount = def_.keys.size();
    keys.assign(records.size() * keyCount, QByteArray());
    std::string utf8;
    std::size_t next = 0;
    const std::string copy = "COPY " + schema::table(def_) + " (" + schema::dataColumns(def_) + ", "
        + schema::keyColumns(def_) + ") FROM STDIN";
    return db.copyIn(
        copy,
        [&](QByteArray& piece) {
            for (; next < records.size() && piece.size() < pg::kCopyPiece; ++next) {
                const std::span<QByteArray> own = std::span(keys).subspan(next * keyCount, keyCount);
                sortValuesOf(records[next], own);
                appendCopyRow(piece, records[next], own, utf8);
            }
            return !piece.isEmpty();
        },
        &error);
}

// Ends the savepoint of insertMany, keeping or undoing what it wrote.
bool ServerBulkLoad::endSavepoint(pg::Connection& db, bool keep)
{
    pg::Result r = db.exec(keep ? "RELEASE SAVEPOINT kv_many" : "ROLLBACK TO SAVEPOINT kv_many");
    if (r.ok() && !keep) {
        r = db.exec("RELEASE SAVEPOINT kv_many");
    }
    if (!r.ok()) {
        session_->batchFailed = true;
        failed(r);
    }
    return r.ok();
}

} // namespace kv::server
