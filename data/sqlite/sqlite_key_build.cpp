// The rows of the keys that accept equal values, made from the records of a
// batch too large to hold them while it was written: one pass over the new
// records per key, the rows sorted and written in the key's order, as an
// index is built.

#include "data/sqlite/row_codec.h"
#include "data/sqlite/sqlite_store.h"
#include "data/sqlite/table_schema.h"
#include "data/store/key_encoding.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kv {
namespace {

std::string keyColumns(const FileDef& def, const KeyDef& key)
{
    std::string columns;
    for (const KeyComponent& c : key.components) {
        columns += ", "
            + (c.memo ? schema::memoColumn(def.memos[c.field]) : schema::fieldColumn(def.fields[c.field]));
    }
    return columns;
}

// kv_sort_value(KEY, COLUMNS...): the sort value of key KEY of a record
// whose key columns are COLUMNS, NULL when the key leaves the record out.
// Known to the store's connection only: nothing stored in the file refers
// to it.
void sortValueFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const auto* def = static_cast<const FileDef*>(sqlite3_user_data(context));
    thread_local std::optional<Record> scratch;
    if (!scratch || &scratch->def() != def) {
        scratch.emplace(*def);
    }
    const auto k = static_cast<std::size_t>(sqlite3_value_int64(argv[0]));
    const KeyDef& key = def->keys[k];
    // Each component's field is set whole: the rest of the record is not read.
    for (int i = 1; i < argc; ++i) {
        const KeyComponent& c = key.components[static_cast<std::size_t>(i - 1)];
        c.memo ? rowcodec::readMemo(argv[i], c.field, *scratch)
               : rowcodec::readField(argv[i], c.field, *scratch);
    }
    thread_local std::string value;
    value.clear();
    if (!appendKeyValue(value, *scratch, key)) {
        sqlite3_result_null(context);
    } else {
        sqlite3_result_blob(context, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
}

} // namespace

// A million tracking rows' values of the longest key take about 70 MB here.
std::size_t SqliteStore::keyRowsInMemoryAtMost_ = std::size_t(128) << 20;

std::size_t SqliteStore::setKeyRowsInMemoryAtMost(std::size_t bytes)
{
    return std::exchange(keyRowsInMemoryAtMost_, bytes);
}

Status SqliteStore::writeKeysFromRecords()
{
    Status s = Status::Ok;
    for (std::size_t k = 0; k < file_.def.keys.size() && s == Status::Ok; ++k) {
        if (file_.def.keys[k].unique) {
            continue;
        }
        KeyRows rows = k < waiting_.size() ? std::move(waiting_[k]) : KeyRows();
        const std::size_t held = rows.size();
        if (readKeyRowsFromRecords(k, rows, s)) {
            rows.sort();
            s = addKeyRows(k, rows);
        } else if (s == Status::Ok) {
            // The held rows, then SQLite's.
            rows.keepFirst(held);
            rows.sort();
            s = addKeyRows(k, rows);
            if (s == Status::Ok) {
                s = writeKeyRowsFromRecordsBySqlite(k);
            }
        }
    }
    return s;
}

bool SqliteStore::readKeyRowsFromRecords(std::size_t key, KeyRows& rows, Status& status)
{
    const KeyDef& def = file_.def.keys[key];
    sql::Statement* stmt = prepared(
        "SELECT pos" + keyColumns(file_.def, def) + " FROM " + schema::table(file_.def) + " WHERE pos >= ?1");
    if (!stmt) {
        status = Status::Error;
        return false;
    }
    sql::StatementUse use(*stmt);
    use->bindInt(1, fromRows_);
    // The rows come in once each, and the last record added is the last of them.
    if (const auto last = sqlite3_last_insert_rowid(file_.db.get()); last >= fromRows_) {
        rows.reserve(rows.size()
            + std::min(static_cast<std::size_t>(last - fromRows_ + 1), keyRowsInMemoryAtMost_ / 64));
    }
    Record scratch(file_.def);
    std::string value;
    int rc = SQLITE_ROW;
    while ((rc = use->step()) == SQLITE_ROW) {
        // Each component's field is set whole: the rest of the record is not read.
        for (std::size_t i = 0; i < def.components.size(); ++i) {
            const KeyComponent& c = def.components[i];
            const int column = static_cast<int>(i) + 1;
            c.memo ? rowcodec::readMemo(*use, column, c.field, scratch)
                   : rowcodec::readField(*use, column, c.field, scratch);
        }
        value.clear();
        if (appendKeyValue(value, scratch, def)) {
            rows.add(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())), use->columnInt(0));
        }
        if (rows.memory() > keyRowsInMemoryAtMost_) {
            return false;
        }
    }
    if (rc != SQLITE_DONE) {
        status = failed();
        return false;
    }
    return true;
}

Status SqliteStore::writeKeyRowsFromRecordsBySqlite(std::size_t key)
{
    constexpr char kFunction[] = "kv_sort_value";
    if (sqlite3_create_function_v2(file_.db.get(), kFunction, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
            const_cast<FileDef*>(&file_.def), &sortValueFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        return failed();
    }
    const KeyDef& def = file_.def.keys[key];
    // The inner select is not merged into the outer one (OFFSET), so that
    // each value is made once; SQLite sorts them, then they fall in order on
    // new pages.
    sql::Statement* stmt = prepared("INSERT INTO " + schema::keyTable(file_.def, def)
        + " (sort, pos) SELECT v, pos FROM (SELECT " + kFunction + "(" + std::to_string(key)
        + keyColumns(file_.def, def) + ") AS v, pos FROM " + schema::table(file_.def)
        + " WHERE pos >= ?1 LIMIT -1 OFFSET 0) WHERE v IS NOT NULL ORDER BY v, pos");
    if (!stmt) {
        return Status::Error;
    }
    sql::StatementUse use(*stmt);
    use->bindInt(1, fromRows_);
    return stepWrite(*use);
}

} // namespace kv
