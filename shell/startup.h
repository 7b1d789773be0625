#pragma once

// Start-up: where the data files are kept, and the start-up timing hook.

#include "data/storage_choice.h"

#include <QString>

namespace kv {

class AppState;

// The folder `directory`, unless its KVAPP.INI names a school server in
// section [Datos], entry Servidor= (a libpq connection string). A
// connection string with a password in it is refused: see StorageChoice.
StorageChoice storageChoice(const QString& directory);

// What the program does once its services are up, before the first window:
// the mode of the files it writes is taken from KVAPP.INI ([Datos] Permisos=);
// on the school server the server is reached at once, so that one that
// cannot be reached ends the program with the file-open message before
// the teacher types anything. Then the daily copy (of a folder only).
void startUp(AppState& app);

// When KVAPP_STARTUP_PROBE is set, the program ends as soon as the first
// window is shown: the start-up benchmark times that.
void startupReached();

} // namespace kv
