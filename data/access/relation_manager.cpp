/*
 * Ends one counted use; the last one closes the file.
 */
#include "data/access/relation_manager.h"

namespace kv {

void RelationManager::close()
{
    if (uses_ == 0) {
        return;
    }
    if (--uses_ == 0) {
        file_.close();
    }
}

} // namespace kv
