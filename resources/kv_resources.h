#pragma once

#include <QIcon>
#include <QString>

namespace kv {

// A button icon by its name in resources/icons ("OK04", "SALIR", ...), at
// every size it was drawn in; a null icon for a name that has none. The
// pixels are compiled into the program: no plugin is loaded to show them.
QIcon buttonIcon(const QString& name);

} // namespace kv
