// Reading and writing the rows of a record file kept in SQLite.

#include "data/sqlite/sqlite_store.h"

#include "data/sqlite/row_codec.h"
#include "data/sqlite/sqlite_settings.h"
#include "data/store/key_encoding.h"

#include <QDir>

namespace kv {

using namespace detail;

SqliteStore::SqliteStore(const FileDef& def, QString path)
    : file_(def, std::move(path))
    , opening_(file_, *this)
    , bulkLoad_(*this)
{
}

SqliteStore::~SqliteStore()
{
    if (batchDepth_ > 0 && file_.db) {
        file_.db.exec("ROLLBACK");
    }
    opening_.discardStaged();
}

void SqliteStore::close()
{
    if (!file_.db) {
        return;
    }
    if (batchDepth_ > 0) {
        file_.db.exec("ROLLBACK");
        batchDepth_ = 0;
    }
    dropWaitingKeys();
    waitingHistory_.clear();
    file_.db.close();
    batchHighest_.reset();
}

sql::Statement* SqliteStore::prepared(const std::string& text)
{
    sql::Statement* stmt = file_.db.cached(text);
    if (!stmt) {
        file_.lastError = file_.db.errorText();
    }
    return stmt;
}

Status SqliteStore::failed()
{
    return failed(file_.db.errorText());
}

Status SqliteStore::failed(const QString& text)
{
    file_.lastError = text;
    return Status::Error;
}

// Runs a bound statement that writes; a unique key that refuses it names
// itself in duplicateKey_.
Status SqliteStore::stepWrite(sql::Statement& stmt, std::vector<std::int64_t>* returned)
{
    int rc = stmt.step();
    while (returned && rc == SQLITE_ROW) {
        returned->push_back(stmt.columnInt(0));
        rc = stmt.step();
    }
    if (rc == SQLITE_DONE) {
        return Status::Ok;
    }
    file_.lastError = file_.db.errorText();
    // A key's table refuses a second row with its clustering key.
    const int code = sqlite3_extended_errcode(file_.db.get());
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        duplicateKey_ = duplicateKeyIndex();
        return Status::Duplicate;
    }
    return Status::Error;
}

Status SqliteStore::readRows(sql::Statement& stmt, int firstData, Record& scratch,
    const std::function<bool(const sql::Statement&)>& onRow)
{
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        rowcodec::read(stmt, firstData, scratch);
        if (!onRow(stmt)) {
            return Status::Ok;
        }
    }
    return rc == SQLITE_DONE ? Status::Ok : failed();
}

int SqliteStore::duplicateKeyIndex() const
{
    // SQLite names the key's table: "UNIQUE constraint failed: KVALUAP_CLAVE_DNI.sort".
    const QString text = file_.db.errorText();
    for (int i = 0; i < static_cast<int>(file_.def.keys.size()); ++i) {
        const QString column
            = QString::fromStdString(schema::keyTableName(file_.def, file_.def.keys[i])) + ".sort";
        if (text.endsWith(QLatin1Char(' ') + column)) {
            return i;
        }
    }
    return -1;
}

// After a failure inside a batch (a full disk, an I/O error) SQLite may
// have rolled the whole batch back by itself. Nothing may be written after
// that: without its batch a write would be kept on its own, and the caller
// that abandons the batch would believe it undone.
bool SqliteStore::batchLost()
{
    if (batchDepth_ == 0 || !file_.db) {
        return false;
    }
    if (batchBroken_) {
        // A write failed halfway (a full disk, an I/O error): its first steps
        // are in the batch without the rest, so the batch must not go on.
        file_.lastError = brokenBy_;
        return true;
    }
    if (sqlite3_get_autocommit(file_.db.get()) == 0) {
        return false;
    }
    if (file_.lastError.isEmpty()) {
        file_.lastError = QStringLiteral("the changes were undone after an earlier error");
    }
    return true;
}

Status SqliteStore::readAt(std::int64_t position, Record& record)
{
    sql::Statement* stmt = prepared(file_.sqlText.selectByPos);
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    use->bindInt(1, position);
    bool found = false;
    const Status s = readRows(*use, 1, record, [&](const sql::Statement&) {
        found = true;
        return false;
    });
    return s == Status::Ok && !found ? Status::NoRecord : s;
}

