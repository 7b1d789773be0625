/*
 * Decides whether a data file's copy is sound. checkSoundness first runs SQLite's integrity check.
 * Then, when the stored layout version is current, it walks the records and every key table
 * together in position order, comparing each record's derived key value with the stored one. The
 * first fault ends the check and comes back as a text.
 */
#include "data/backup/copy_soundness.h"

#include "data/record/record.h"
#include "data/sqlite/row_codec.h"
#include "data/sqlite/table_schema.h"
#include "data/store/key_encoding.h"

#include <memory>
#include <vector>

namespace kv {
namespace {

QString damaged(const QString& detail)
{
    return QStringLiteral("the file is damaged (%1)").arg(detail);
}

// Every page, every index entry against its row, the order of every B-tree.
std::optional<QString> checkPages(sql::Database& db)
{
    // integrity_check(1) stops at the first fault and returns the single row "ok" when none is
    // found.
    sql::Statement* check = db.cached("PRAGMA integrity_check(1)");
    if (!check) {
        return damaged(db.errorText());
    }
    sql::StatementUse use(*check);
    if (use->step() != SQLITE_ROW) {
        return damaged(db.errorText());
    }
    if (use->columnText(0) != "ok") {
        return damaged(QString::fromUtf8(use->columnText(0)));
    }
    return std::nullopt;
}

// The key's rows in position order, walked beside the records.
struct KeyRows {
    const KeyDef* key;
    std::unique_ptr<sql::Statement> rows;
    bool more = false;
};

std::optional<QString> checkKeys(sql::Database& db, const FileDef& def)
{
    sql::Statement* version = db.cached("PRAGMA user_version");
    if (!version) {
        return damaged(db.errorText());
    }
    {
        sql::StatementUse use(*version);
        if (use->step() != SQLITE_ROW) {
            return damaged(db.errorText());
        }
        // A version other than the current layout's means the keys get rebuilt, so they are not
        // compared.
        if (use->columnInt(0) != schema::layoutVersion(def)) {
            return std::nullopt;
        }
    }
    // Uncached statements, one per key table and one for the records, so all can be stepped side
    // by side.
    const auto prepare = [&](const std::string& text) {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db.get(), text.c_str(), -1, &raw, nullptr);
        return raw ? std::make_unique<sql::Statement>(raw) : nullptr;
    };
    std::vector<KeyRows> keys;
    for (const KeyDef& key : def.keys) {
        auto rows = prepare("SELECT pos, sort FROM " + schema::keyTable(def, key) + " ORDER BY pos");
        if (!rows) {
            return damaged(db.errorText());
        }
        // Each key's first row is fetched before the walk.
        const bool more = rows->step() == SQLITE_ROW;
        keys.push_back({&key, std::move(rows), more});
    }
    auto records = prepare(
        "SELECT pos, " + schema::dataColumns(def) + " FROM " + schema::table(def) + " ORDER BY pos");
    if (!records) {
        return damaged(db.errorText());
    }
    const auto keyName = [](const KeyDef& key) {
        return QString::fromLatin1(key.label.data(), qsizetype(key.label.size()));
    };
    Record record(def);
    int rc = SQLITE_ROW;
    while ((rc = records->step()) == SQLITE_ROW) {
        const sqlite3_int64 position = records->columnInt(0);
        rowcodec::read(*records, 1, record);
        for (KeyRows& key : keys) {
            // Both sides ascend by position, so a key row below the current record's position
            // names a record that does not exist.
            if (key.more && key.rows->columnInt(0) < position) {
                return damaged(QStringLiteral("the key %1 names a record at position %2 that is not there")
                                   .arg(keyName(*key.key))
                                   .arg(key.rows->columnInt(0)));
            }
            const QByteArray expected = keyValue(record, *key.key);
            const bool listed = key.more && key.rows->columnInt(0) == position;
            // A record whose key value is null need not be listed; any other must be, with equal
            // bytes.
            if (expected.isNull() && !listed) {
                continue;
            }
            // E.g. key rows at 3 and 5: record 3 matches and advances the key to 5; record 4,
            // having a key value, then finds itself unlisted and the file is damaged.
            if (!listed || key.rows->columnBlob(1) != expected) {
                return damaged(QStringLiteral("the key %1 does not match the record at position %2")
                                   .arg(keyName(*key.key))
                                   .arg(position));
            }
            key.more = key.rows->step() == SQLITE_ROW;
        }
    }
    // Any end of the walk but SQLITE_DONE is a read failure.
    if (rc != SQLITE_DONE) {
        return damaged(db.errorText());
    }
    // Key rows left after the last record point past every record.
    for (const KeyRows& key : keys) {
        if (key.more) {
            return damaged(QStringLiteral("the key %1 names a record at position %2 that is not there")
                               .arg(keyName(*key.key))
                               .arg(key.rows->columnInt(0)));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> checkSoundness(sql::Database& db, const FileDef& def)
{
    if (auto fault = checkPages(db)) {
        return fault;
    }
    return checkKeys(db, def);
}

} // namespace kv
