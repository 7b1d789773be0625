#pragma once

// Who may read what the program writes: every file and folder that holds
// records (the data files, the copies, a restore's files) is made for the
// owner alone (0600, folders 0700), whatever the umask. A school that shares
// the data folder between accounts of one group sets [Datos] Permisos=0660
// in KVAPP.INI (or kvadmin's --mode 0660); folders then get the matching
// search bits (0770). The mode is the program's: set once at start.

#include <QString>
#include <optional>

namespace kv::permissions {

constexpr unsigned kOwnerOnly = 0600;

// "0660", "660": read and write bits only, the owner's always included;
// nothing for anything else.
std::optional<unsigned> parseMode(const QString& text);

// The [Datos] Permisos= of KVAPP.INI in `dataDir`: the owner-only mode when
// the entry is missing; nothing when it is there but not a mode.
std::optional<unsigned> fromIni(const QString& dataDir);

void setFileMode(unsigned mode);
unsigned fileMode();
unsigned folderMode(); // the file mode with a search bit where there is a read bit

// Gives a file or folder the program's mode; false when it cannot.
bool applyToFile(const QString& path);
bool applyToFolder(const QString& path);

// Makes `path` (and any missing parent) and gives it the folder mode; a
// folder that was there already is left as it is. `created` tells which.
bool makeFolder(const QString& path, bool* created = nullptr);

// Makes the new folder `path`; false when it exists already (or cannot be
// made), so two programs never get the same one.
bool makeNewFolder(const QString& path);

} // namespace kv::permissions
