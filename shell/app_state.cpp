#include "shell/app_state.h"

#include "shell/startup.h"

#include <QDir>

namespace kv {

AppState::AppState(const QString& directory)
    : AppState(storageChoice(directory))
{
}

AppState::AppState(StorageChoice choice)
    : where(std::move(choice))
    , ini(QDir(where.folder).filePath(QStringLiteral("KVAPP.INI")))
    , storage(makeStorage(where))
    , dict(errors, *storage)
{
    ini.init();
}

// The INI service writes its sector list back before the data dictionary
// is torn down (the members, after this body).
AppState::~AppState()
{
    ini.kill();
}

} // namespace kv