Status SqliteStore::readKeyRange(int keyIndex, const KeyRange& range, Direction direction,
    const std::optional<KeyAnchor>& anchor, int limit, Record& scratch, const KeySink& sink)
{
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    const bool forward = direction == Direction::Forward;
    // The key's table in its own order, each row joined to its record.
    std::string where;
    auto add = [&where](const std::string& cond) { where += (where.empty() ? " WHERE " : " AND ") + cond; };
    if (!range.low.isNull()) {
        add("k.sort >= ?1");
    }
    if (!range.high.isNull()) {
        add("k.sort < ?2");
    }
    if (anchor) {
        add(std::string("(k.sort, k.pos) ") + (forward ? ">" : "<") + " (?3, ?4)");
    }
    const std::string order = forward ? " ORDER BY k.sort, k.pos" : " ORDER BY k.sort DESC, k.pos DESC";
    sql::Statement* stmt = prepared("SELECT k.pos, k.sort, " + schema::dataColumns(file_.def) + " FROM "
        + keyJoin(keyIndex) + where + order + " LIMIT ?5");
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    if (!range.low.isNull()) {
        use->bindBlob(1, range.low);
    }
    if (!range.high.isNull()) {
        use->bindBlob(2, range.high);
    }
    if (anchor) {
        use->bindBlob(3, anchor->value.isNull() ? QByteArray("") : anchor->value);
        use->bindInt(4, anchor->position);
    }
    use->bindInt(5, limit);
    return readRows(*use, 2, scratch, [&](const sql::Statement& row) {
        return sink(KeyAnchor {row.columnBlob(1), row.columnInt(0)}, scratch);
    });
}

std::string SqliteStore::keyJoin(int key) const
{
    // CROSS JOIN keeps the key's table outside: its order is the one wanted.
    return schema::keyTable(file_.def, file_.def.keys[key]) + " AS k CROSS JOIN " + schema::table(file_.def)
        + " AS m ON m.pos = k.pos";
}

Status SqliteStore::readRecordOrder(std::int64_t after, int limit, Record& scratch, const PositionSink& sink)
{
    sql::Statement* stmt = prepared("SELECT pos, " + schema::dataColumns(file_.def) + " FROM "
        + schema::table(file_.def) + " WHERE pos > ?1 ORDER BY pos LIMIT ?2");
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    use->bindInt(1, after);
    use->bindInt(2, limit);
    return readRows(
        *use, 1, scratch, [&](const sql::Statement& row) { return sink(row.columnInt(0), scratch); });
}

namespace {

class StatementColumns final : public ColumnRow {
public:
    StatementColumns(const sql::Statement& stmt, std::span<const ColumnRef> columns)
        : stmt_(stmt)
        , columns_(columns)
    {
    }
    std::int64_t position() const override { return stmt_.columnInt(0); }
    std::int64_t integer(int column) const override { return stmt_.columnInt(column + 1); }
    std::string_view text(int column) const override { return stmt_.columnText(column + 1); }
    void copyTo(int column, Record& record) const override
    {
        const ColumnRef& c = columns_[column];
        c.kind == ColumnRef::Kind::Field ? rowcodec::readField(stmt_, column + 1, c.index, record)
                                         : rowcodec::readMemo(stmt_, column + 1, c.index, record);
    }

private:
    const sql::Statement& stmt_;
    std::span<const ColumnRef> columns_;
};

} // namespace

Status SqliteStore::readColumns(std::span<const ColumnRef> columns, const ColumnSink& sink)
{
    return stepColumns(columns, schema::table(file_.def) + " AS m", " ORDER BY m.pos", sink);
}

Status SqliteStore::readColumnsInKeyOrder(int key, std::span<const ColumnRef> columns, const ColumnSink& sink)
{
    // One statement stepping through the key's table: as flat in memory as
    // pages, without seeking the anchor again for each of them.
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    return stepColumns(columns, keyJoin(key), " ORDER BY k.sort, k.pos", sink);
}

