/*
 * Implements the reading side of a record file manager: keyed fetch, reread by position, key-order
 * and record-order cursors, and a record count, all on a SQLite connection opened on first use.
 * Each read runs a cached prepared statement through readOne, which decodes the row into the
 * shared record buffer and, through adopt, keeps its position and a snapshot of the row as read.
 * Key-order stepping hands the work to KeyReader, using the range that setOrder set and an anchor
 * that carries the place between calls. Failures keep their text in lastError_ and are reported
 * through the error service.
 */
#include "data/file_manager.h"

#include "data/file_manager_internal.h"
#include "data/key_encoding.h"
#include "data/key_reader.h"
#include "data/row_codec.h"
#include "data/table_schema.h"

#include <QDir>

namespace kv {

using namespace detail;

// lockWait_ starts at kBusyWaitMs until setLockWait changes it; sqlText_ refers to the statement
// texts prepared for this definition.
FileManager::FileManager(const FileDef& def, Record& buffer, ErrorService& errors, QString directory)
    : def_(def)
    , buffer_(buffer)
    , errors_(errors)
    , directory_(std::move(directory))
    , lockWait_(kBusyWaitMs)
    , sqlText_(schema::statements(def))
    , snapshot_(def)
{
}

FileManager::~FileManager()
{
    // A batch still open at destruction is rolled back so its partial writes are not kept; then
    // any staged private file is removed.
    if (batchDepth_ > 0 && db_) {
        db_.exec("ROLLBACK");
    }
    discardStaged();
}

QString FileManager::name() const
{
    // Built from the explicit size, so the file name bytes need no terminating null.
    return QString::fromLatin1(def_.fileName.data(), def_.fileName.size());
}

QString FileManager::path() const
{
    return QDir(directory_).filePath(name());
}

bool FileManager::fail(const QString& text)
{
    lastError_ = text;
    return false;
}

void FileManager::reportReadError()
{
    // The connection's error text is used when it is open; otherwise the text already kept, for
    // example by fail(), is reported.
    lastError_ = db_ ? db_.errorText() : lastError_;
    errors_.throwMessage(Msg::RetrievalFailed, {name(), {}, lastError_});
}

void FileManager::adopt(std::int64_t position, const Record& asRead)
{
    current_ = position;
    snapshot_ = asRead;
}

Status FileManager::readOne(sql::Statement& stmt)
{
    // Column 0 holds the position and the fields are decoded from column 1 on. SQLITE_DONE means
    // no row, and any other code is reported as a read error.
    const int rc = stmt.step();
    if (rc == SQLITE_ROW) {
        rowcodec::read(stmt, 1, buffer_);
        adopt(stmt.columnInt(0), buffer_);
        return Status::Ok;
    }
    if (rc == SQLITE_DONE) {
        return Status::NoRecord;
    }
    reportReadError();
    return Status::Error;
}

Status FileManager::fetch(int key)
{
    if (!open()) {
        return Status::Error;
    }
    const KeyDef& kd = def_.keys[key];
    const QByteArray value = keyValue(buffer_, kd);
    Status s = Status::NoRecord;
    // When keyValue yields a null array no query runs, and the NoRecord result then clears the
    // buffer.
    if (!value.isNull()) {
        sql::Statement* stmt = db_.cached(sqlText_.fetchByKey[key]);
        if (!stmt) {
            reportReadError();
            return Status::Error;
        }
        sql::StatementUse use(*stmt);
        use->bindBlob(1, value);
        s = readOne(*use);
    }
    // Only NoRecord clears the buffer; on Error the buffer keeps what it held.
    if (s == Status::NoRecord) {
        buffer_.clear();
    }
    return s;
}

Status FileManager::reget(std::int64_t position)
{
    if (!open()) {
        return Status::Error;
    }
    sql::Statement* stmt = db_.cached(sqlText_.selectByPos);
    if (!stmt) {
        reportReadError();
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    use->bindInt(1, position);
    return readOne(*use);
}

void FileManager::setOrder(int key, int fixedComponents)
{
    orderKey_ = key;
    // Dropping the anchor makes the next step start the range afresh instead of continuing after
    // the last row read.
    anchor_.reset();
    if (fixedComponents > 0) {
        // For example, with fixedComponents 1 on a two-part key, only records sharing the buffer's
        // first component fall between the bounds.
        rangeLow_ = keyPrefix(buffer_, def_.keys[key], fixedComponents);
        rangeHigh_ = prefixUpperBound(rangeLow_);
    } else {
        rangeLow_ = QByteArray();
        rangeHigh_ = QByteArray();
    }
}

Status FileManager::next()
{
    return step(Direction::Forward);
}

Status FileManager::previous()
{
    return step(Direction::Backward);
}

Status FileManager::step(Direction direction)
{
    // Without setOrder, or after close() resets orderKey_, there is no cursor and the answer is
    // NoRecord.
    if (orderKey_ < 0) {
        return Status::NoRecord;
    }
    KeyReader reader(*this, orderKey_);
    reader.setRange(rangeLow_, rangeHigh_);
    Status found = Status::NoRecord;
    // The callback copies the row handed over into the buffer, makes it current and moves the
    // anchor to it. If the read succeeds without calling it, found stays NoRecord and the range is
    // exhausted.
    const Status s = reader.read(direction, anchor_, 1, [&](const KeyAnchor& row, const Record& rec) {
        buffer_ = rec;
        adopt(row.position, rec);
        anchor_ = row;
        found = Status::Ok;
        return true;
    });
    return s == Status::Ok ? found : s;
}

int FileManager::duplicateKeyIndex() const
{
    // SQLite names the column: "UNIQUE constraint failed: KVALUAP.k_CLAVE_DNI".
    const QString text = db_.errorText();
    for (int i = 0; i < static_cast<int>(def_.keys.size()); ++i) {
        const QString column
            = QStringLiteral(".k_") + QString::fromLatin1(bareName(def_.keys[i].label).data());
        // Requiring ".k_<name>" at the end or followed by a comma keeps one key name from matching
        // inside a longer one: for the message shown, a key named CLAVE would not match, while
        // CLAVE_DNI does. The first matching key wins.
        if (text.endsWith(column) || text.contains(column + QLatin1Char(','))) {
            return i;
        }
    }
    return -1;
}

void FileManager::setRecordOrder()
{
    // nextInRecordOrder binds scanPos_ to the selectAfterPos statement and then moves scanPos_ to
    // the row read, so 0 restarts the walk.
    scanPos_ = 0;
}

Status FileManager::nextInRecordOrder()
{
    if (!open()) {
        return Status::Error;
    }
    sql::Statement* stmt = db_.cached(sqlText_.selectAfterPos);
    if (!stmt) {
        reportReadError();
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    use->bindInt(1, scanPos_);
    const Status s = readOne(*use);
    if (s == Status::Ok) {
        scanPos_ = current_;
    }
    return s;
}

std::int64_t FileManager::recordCount()
{
    // Failing to open or prepare and getting no row all give 0, so a count of 0 does not by itself
    // prove the file is empty.
    if (!open()) {
        return 0;
    }
    sql::Statement* stmt = db_.cached(sqlText_.count);
    if (!stmt) {
        return 0;
    }
    sql::StatementUse use(*stmt);
    return use->step() == SQLITE_ROW ? use->columnInt(0) : 0;
}

} // namespace kv
