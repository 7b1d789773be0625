#include "sheets/report_writer.h"

#include "format/picture.h"
#include "sheets/text_measure.h"

#include <algorithm>

namespace kv::sheets {
namespace {

// Room between a boxed text and its frame.
constexpr double kFrameInset = 0.5;

// A band that ends exactly at the bottom of the detail area fits; decimal
// band heights must not miss that by a rounding error.
constexpr double kFitTolerance = 1e-6;

// A grown text's lines are broken this much narrower than its box, and its
// box is this much taller than they are, so that the painter, measuring at
// its own resolution, still finds room for every line.
constexpr double kLineSlack = 0.3;

// A control as it stands in its band grown by `extra`: rules and boxes that
// span the band's designed height grow with it, what stands below that height
// moves down with the band's bottom, everything else keeps its place.
Control inGrownBand(Control control, double designedHeight, double extra)
{
    QRectF& r = control.rect;
    if (r.top() <= kFitTolerance && r.bottom() >= designedHeight - kFitTolerance) {
        r.setHeight(r.height() + extra);
    } else if (r.top() >= designedHeight - kFitTolerance) {
        r.translate(0, extra);
    }
    return control;
}

bool isText(const Control& control)
{
    return control.kind == Control::Kind::Text || control.kind == Control::Kind::MultiLineText;
}

} // namespace

// A band whose growing text does not fit its designed box: the text broken
// into lines, and the band's room above and below them.
struct ReportWriter::Growth {
    const Band& band;
    const Control& control;
    FontSpec font;
    WrappedLines text;
    double inset; // between the text and its frame
    double above; // from the band's top to the first line
    double below; // from the last line to the band's bottom