SqliteStore::PassingRead::PassingRead(SqliteStore& store)
    : store_(store)
{
    const bool unchanged = store.batchDepth_ == 0
        || sqlite3_total_changes64(store.file_.db.get()) == store.changesBeforeBatch_;
    lowered_ = unchanged && store.file_.db.exec(pragma("cache_size", -kPassingReadCacheKb));
}

SqliteStore::PassingRead::~PassingRead()
{
    if (lowered_) {
        store_.file_.db.exec(pragma("cache_size", -(store_.batchDepth_ > 0 ? kBatchCacheKb : kCacheKb)));
    }
}

void SqliteStore::readBesideBatch()
{
    file_.readsBesideBatch = true;
    opening_.setOpenMode(OpenMode::Read);
}

Status SqliteStore::readDistinctKeyValues(int key, const KeyRange& range, const ValueSink& sink)
{
    // The key's table in order; where a value repeats, the read starts again
    // just past it. A group of many rows costs one seek, a key of distinct
    // values one plain pass.
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    sql::Statement* stmt = prepared(schema::keyValuesFromSql(file_.def, file_.def.keys[key]));
    if (!stmt) {
        return Status::Error;
    }
    const PassingRead passing(*this); // a page read once per value
    QByteArray from = range.low.isNull() ? QByteArray("") : range.low;
    QByteArray last; // null until a value is seen
    for (;;) {
        sql::StatementUse use(*stmt);
        use->bindBlob(1, from);
        int rc;
        bool repeated = false;
        while ((rc = use->step()) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(use->get(), 0));
            const QByteArrayView value(bytes, sqlite3_column_bytes(use->get(), 0));
            if (!last.isNull() && value == QByteArrayView(last)) {
                repeated = true;
                break;
            }
            if (!range.high.isNull() && value >= QByteArrayView(range.high)) {
                return Status::Ok;
            }
            last = value.toByteArray();
            if (!sink(last)) {
                return Status::Ok;
            }
        }
        if (!repeated) {
            return rc == SQLITE_DONE ? Status::Ok : failed();
        }
        from = valueAfter(last);
    }
}

Status SqliteStore::readGroupCounts(
    int key, const KeyRange& range, std::span<const ColumnRef> columns, const GroupSink& sink)
{
    if (const Status s = writeWaitingKeys(); s != Status::Ok) {
        return s;
    }
    // The key's table bounds the rows through its index; SQLite groups them
    // and only the groups are stepped through. The count stands where a
    // column read has the position.
    std::string where = " WHERE k.sort >= ?1";
    if (!range.high.isNull()) {
        where += " AND k.sort < ?2";
    }
    const std::string list = schema::selectedColumns(file_.def, columns, "m.");
    sql::Statement* stmt
        = prepared("SELECT count(*), " + list + " FROM " + keyJoin(key) + where + " GROUP BY " + list);
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    use->bindBlob(1, range.low.isNull() ? QByteArray("") : range.low);
    if (!range.high.isNull()) {
        use->bindBlob(2, range.high);
    }
    const StatementColumns group(*use, columns);
    int rc;
    while ((rc = use->step()) == SQLITE_ROW) {
        if (!sink(group, use->columnInt(0))) {
            return Status::Ok;
        }
    }
    return rc == SQLITE_DONE ? Status::Ok : failed();
}

Status SqliteStore::stepColumns(std::span<const ColumnRef> columns, const std::string& from,
    const std::string& order, const ColumnSink& sink)
{
    const std::string selected = schema::selectedColumns(file_.def, columns, "m.");
    const std::string list = selected.empty() ? "m.pos" : "m.pos, " + selected;
    sql::Statement* stmt = prepared("SELECT " + list + " FROM " + from + order);
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    const StatementColumns row(*use, columns);
    int rc;
    while ((rc = use->step()) == SQLITE_ROW) {
        if (!sink(row)) {
            return Status::Ok;
        }
    }
    return rc == SQLITE_DONE ? Status::Ok : failed();
}

std::int64_t SqliteStore::count()
{
    sql::Statement* stmt = prepared(file_.sqlText.count);
    if (!stmt) {
        return 0;
    }
    sql::StatementUse use(*stmt);
    return use->step() == SQLITE_ROW ? use->columnInt(0) : 0;
}

} // namespace kv
