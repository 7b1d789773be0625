#include "shell/browse_delegate.h"

#include <QApplication>
#include <QPainter>

namespace kv {
namespace {

bool holdsFocus(const QWidget* list)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == list || list->isAncestorOf(focus));
}

} // namespace

// A light greyish blue: the row still reads as highlighted, black on it.
const QColor BrowseDelegate::kInactiveText = Qt::black;
const QColor BrowseDelegate::kInactiveBackground = QColor(185, 209, 234);

BrowseDelegate::BrowseDelegate(const BrowseModel& model, const DialogUnits& du, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , du_(du)
{
}

void BrowseDelegate::setHighlight(const QColor& text, const QColor& background)
{
    highlightText_ = text;
    highlightBackground_ = background;
}

void BrowseDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ListColumn& f = model_.columns()[index.column()].format;
    const bool selected = option.state & QStyle::State_Selected;
    QColor background = option.palette.color(QPalette::Base);
    QColor text = option.palette.color(QPalette::Text);
    if (selected) {
        const bool focused = !followsFocus_ || !option.widget || holdsFocus(option.widget);
        background = f.selectedBackground.value_or(focused ? highlightBackground_ : kInactiveBackground);
        text = f.selectedText.value_or(focused ? highlightText_ : kInactiveText);
    } else {
        background = f.background.value_or(background);
        text = f.text.value_or(text);
    }
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, background);
    painter->setPen(text);
    painter->setFont(option.font);
    const int indent = du_.xToPixels(f.indent) + 1;
    const QRect textRect = r.adjusted(indent, 0, -indent, 0);
    const QString shown = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, static_cast<int>(f.align | Qt::AlignVCenter),
        option.fontMetrics.elidedText(shown, Qt::ElideNone, textRect.width()));
    painter->setPen(QColor(160, 160, 160));
    if (f.border) {
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    if (f.underline) {
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
}

} // namespace kv
