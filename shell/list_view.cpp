#include "shell/list_view.h"

namespace kv {

void ListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (hasFocus()) {
        QTableView::currentChanged(current, previous); // tells a screen reader of the focused cell
    } else {
        QAbstractItemView::currentChanged(current, previous);
    }
}

} // namespace kv
