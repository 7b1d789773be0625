/*
 * Paints each cell from its column's format and decides when a cell gets a tooltip. paint fills
 * the background, draws the display text inside an indent taken from dialog units, then adds grey
 * border and underline lines. A selected row takes the format's own selection colours when it has
 * them; otherwise it uses the colours from setHighlight, or the inactive pair when focus following
 * is on and neither the list nor its cell editor holds the focus. helpEvent asks cutsText whether
 * the cell cuts its text, and only then shows the tooltip-role text as wrapped rich text.
 */
#include "shell/browse_delegate.h"

#include "shell/edit_in_place.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace kv {
namespace {

// A cell editor counts as the list's own through its list(), even when it is not a child of the
// list; otherwise the focus widget must be the list or lie inside it, and no focus widget at all
// gives false.
bool holdsFocus(const QWidget* list)
{
    const QWidget* focus = QApplication::focusWidget();
    if (const auto* editor = qobject_cast<const CellEditor*>(focus)) {
        return editor->list() == list;
    }
    return focus && (focus == list || list->isAncestorOf(focus));
}

// A tooltip's lines wrap at about this many characters.
constexpr int kTipColumns = 70;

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
        // With focus following off, or with no widget in the option, the row always gets the
        // full-colour highlight.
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
    const QRect shownRect = textRect(option, index);
    const QString shown = index.data(Qt::DisplayRole).toString();
    painter->drawText(shownRect, static_cast<int>(f.align | Qt::AlignVCenter),
        option.fontMetrics.elidedText(shown, Qt::ElideNone, shownRect.width()));
    painter->setPen(QColor(160, 160, 160));
    if (f.border) {
        painter->drawLine(r.topRight(), r.bottomRight());
    }
    if (f.underline) {
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
}

QRect BrowseDelegate::textRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The indent is one pixel more than the format asks and applies on both sides: an indent of 3
    // px becomes 4, so the text rect is 8 px narrower than the cell.
    const int indent = du_.xToPixels(model_.columns()[index.column()].format.indent) + 1;
    return option.rect.adjusted(indent, 0, -indent, 0);
}

bool BrowseDelegate::cutsText(
    const QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString whole = index.data(Qt::ToolTipRole).toString();
    const QString shown = index.data(Qt::DisplayRole).toString();
    if (whole.isEmpty()) {
        return false;
    }
    // The model's display text is picture-formatted and on one line, so it differs from the stored
    // text whenever either change applied.
    if (shown != whole) {
        return true; // cut by the picture, or its line breaks shown as spaces
    }
    // Cut by the column's width, or by the list's edge.
    QStyleOptionViewItem visible = option;
    // Clipping to the viewport makes a cell that runs past the list's right edge count as cutting
    // its text.
    visible.rect = option.rect.intersected(view->viewport()->rect());
    return option.fontMetrics.horizontalAdvance(shown) > textRect(visible, index).width();
}

bool BrowseDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    if (!cutsText(view, option, index)) {
        QToolTip::hideText();
        // Returning true consumes the event, so the base class shows no tooltip of its own.
        return true;
    }
    // As rich text the tooltip wraps long lines, here in a column of a
    // readable width; the text's own line breaks stay where they are.
    QString whole = index.data(Qt::ToolTipRole).toString();
    // Without this, splitting on \n would leave a \r at the end of each line and skew the measured
    // widths.
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetrics tipMetrics(QToolTip::font());
    int widest = 0;
    for (const QString& line : whole.split(QLatin1Char('\n'))) {
        widest = std::max(widest, tipMetrics.horizontalAdvance(line));
    }
    // Two pixels more than the widest line, capped at 70 average characters: at 7 px per character
    // the cap is 490, so a 300 px line gives a table 302 px wide.
    const int width = std::min(widest + 2, tipMetrics.averageCharWidth() * kTipColumns);
    // The text is HTML-escaped so it shows literally, and passing the cell's rect hides the tip
    // once the pointer leaves that cell.
    QToolTip::showText(event->globalPos(),
        QStringLiteral("<table width=\"%1\"><tr><td style=\"white-space:pre-wrap\">%2</td></tr></table>")
            .arg(width)
            .arg(whole.toHtmlEscaped()),
        view->viewport(), option.rect);
    return true;
}

} // namespace kv
