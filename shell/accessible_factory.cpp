/*
 * A static set remembers each factory passed, so the toolkit receives any given factory only once.
 */
#include "shell/accessible_factory.h"

#include <set>

namespace kv {

void installAccessibleFactoryOnce(QAccessible::InterfaceFactory factory)
{
    static std::set<QAccessible::InterfaceFactory> installed;
    if (installed.insert(factory).second) {
        QAccessible::installFactory(factory);
    }
}

} // namespace kv
