#pragma once

// Paints list cells as their format asks: fixed colours, indent, a border
// line at the column's right edge, underlining, the highlighted row's colours
// (lighter while the list does not hold the focus).

#include "format/dialog_units.h"
#include "shell/browse_model.h"
#include "shell/theme.h"

#include <QStyledItemDelegate>

namespace kv {

class BrowseDelegate : public QStyledItemDelegate {
public:
    BrowseDelegate(const BrowseModel& model, const DialogUnits& du, QObject* parent);

    void setHighlight(const QColor& text, const QColor& background);
    // The highlight in full colour only while the list (or its cell editor)
    // holds the focus, else in the inactive colours.
    void setFollowsFocus(bool follows) { followsFocus_ = follows; }

    static const QColor kInactiveText;
    static const QColor kInactiveBackground;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell that cuts its text shows it whole in a tooltip; one that shows
    // all of it has none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

private:
    QRect textRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool cutsText(
        const QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    const BrowseModel& model_;
    DialogUnits du_;
    QColor highlightText_ = Qt::white;
    QColor highlightBackground_ = theme::kEmphasis;
    bool followsFocus_ = false;
};

} // namespace kv
