#pragma once

// Where a program keeps the five record files: the data folder, or the
// school server named by a libpq connection string. KVAPP and kvadmin make
// their Storage here and nowhere else.

#include "data/store/storage.h"

#include <QString>
#include <memory>

namespace kv {

struct StorageChoice {
    QString folder; // the data folder; KVAPP.INI and the backups folder are there in any case
    QString server; // a libpq connection string; empty: the files are kept in the folder
    // Why the server named is not used (a password written where others read
    // it). Every file then fails to open with this reason.
    QString refusal;

    bool onServer() const { return !server.isEmpty() || !refusal.isEmpty(); }
    // As shown to the user: the folder, or the database and host.
    QString describe() const;
};

// Not empty when `conninfo` holds a password: the reason to refuse it,
// naming `where` it was written. Passwords belong in ~/.pgpass, the service
// file or PGPASSWORD, never beside the program's settings.
QString passwordRefusal(const QString& conninfo, const QString& where);

// True when `text` is a connection string ("postgresql://…",
// "host=… dbname=…", "service=…") rather than the name of a folder.
bool namesServer(const QString& text);

std::unique_ptr<Storage> makeStorage(const StorageChoice& choice);

} // namespace kv
