/*
 * A combo box that draws the current row of its model as columns side by side in its edit field,
 * each column the width set for it, cut with an ellipsis where its text does not fit. The same
 * column list drives the painting, the tooltip that shows the whole row when any column is cut,
 * and the accessible description, which holds every non-empty column after the first and is
 * refreshed whenever the current row or the model's data changes.
 */
#include "shell/browse_combo.h"

#include "shell/focus_frame.h"

#include <QAbstractItemModel>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

namespace kv {

void BrowseComboBox::setColumnWidths(std::vector<int> widths)
{
    widths_ = std::move(widths);
    // Unique connections let setColumnWidths be called again without the description being
    // refreshed several times per change.
    connect(this, &QComboBox::currentIndexChanged, this, &BrowseComboBox::describeRow, Qt::UniqueConnection);
    if (QAbstractItemModel* rows = model()) {
        connect(
            rows, &QAbstractItemModel::dataChanged, this, &BrowseComboBox::describeRow, Qt::UniqueConnection);
        connect(
            rows, &QAbstractItemModel::modelReset, this, &BrowseComboBox::describeRow, Qt::UniqueConnection);
    }
    describeRow();
}

QStringList BrowseComboBox::rowTexts() const
{
    QStringList texts;
    for (const ShownColumn& column : shownColumns()) {
        if (const QString text = column.whole.trimmed(); !text.isEmpty()) {
            texts << text;
        }
    }
    return texts;
}

// The value read is the first column; the description says the rest.
void BrowseComboBox::describeRow()
{
    const QStringList texts = rowTexts();
    // The first text is the value a screen reader reads; for the texts "12", "Lengua" and "Pérez"
    // the description becomes "Lengua, Pérez".
    const QString rest = texts.mid(1).join(QStringLiteral(", "));
    if (accessibleDescription() != rest) {
        setAccessibleDescription(rest);
    }
}

QRect BrowseComboBox::textField() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

std::vector<BrowseComboBox::ShownColumn> BrowseComboBox::shownColumns() const
{
    std::vector<ShownColumn> shown;
    const int row = currentIndex();
    if (row < 0 || !model()) {
        return shown;
    }
    const QRect field = textField();
    const QFontMetrics metrics(font());
    int x = field.left();
    for (int c = 0; c < model()->columnCount() && x < field.right(); ++c) {
        // A column without a width set for it takes 80 pixels.
        const int w = c < static_cast<int>(widths_.size()) ? widths_[c] : 80;
        const QModelIndex i = model()->index(row, c);
        // The column's room, or what the box leaves of it.
        const QRect place(x + 3, field.top(), std::min(w, field.right() + 1 - x) - 6, field.height());
        QString whole = model()->data(i, Qt::DisplayRole).toString();
        while (whole.endsWith(QLatin1Char(' '))) {
            whole.chop(1); // a picture's padding is no text to cut
        }
        // When fewer than 6 pixels remain, the place's width is negative, so the elision width is
        // held at zero.
        shown.push_back({place, whole, metrics.elidedText(whole, Qt::ElideRight, std::max(place.width(), 0)),
            model()->data(i, Qt::TextAlignmentRole).toInt()});
        x += w;
    }
    return shown;
}

void BrowseComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style is drawn without the row's own text and icon, so only the columns painted below
    // appear in the field.
    option.currentText.clear();
    option.currentIcon = {};
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (hasFocus()) {
        paintFocusFrame(painter, rect().adjusted(2, 2, -2, -2));
    }
    painter.setClipRect(textField());
    for (const ShownColumn& column : shownColumns()) {
        painter.drawText(column.place, column.alignment | Qt::AlignVCenter, column.shown);
    }
}

bool BrowseComboBox::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip) {
        return QComboBox::event(e);
    }
    const std::vector<ShownColumn> columns = shownColumns();
    // Only columns that reach the field count, so the tooltip appears when a drawn column lost
    // text to the ellipsis, and hides otherwise.
    if (std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.shown != c.whole; })) {
        QToolTip::showText(
            static_cast<QHelpEvent*>(e)->globalPos(), rowTexts().join(QStringLiteral(" · ")), this);
    } else {
        QToolTip::hideText();
    }
    return true;
}

} // namespace kv
