/*
 * Builds the summary sheet. The summary picture is laid out once as a single tall strip from the
 * top of the content area, then cut into pages of equal height. Blocks the picture marks as whole
 * are first pushed down past a page boundary. Each item then goes to the page its middle falls on
 * and is shifted up by the height of the pages before it. Finally each page gets the title,
 * teacher, rules, print date and page count, placed ahead of its items.
 */
#include "sheets/summary_sheet.h"

#include <cmath>

namespace kv::sheets {
namespace {

// Report units (1/25 inch) of A4 landscape, and where the pictures go.
constexpr double kPaperWidth = 292;
constexpr double kTop = 24;
constexpr double kBottom = 196;
constexpr double kLeft = 10;
constexpr double kRowHalf = 3; // the items of a row share their middle, 3 units below its top

// Vertical middle of any item, the point that decides its page.
double middleOf(const PageItem& item)
{
    return std::visit(
        [](const auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, PageLine>) {
                return (it.line.y1() + it.line.y2()) / 2;
            } else if constexpr (std::is_same_v<T, PageText>) {
                return it.box.center().y();
            } else {
                return it.rect.center().y();
            }
        },
        item);
}

// A negative by moves the item down.
void moveUp(PageItem& item, double by)
{
    std::visit(
        [by](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, PageLine>) {
                it.line.translate(0, -by);
            } else if constexpr (std::is_same_v<T, PageText>) {
                it.box.translate(0, -by);
            } else {
                it.rect.translate(0, -by);
            }
        },
        item);
}

// Pushes a block a page would cut, with everything below it, on to the next
// page (a block taller than a page is cut all the same).
void keepBlocksWhole(std::vector<PageItem>& items, const SummaryPicture& picture, double room)
{
    double pushed = 0;
    for (auto [top, bottom] : picture.wholeBlocks) {
        top += pushed;
        bottom += pushed;
        // Top of the page after the one the block starts on. With top 180 and room 169: floor(156
        // / 169) = 0, so 24 + 169 = 193.
        const double nextPage = kTop + room * (std::floor((top - kTop) / room) + 1);
        // A block ending above that line, or taller than a page, stays where it is; a block with
        // top 180 and bottom 200 is pushed down by 13.
        if (bottom <= nextPage || bottom - top > room) {
            continue;
        }
        const double by = nextPage - top;
        for (PageItem& item : items) {
            // Items from the block's top down move, and pushed carries the shift over to the later
            // blocks' picture coordinates.
            if (middleOf(item) >= top) {
                moveUp(item, -by);
            }
        }
        pushed += by;
    }
}

PageText text(QRectF box, const QString& s, double points, bool bold, Qt::Alignment align)
{
    return PageText {box, s, FontSpec {QStringLiteral("Calibri"), points, bold}, align};
}

} // namespace

SheetDocument buildSummarySheet(const ClassSummary& summary, const QString& subject, const QString& teacher,
    const SummaryWeeks& weeks, QDate made)
{
    const SummaryPicture picture
        = layOutSummary(summary, weeks, {kLeft, kTop + kRowHalf}, kPaperWidth - 2 * kLeft);
    // Rows go whole to the page their middle falls on.
    const double room = kBottom - kTop - kRowHalf;
    SheetDocument doc;
    doc.setup.documentName = QStringLiteral("Planilla");
    std::vector<PageItem> placed = picture.page.items;
    keepBlocksWhole(placed, picture, room);
    for (PageItem item : placed) {
        // Items above kTop clamp to page 0. With room 169, a middle at 200 gives floor(176 / 169)
        // = 1, and the item is moved up 169 to 31.
        const auto page = static_cast<std::size_t>(std::max(0.0, std::floor((middleOf(item) - kTop) / room)));
        if (doc.pages.size() <= page) {
            doc.pages.resize(page + 1);
        }
        moveUp(item, room * static_cast<double>(page));
        doc.pages[page].items.push_back(std::move(item));
    }
    // An empty picture still yields one page carrying the frame.
    if (doc.pages.empty()) {
        doc.pages.resize(1);
    }
    // rows counts the bars drawn.
    doc.rows = static_cast<int>(picture.bars.size());
    const int count = static_cast<int>(doc.pages.size());
    for (int i = 0; i < count; ++i) {
        std::vector<PageItem> frame {
            text({kLeft, 6, 180, 8}, QStringLiteral("Resumen del curso — ") + subject, 14, true,
                Qt::AlignLeft | Qt::AlignVCenter),
            text({kLeft, 14, 180, 6}, teacher, 10, true, Qt::AlignLeft | Qt::AlignVCenter),
            PageLine {{kLeft, kTop - 1, kPaperWidth - kLeft, kTop - 1}, QColor(128, 128, 128)},
            PageLine {{kLeft, kBottom + 1, kPaperWidth - kLeft, kBottom + 1}, QColor(128, 128, 128)},
            text({kLeft, kBottom + 2, 120, 5},
                QStringLiteral("Impreso el ") + made.toString(QStringLiteral("dd/MM/yyyy")), 8, false,
                Qt::AlignLeft | Qt::AlignVCenter),
            text({kPaperWidth - kLeft - 60, kBottom + 2, 60, 5},
                QStringLiteral("Página %1 de %2").arg(i + 1).arg(count), 8, false,
                Qt::AlignRight | Qt::AlignVCenter),
        };
        auto& items = doc.pages[static_cast<std::size_t>(i)].items;
        // Inserted at the front of each page's list.
        items.insert(items.begin(), frame.begin(), frame.end());
    }
    return doc;
}

} // namespace kv::sheets
