#pragma once

// The table every list is drawn in. A list that does not hold the keyboard
// focus moves its highlight without telling a screen reader that it took
// the focus: only the control with the focus reports it.

#include <QTableView>

namespace kv {

class ListView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    ~ListView() override;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};

} // namespace kv
