/*
 * Measures and wraps text in report units against a one-pixel image set to 1200 dots per inch, so
 * sizes follow printer-resolution metrics rather than the screen. Font metrics are cached per
 * face, size and boldness and shared by textSize, digitsWidth and wrapLines. placeLines breaks and
 * stacks lines in device pixels; wrapLines converts its width to pixels, runs it, then reads each
 * line's text, top and bottom back in units.
 */
#include "sheets/text_measure.h"

#include "format/dialog_units.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace kv::sheets {
namespace {

constexpr double kMeasureDpi = 1200.0;
constexpr double kUnitsPerPixel = kUnitsPerInch / kMeasureDpi;

// A device at printer resolution, only for its metrics.
const QImage& measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // The resolution is stored per metre: 1200 / 0.0254 is about 47244.09, and the + 0.5
        // rounds it to 47244.
        const int dotsPerMeter = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Metrics are built once per font: a sheet measures the same few fonts on
// every page.
const QFontMetricsF& metricsFor(const FontSpec& style)
{
    // An entry is built on first use and never removed, so the returned reference stays valid for
    // the rest of the program.
    static std::map<std::tuple<QString, double, bool>, std::unique_ptr<QFontMetricsF>> cache;
    auto& slot = cache[{style.face, style.points, style.bold}];
    if (!slot) {
        slot = std::make_unique<QFontMetricsF>(fontFor(style), &measureDevice());
    }
    return *slot;
}

} // namespace

QFont fontFor(const FontSpec& style)
{
    QFont font = kvFont(style.face, style.points, style.bold);
    // No ligatures: with them "ti" became one glyph that PDF readers cannot
    // turn back into text ("Matemática" was found as "Matemá ca").
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QSizeF textSize(const FontSpec& style, const QString& text)
{
    const QFontMetricsF& m = metricsFor(style);
    return {m.horizontalAdvance(text) * kUnitsPerPixel, m.height() * kUnitsPerPixel};
}

double digitsWidth(const FontSpec& style, int count)
{
    return metricsFor(style).horizontalAdvance(QString(count, QLatin1Char('0'))) * kUnitsPerPixel;
}

QString withLineSeparators(QString text)
{
    // The pair is replaced first; replacing "\n" first would leave each "\r" behind as a stray
    // character.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

PlacedLines placeLines(QTextLayout& layout, qreal width, qreal leading, std::optional<qreal> height)
{
    QTextOption option = layout.textOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    PlacedLines placed;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The first line sits at 0 and each later one at the previous bottom plus the leading:
        // with 20-pixel lines and a leading of 2 the tops are 0, 22 and 44. With a height of 50
        // the third line ends at 64 and does not fit, so two lines are placed, 42 pixels tall.
        const qreal top = placed.count == 0 ? 0 : placed.height + leading;
        if (height && top + line.height() > *height) {
            break;
        }
        line.setPosition(QPointF(0, top));
        placed.height = top + line.height();
        ++placed.count;
    }
    layout.endLayout();
    return placed;
}

WrappedLines wrapLines(const FontSpec& style, const QString& text, double width)
{
    QTextLayout layout(withLineSeparators(text), fontFor(style), &measureDevice());
    // A negative leading from the font counts as zero, so a line never starts above the previous
    // line's bottom.
    const qreal leading = std::max(0.0, metricsFor(style).leading());
    const PlacedLines placed = placeLines(layout, width / kUnitsPerPixel, leading, std::nullopt);
    WrappedLines out;
    for (int i = 0; i < placed.count; ++i) {
        const QTextLine line = layout.lineAt(i);
        QString part = layout.text().mid(line.textStart(), line.textLength());
        // The space or separator that ended a line is dropped, so each line's text holds only what
        // is drawn.
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace())) {
            part.chop(1);
        }
        out.lines << part;
        out.tops.push_back(line.y() * kUnitsPerPixel);
        out.bottoms.push_back((line.y() + line.height()) * kUnitsPerPixel);
    }
    return out;
}

} // namespace kv::sheets
