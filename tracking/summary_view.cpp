/*
 * Draws a class summary as a picture of bars with the same page painter the sheets use, laid out
 * in report units of 1/25 inch that are converted to pixels through the widget's logical DPI.
 * `showSummary` stores the figures and lays the picture out for the current width, and
 * `resizeEvent` lays it out again. `current_` is shared state: `highlight` sets it and republishes
 * the bar's text as the accessible description, `paintEvent` frames it, and clicks and keys move
 * it. `choose` turns a bar into either `studentChosen` or `contentChosen`.
 */
#include "tracking/summary_view.h"

#include "sheets/page_painter.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace kv {

SummaryView::SummaryView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Resumen de la materia"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void SummaryView::showSummary(ClassSummary summary, sheets::SummaryWeeks weeks)
{
    summary_ = std::move(summary);
    weeks_ = std::move(weeks);
    layOut();
    // Keeps the previous highlight within the new bar count. For example, 5 bars and `current_` 7
    // give 4; with no bars the upper bound is max(0, -1) = 0.
    highlight(std::clamp(current_, 0, std::max(0, static_cast<int>(picture_.bars.size()) - 1)));
    update();
}

double SummaryView::unitsPerPixel() const
{
    // At 96 DPI this is 25/96, about 0.26 units per pixel.
    return 25.0 / logicalDpiX(); // report units are 1/25 inch
}

void SummaryView::layOut()
{
    const double u = unitsPerPixel();
    // The origin {2, 2} and the width minus 4 leave a 2-unit margin on each side. For example, 960
    // px at 96 DPI is 250 units, so the picture is 246 wide.
    picture_ = sheets::layOutSummary(summary_, weeks_, {2, 2}, width() * u - 4);
    // Adds 6 units under the picture and converts to pixels. A 100-unit picture at 96 DPI needs
    // about 407 px, so an enclosing scroll area can scroll it.
    setMinimumHeight(static_cast<int>((picture_.height + 6) / u));
}

QString SummaryView::barText(int bar) const
{
    if (bar < 0 || bar >= static_cast<int>(picture_.bars.size())) {
        return {};
    }
    const sheets::SummaryBar& b = picture_.bars[bar];
    if (b.kind == sheets::SummaryBar::Kind::Content) {
        // Content bars index `summary_.contents`, but student bars index `picture_.students`, the
        // list the layout produced.
        const ContentFigures& c = summary_.contents[b.index];
        return sheets::describeCounts(QStringLiteral("Contenido ") + c.content, c.counts);
    }
    const StudentFigures& s = picture_.students[b.index];
    return sheets::describeCounts(QStringLiteral("Alumno ") + s.name, s.counts);
}

QString SummaryView::describe() const
{
    QStringList lines;
    for (int i = 0; i < static_cast<int>(picture_.bars.size()); ++i) {
        lines << barText(i);
    }
    return lines.join(u'\n');
}

QRect SummaryView::barArea(int bar) const
{
    if (bar < 0 || bar >= static_cast<int>(picture_.bars.size())) {
        return {};
    }
    const double u = unitsPerPixel();
    const QRectF r = picture_.bars[bar].rect;
    // Divides each side by units-per-pixel to turn report units into widget pixels.
    return QRectF(r.left() / u, r.top() / u, r.width() / u, r.height() / u).toRect();
}

// The scroll area the view is shown in, if any.
QScrollArea* SummaryView::scrollArea() const
{
    // A scroll area's widget sits inside its viewport, so the area is the grandparent, not the
    // parent.
    return parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr;
}

void SummaryView::highlight(int bar)
{
    current_ = bar;
    setAccessibleDescription(barText(bar));
    update();
    // The change is announced only while the view has focus; otherwise only the description is
    // stored.
    if (hasFocus()) {
        QAccessibleEvent e(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&e);
    }
}

void SummaryView::choose(int bar)
{
    if (bar < 0 || bar >= static_cast<int>(picture_.bars.size())) {
        return;
    }
    const sheets::SummaryBar& b = picture_.bars[bar];
    if (b.kind == sheets::SummaryBar::Kind::Student) {
        emit studentChosen(picture_.students[b.index].name);
    } else {
        const ContentFigures& c = summary_.contents[b.index];
        emit contentChosen(c.content, c.learning);
    }
}

void SummaryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    sheets::paintPage(painter, picture_.page, logicalDpiX(), logicalDpiY());
    // With no bars, 0 < 0 is false and no frame is drawn; the frame is one pixel wider than the
    // bar on each side.
    if (hasFocus() && current_ < static_cast<int>(picture_.bars.size())) {
        painter.setPen(QPen(QColor(0, 128, 255), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(barArea(current_).adjusted(-1, 0, 1, 0));
    }
}

void SummaryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture depends on the width, so every resize lays it out again; `current_` is left as
    // it was.
    layOut();
}

void SummaryView::mousePressEvent(QMouseEvent* event)
{
    const double u = unitsPerPixel();
    // The click is converted into report units so it can be tested against the bars' rectangles.
    const QPointF at = event->position() * u;
    for (int i = 0; i < static_cast<int>(picture_.bars.size()); ++i) {
        if (picture_.bars[i].rect.contains(at)) {
            setFocus(Qt::MouseFocusReason);
            highlight(i);
            choose(i);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

// A bar highlighted by the keys stays in sight; the view is not moved
// when it is only read again.
void SummaryView::bringIntoSight(int bar)
{
    if (QScrollArea* area = scrollArea()) {
        const QRect r = barArea(bar);
        area->ensureVisible(r.center().x(), r.center().y(), 0, r.height());
    }
}

void SummaryView::keyPressEvent(QKeyEvent* event)
{
    const int last = static_cast<int>(picture_.bars.size()) - 1;
    const int before = current_;
    switch (event->key()) {
    case Qt::Key_Down:
        // With no bars `last` is -1, so the highlight stays at 0.
        highlight(std::min(current_ + 1, std::max(last, 0)));
        break;
    case Qt::Key_Up:
        highlight(std::max(current_ - 1, 0));
        break;
    case Qt::Key_Home:
        highlight(0);
        break;
    case Qt::Key_End: // the last bar, and the weekly line under it
        highlight(std::max(last, 0));
        if (QScrollArea* area = scrollArea()) {
            // The bottom pixel row of the widget is scrolled into view, which also brings the
            // weekly line below the bars into sight.
            area->ensureVisible(0, height() - 1, 0, 0);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(current_);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
    // End has already scrolled to the bottom, and keys that leave the highlight where it was, such
    // as Enter, do not move the view.
    if (current_ != before && event->key() != Qt::Key_End) {
        bringIntoSight(current_);
    }
}

} // namespace kv
