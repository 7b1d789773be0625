/*
 * Draws a sheet's finished pages on a paint device. paintDocument opens one QPainter on a paged
 * device, picks the range of pages and hands each page to paintPage with the device's logical
 * resolution. paintPage walks the page's items in drawing order and sends each box, line or text
 * to its own routine, with Units turning report units (1/25 inch) into device dots. pageLayoutFor
 * gives the paper with zero margins, so positions count from the paper's corner.
 */
#include "sheets/page_painter.h"

#include "sheets/text_measure.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace kv::sheets {
namespace {

// The thinnest rule that still shows on paper and at preview zoom.
constexpr double kRuleWidth = 0.12;

// Dots per report unit on each axis; at 300 dpi both factors are 300 / 25 = 12.
class Units {
public:
    Units(double dpiX, double dpiY)
        : x_(dpiX / kUnitsPerInch)
        , y_(dpiY / kUnitsPerInch)
    {
    }
    QPointF point(QPointF p) const { return {p.x() * x_, p.y() * y_}; }
    QRectF rect(const QRectF& r) const { return {point(r.topLeft()), point(r.bottomRight())}; }
    // Rule widths scale by the horizontal factor only.
    double width(double units) const { return units * x_; }

private:
    double x_;
    double y_;
};

void paintBox(QPainter& painter, const Units& u, const PageBox& box)
{
    QPen pen(box.border, u.width(kRuleWidth));
    pen.setJoinStyle(Qt::MiterJoin);
    // An invalid border colour means no pen, so only the fill shows.
    painter.setPen(box.border.isValid() ? pen : QPen(Qt::NoPen));
    painter.setBrush(box.fill.isValid() ? QBrush(box.fill) : QBrush(Qt::NoBrush));
    painter.drawRect(u.rect(box.rect));
    // The hatch is filled after the rectangle so that it lies over the fill, in the border's
    // colour.
    if (box.hatch != Qt::NoBrush) {
        painter.fillRect(u.rect(box.rect), QBrush(box.border, box.hatch));
    }
}

void paintLine(QPainter& painter, const Units& u, const PageLine& line)
{
    // Flat caps keep a rule's ends at its end points instead of running half a pen width past
    // them.
    painter.setPen(QPen(line.colour, u.width(kRuleWidth), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(u.point(line.line.p1()), u.point(line.line.p2()));
}

// A wrapped text shows the lines that fit its area whole; a line the area's
// bottom would cut through is left out, with those after it.
void drawWrapped(QPainter& painter, const QRectF& area, Qt::Alignment align, const QString& text)
{
    QTextLayout layout(withLineSeparators(text), painter.font(), painter.device());
    layout.setTextOption(QTextOption(align & Qt::AlignHorizontal_Mask));
    // The leading is clamped at zero, so a font reporting negative leading cannot pull the lines
    // closer.
    const qreal leading = std::max(0.0, QFontMetricsF(painter.font(), painter.device()).leading());
    const PlacedLines placed = placeLines(layout, area.width(), leading, area.height());
    qreal offset = 0;
    if (align & Qt::AlignBottom) {
        offset = area.height() - placed.height;
    } else if (align & Qt::AlignVCenter) {
        offset = (area.height() - placed.height) / 2;
    }
    for (int i = 0; i < placed.count; ++i) {
        layout.lineAt(i).draw(&painter, area.topLeft() + QPointF(0, offset));
    }
}

void paintText(QPainter& painter, const Units& u, const PageText& text)
{
    const QRectF box = u.rect(text.box);
    painter.save();
    // Intersecting keeps any clip the caller has already set; the save above lets restore undo it,
    // along with the font and the transform.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setFont(fontFor(text.font));
    painter.setPen(Qt::black);
    // Rotated about the box's centre; a quarter turn lays the text along the
    // box's height.
    painter.translate(box.center());
    // Normalised to 0..3 even for negative angles: -900 gives ((-1 % 4) + 4) % 4 = 3, and 450
    // gives 0.
    const int quarterTurns = ((text.rotation / 900) % 4 + 4) % 4;
    // The value is counter-clockwise, while QPainter::rotate turns clockwise on the page, hence
    // the minus sign.
    painter.rotate(-text.rotation / 10.0);
    const bool across = quarterTurns % 2 == 1;
    const double w = across ? box.height() : box.width();
    const double h = across ? box.width() : box.height();
    // The area is centred on the translated origin, so the turn happens about the box's centre.
    const QRectF area(-w / 2, -h / 2, w, h);
    if (text.wrap) {
        drawWrapped(painter, area, text.align, text.text);
    } else {
        painter.drawText(area, static_cast<int>(text.align), text.text);
    }
    painter.restore();
}

} // namespace

QPageLayout pageLayoutFor(const PageSetup& setup)
{
    // No margins: the pages' coordinates already start at the paper's top-left corner.
    return QPageLayout(
        QPageSize(setup.paper), setup.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPage(QPainter& painter, const Page& page, double dpiX, double dpiY)
{
    const Units u(dpiX, dpiY);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PageItem& item : page.items) {
        std::visit(
            [&](const auto& it) {
                using T = std::decay_t<decltype(it)>;
                if constexpr (std::is_same_v<T, PageBox>) {
                    paintBox(painter, u, it);
                } else if constexpr (std::is_same_v<T, PageLine>) {
                    paintLine(painter, u, it);
                } else {
                    paintText(painter, u, it);
                }
            },
            item);
    }
    painter.restore();
}

bool paintDocument(QPagedPaintDevice& device, const SheetDocument& document, int fromPage, int toPage)
{
    const int count = static_cast<int>(document.pages.size());
    // Page numbers are 1-based. With 13 pages, 0 to 0 prints 1 to 13 and 3 to 20 prints 3 to 13;
    // when first exceeds last, no page is drawn.
    const int first = std::max(fromPage, 1);
    const int last = toPage > 0 ? std::min(toPage, count) : count;
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    for (int n = first; n <= last; ++n) {
        // begin already supplies the first page, so a new page is only requested between pages.
        if (n > first) {
            device.newPage();
        }
        paintPage(painter, document.pages[static_cast<std::size_t>(n - 1)], device.logicalDpiX(),
            device.logicalDpiY());
    }
    // Reports whether the painter ended cleanly.
    return painter.end();
}

} // namespace kv::sheets
