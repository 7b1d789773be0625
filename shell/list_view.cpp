#include "shell/list_view.h"

namespace kv {

ListView::~ListView()
{
    // The focus leaves while the view is still whole: the focus-out that
    // QWidget's own destructor would send reaches event filters that use the
    // view as a view, when only a QWidget is left of it.
    clearFocus();
}

void ListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (hasFocus()) {
        QTableView::currentChanged(current, previous); // tells a screen reader of the focused cell
    } else {
        QAbstractItemView::currentChanged(current, previous);
    }
}

} // namespace kv
