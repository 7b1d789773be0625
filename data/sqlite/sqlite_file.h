#pragma once

// What the store of a SQLite record file and its opening share: the file's
// layout, its path, the open connection, whether it may be written, the
// text of the last failure and the wait for locks other programs hold.

#include "data/record/schema.h"
#include "data/sqlite/sqlite_db.h"
#include "data/sqlite/sqlite_settings.h"
#include "data/sqlite/table_schema.h"

#include <QString>
#include <chrono>

namespace kv {

struct SqliteFile {
    SqliteFile(const FileDef& fileDef, QString filePath)
        : def(fileDef)
        , sqlText(schema::statements(fileDef))
        , path(std::move(filePath))
    {
    }

    // The busy handler of the connection (`file` is the SqliteFile): each
    // operation waits once for `lockWait`; the statements of an opening
    // share one wait.
    static int onLockMet(void* file, int attempt);

    const FileDef& def;
    const schema::StatementTexts& sqlText;
    QString path;
    sql::Database db;
    bool readOnly = false;
    // Reads beside a batch of this process's own on the same file: its
    // batches only read, and take no write lock, which that batch holds.
    bool readsBesideBatch = false;
    QString lastError;
    std::chrono::milliseconds lockWait {detail::kBusyWaitMs};
    std::chrono::steady_clock::time_point lockDeadline;
    bool opening = false; // while opening, every lock met shares one wait
};

} // namespace kv