    double textHeight(int first, int last) const { return text.height(first, last) + kLineSlack; }
    // The band holding lines `first` to `last`, never lower than designed.
    double height(int first, int last) const
    {
        return std::max(band.height(), above + textHeight(first, last) + below);
    }
};

ReportWriter::ReportWriter(const ReportLayout& layout, const Record& subject, QDate made)
    : layout_(layout)
    , subject_(subject)
    , made_(made)
{
}

void ReportWriter::take(const Record& row)
{
    const std::optional<Growth> growth = growthOf(layout_.detail, row);
    if (layout_.breakOn) {
        const QByteArray value = row.rawText(layout_.breakOn->field);
        if (!lastBreak_ || *lastBreak_ != value) {
            // The break band stays with its first detail: where the detail
            // would not follow it, both start the next page.
            makeRoom(layout_.breakOn->band.height() + firstPartHeight(growth), row, false);
            printFlowing(layout_.breakOn->band, row);
            lastBreak_ = value;
        }
    }
    if (growth) {
        printGrowing(*growth, row);
    } else {
        // Every detail belongs to the run its break band opened.
        makeRoom(layout_.detail.height(), row, layout_.breakOn.has_value());
        printFlowing(layout_.detail, row);
    }
    ++rows_;
    lastRow_ = row;
}

SheetDocument ReportWriter::finish()
{
    if (pageOpen_) {
        closePage(*lastRow_);
    }
    for (std::size_t n = 0; n < pages_.size(); ++n) {
        pageNumber_ = static_cast<int>(n) + 1;
        printBand(pages_[n], layout_.pageMarks, layout_.pageMarks.rect.topLeft(), *lastRow_);
    }
    return {layout_.page, std::move(pages_), rows_};
}

std::optional<ReportWriter::Growth> ReportWriter::growthOf(const Band& band, const Record& row) const
{
    const auto grows
        = std::find_if(band.controls.begin(), band.controls.end(), [](const Control& c) { return c.grows; });
    if (grows == band.controls.end()) {
        return std::nullopt;
    }
    const Control& control = *grows;
    const QString text = valueOf(control.source, row);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const FontSpec font = control.font ? *control.font : band.font ? *band.font : layout_.font;
    const double inset = control.framed ? kFrameInset : 0;
    const double width = control.rect.width() - 2 * inset;
    const WrappedLines asDesigned = wrapLines(font, text, width);
    if (asDesigned.bottoms.empty() || asDesigned.bottoms.back() <= control.rect.height() - 2 * inset) {
        return std::nullopt; // it fits: the band prints as designed
    }
    return Growth {band, control, font, wrapLines(font, text, width - kLineSlack), inset,
        control.rect.top() + inset, inset + band.height() - control.rect.bottom()};
}

// The room a page holds for a detail, under a break band printed again.
double ReportWriter::pageRoom() const
{
    return layout_.detailArea.height() - (layout_.breakOn ? layout_.breakOn->band.height() : 0)
        + kFitTolerance;
}

// The height a detail takes on the page where it starts: whole when a page
// holds it, else the designed height its first part needs at least.
double ReportWriter::firstPartHeight(const std::optional<Growth>& growth) const
{
    if (!growth) {
        return layout_.detail.height();
    }
    const double whole = growth->height(0, static_cast<int>(growth->text.lines.size()));
    return whole <= pageRoom() ? whole : growth->band.height();
}

void ReportWriter::printGrowing(const Growth& growth, const Record& row)
{
    const bool runGoesOn = layout_.breakOn.has_value();
    const int count = static_cast<int>(growth.text.lines.size());
    int first = 0;
    while (first < count) {
        // A part that a new page would hold whole goes there; a text taller
        // than a page starts here when the band's designed height fits.
        const double whole = growth.height(first, count);
        if (!fits(whole) && (whole <= pageRoom() || !fits(growth.band.height()))) {
            startPage(row, runGoesOn);
        }
        int last = first + 1; // at least one line, so that every line is printed
        while (last < count && fits(growth.height(first, last + 1))) {
            ++last;
        }
        printPart(growth, first, last, row);
        first = last;
    }
}

// Lines `first` to `last` of a growing text in their band; the band's other
// texts print with the first part only.
void ReportWriter::printPart(const Growth& growth, int first, int last, const Record& row)
{
    Page& page = pages_.back();
    const Band& band = growth.band;
    const FontSpec& font = band.font ? *band.font : layout_.font;
    const double height = growth.height(first, last);
    const QPointF origin(layout_.detailArea.left(), cursor_);
    for (const Control& control : band.controls) {
        if (&control == &growth.control) {
            Control part = control;
            part.rect.setHeight(
                std::max(control.rect.height(), growth.textHeight(first, last) + 2 * growth.inset));
            const QStringList lines = growth.text.lines.mid(first, last - first);
            printText(
                page, part, growth.font, part.rect.translated(origin), lines.join(QChar::LineSeparator));
        } else if (first == 0 || !isText(control)) {
            printControl(
                page, inGrownBand(control, band.height(), height - band.height()), font, origin, row);
        }
    }
    cursor_ += height;
}

bool ReportWriter::fits(double height) const
{
    return pageOpen_ && cursor_ + height <= layout_.detailArea.bottom() + kFitTolerance;
}

void ReportWriter::makeRoom(double height, const Record& row, bool runGoesOn)
{
    if (!fits(height)) {
        startPage(row, runGoesOn);
    }
}

// Closes the page being filled, if any, and opens the next; a run of records
// that goes on there starts it with its break band, marked as continued.
void ReportWriter::startPage(const Record& row, bool runGoesOn)
{
    if (pageOpen_) {
        closePage(row);
    }
    Page& page = pages_.emplace_back();
    pageOpen_ = true;
    printBand(page, layout_.form, layout_.form.rect.topLeft(), row);
    printBand(page, layout_.header, layout_.header.rect.topLeft(), row);
    cursor_ = layout_.detailArea.top();
    if (runGoesOn && layout_.breakOn) {
        const Band& band = layout_.breakOn->band;
        const QPointF origin(layout_.detailArea.left(), cursor_);
        printBand(page, band, origin, row);
        for (const Control& control : layout_.breakOn->continued) {
            printControl(page, control, band.font ? *band.font : layout_.font, origin, row);
        }
        cursor_ += band.height();
    }
}

void ReportWriter::printFlowing(const Band& band, const Record& row)
{
    printBand(pages_.back(), band, {layout_.detailArea.left(), cursor_}, row);
    cursor_ += band.height();
}

void ReportWriter::closePage(const Record& row)
{
    printBand(pages_.back(), layout_.footer, layout_.footer.rect.topLeft(), row);
    pageOpen_ = false;
}

void ReportWriter::printBand(Page& page, const Band& band, QPointF origin, const Record& row)
{
    const FontSpec& font = band.font ? *band.font : layout_.font;
    for (const Control& control : band.controls) {
        printControl(page, control, font, origin, row);
    }
}

void ReportWriter::printControl(
    Page& page, const Control& control, const FontSpec& font, QPointF origin, const Record& row)
{
    const QRectF rect = control.rect.translated(origin);
    switch (control.kind) {
    case Control::Kind::Box:
        page.items.emplace_back(PageBox {rect, control.border, control.fill});
        return;
    case Control::Kind::Line:
        page.items.emplace_back(PageLine {QLineF(rect.topLeft(), rect.bottomRight()), control.border});
        return;
    case Control::Kind::Text:
    case Control::Kind::MultiLineText:
        printText(page, control, control.font ? *control.font : font, rect, valueOf(control.source, row));
        return;
    }
}

void ReportWriter::printText(
    Page& page, const Control& control, const FontSpec& font, QRectF box, const QString& text)
{
    if (control.framed) {
        page.items.emplace_back(PageBox {box, Qt::black, QColor()});
        box.adjust(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
    }
    if (text.isEmpty()) {
        return; // blank values print nothing; lines and frames stand regardless
    }

    Qt::Alignment align = control.align;
    if (control.rect.width() < 0 || control.rect.height() < 0) {
        const QSizeF natural = textSize(font, text);
        double width = natural.width();
        // A number keeps the room of its positions and stands at their right.
        const Picture picture = Picture::parse(control.source.picture);
        if (picture.kind == Picture::Kind::Number && picture.width > 0) {
            width = std::max(width, digitsWidth(font, picture.width));
            align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
        }
        if (control.rect.width() < 0) {
            box.setWidth(width);
        }
        if (control.rect.height() < 0) {
            box.setHeight(natural.height());
        }
    }
    if (control.indent != 0) {
        if (align & Qt::AlignRight) {
            box.setRight(box.right() - control.indent);
        } else if (align & Qt::AlignLeft) {
            box.setLeft(box.left() + control.indent);
        }
    }
    page.items.emplace_back(
        PageText {box, text, font, align, control.rotation, control.kind == Control::Kind::MultiLineText});
}

QString ReportWriter::valueOf(const Source& source, const Record& row) const
{
    switch (source.kind) {
    case Source::Kind::Literal:
        return source.literal;
    case Source::Kind::RowField:
        return formatField(row, source.index, Picture::parse(source.picture));
    case Source::Kind::RowMemo:
        return formatMemo(row, source.index, Picture::parse(source.picture));
    case Source::Kind::SubjectField:
        return formatField(subject_, source.index, Picture::parse(source.picture));
    case Source::Kind::RowCount:
        return Picture::parse(source.picture).number(rows_);
    case Source::Kind::PageNumber:
        return source.literal.arg(pageNumber_).arg(pages_.size());
    case Source::Kind::PrintDate:
        return source.literal.arg(Picture::parse(source.picture).date(Date::fromQDate(made_)));
    }
    return {};
}

} // namespace kv::sheets
