/*
 * Lays out a subject's figures as page items in report units. A private Layout keeps a running top
 * edge that each heading, line, bar row and weekly chart moves down, and appends boxes, lines and
 * texts to its own page. layOutSummary drives it in a fixed order: legend, content bars, student
 * bars in attention order, grade book per stage, weekly chart. It records each bar's rectangle and
 * index, the chart's stretch as a block not to be cut, the height used and the page. lookOf and
 * describeCounts give the bars and their wording the colours, hatches and names of the learning
 * states.
 */
#include "sheets/summary_picture.h"

#include <QFontMetricsF>
#include <QLocale>

namespace kv::sheets {
namespace {

// Row height of headings, lines and bars; kBar is the bar's own thickness, centred in its row, and
// kGap the space above a heading.
constexpr double kRow = 6.0; // a bar's row, report units
constexpr double kBar = 4.4;
constexpr double kGap = 3.0;
const QColor kRule(128, 128, 128);
const QColor kInk(0, 0, 0);

FontSpec font(double points, bool bold = false)
{
    return {QStringLiteral("Calibri"), points, bold};
}

class Layout {
public:
    // top_ keeps the starting edge so height() gives the space used; y_ moves down as items are
    // added.
    Layout(QPointF origin, double width)
        : x_(origin.x())
        , y_(origin.y())
        , top_(origin.y())
        , width_(width)
    {
    }

    void heading(const QString& text)
    {
        y_ += kGap;
        add(PageText {{x_, y_, width_, kRow}, text, font(10, true), Qt::AlignLeft | Qt::AlignVCenter});
        y_ += kRow;
    }
    void line(const QString& text)
    {
        add(PageText {{x_, y_, width_, kRow}, text, font(8), Qt::AlignLeft | Qt::AlignVCenter});
        y_ += kRow;
    }

    void legend()
    {
        // Each state takes a 40-unit slot: a 5 by 4 swatch, then its name in the 34 units after
        // it.
        double x = x_;
        for (Learning l : kLearnings) {
            const LearningLook& look = lookOf(l);
            add(PageBox {{x, y_ + 1, 5, 4}, kInk, look.fill, look.hatch});
            const QString name = QString::fromUtf8(look.name);
            add(PageText {{x + 6, y_, 34, kRow}, name, font(8), Qt::AlignLeft | Qt::AlignVCenter});
            x += 40;
        }
        y_ += kRow;
    }

    // A label, a note beside it, and the bar of the counts with each part's
    // count and share written in it where it fits.
    QRectF bar(const QString& label, const QString& note, const LearningCounts& counts)
    {
        // Widths from the left: 32 % of the width for the label, 22 units for the note when there
        // is one, then the bar, then 16 units at the right for the total. With width 272 and a
        // note, the bar is 272 − 87.04 − 22 − 16 = 146.96 units long.
        const double labelWidth = width_ * 0.32;
        const double noteWidth = note.isEmpty() ? 0 : 22;
        const double totalWidth = 16;
        add(PageText {{x_, y_, labelWidth - 1, kRow}, label, font(8), Qt::AlignLeft | Qt::AlignVCenter});
        if (!note.isEmpty()) {
            add(PageText {{x_ + labelWidth, y_, noteWidth - 1, kRow}, note, font(8, true),
                Qt::AlignLeft | Qt::AlignVCenter});
        }
        const QRectF area(x_ + labelWidth + noteWidth, y_ + (kRow - kBar) / 2,
            width_ - labelWidth - noteWidth - totalWidth, kBar);
        const int total = counts.total();
        double x = area.left();
        for (Learning l : kLearnings) {
            // States with no count draw nothing. With no count at all, the loop draws nothing and
            // the empty area is outlined below, which also keeps share() from dividing by zero.
            if (total == 0 || counts[l] == 0) {
                continue;
            }
            // Each part's length is its share of the bar: 3 of 10 on 146.96 units gives 44.088.
            const double w = area.width() * counts[l] / total;
            const LearningLook& look = lookOf(l);
            add(PageBox {{x, area.top(), w, area.height()}, kInk, look.fill, look.hatch});
            const QString text = QStringLiteral("%1 (%2 %)").arg(counts[l]).arg(share(counts[l], total));
            // The label's width is guessed at 1.5 units a character: "3 (30 %)" has 8, so 12
            // units, and it is written only if the part is longer than 13.
            const double textWidth = 1.5 * static_cast<double>(text.size());
            if (w > textWidth + 1) { // room for the words, on a white ground
                add(PageBox {{x + (w - textWidth) / 2, area.top() + 0.6, textWidth, area.height() - 1.2},
                    QColor(), Qt::white});
                add(PageText {{x, area.top(), w, area.height()}, text, font(7), Qt::AlignCenter});
            }
            x += w;
        }
        if (total == 0) {
            add(PageBox {area, kRule, QColor()});
        }
        add(PageText {{area.right() + 1, y_, totalWidth - 1, kRow}, QString::number(total), font(8),
            Qt::AlignRight | Qt::AlignVCenter});
        y_ += kRow;
        // The rectangle of the whole row just written, label and total included, which
        // layOutSummary keeps for the bar.
        return {x_, y_ - kRow, width_, kRow};
    }

    // The weekly lines: the class's plain, the student's with a square on
    // each week, so that the two stay apart in grey; a key above, the
    // first, middle and last weeks' dates below.
    void weeks(const SummaryWeeks& weeks)
    {
        key(weeks.student);
        const std::vector<WeekPoint>& points = weeks.points;
        // The chart takes 40 units: a 2-unit margin above, a 32-unit plot, and the rest below for
        // the dates.
        const double h = 40;
        const QRectF plot(x_ + 10, y_ + 2, width_ - 12, h - 8);
        add(PageBox {plot, kRule, QColor()});
        for (int pct : {0, 50, 100}) {
            const double y = plot.bottom() - plot.height() * pct / 100.0;
            add(PageText {{x_, y - 2, 9, 4}, QStringLiteral("%1 %").arg(pct), font(6),
                Qt::AlignRight | Qt::AlignVCenter});
        }
        // Weeks are spaced evenly; this needs at least two points, which layOutSummary checks
        // before calling.
        const double step = plot.width() / static_cast<double>(points.size() - 1);
        const auto at = [&](std::size_t k, double share) {
            return QPointF(
                plot.left() + step * static_cast<double>(k), plot.bottom() - plot.height() * share);
        };
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0) {
                add(PageLine {{at(i - 1, points[i - 1].classShare), at(i, points[i].classShare)},
                    lookOf(Learning::Logrado).fill});
                // A negative student share marks a week with no value for the student: no segment
                // touches it and no square is drawn.
                if (points[i - 1].studentShare >= 0 && points[i].studentShare >= 0) {
                    add(PageLine {
                        {at(i - 1, points[i - 1].studentShare), at(i, points[i].studentShare)}, kInk});
                }
            }
            if (points[i].studentShare >= 0) {
                const QPointF p = at(i, points[i].studentShare);
                add(PageBox {{p.x() - 0.6, p.y() - 0.6, 1.2, 1.2}, kInk, Qt::white});
            }
        }
        // Dates go under the first, middle and last week; with 5 points these are weeks 0, 2 and
        // 4.
        for (std::size_t i : {std::size_t {0}, (points.size() - 1) / 2, points.size() - 1}) {
            const QPointF p = at(i, 0);
            add(PageText {{p.x() - 10, plot.bottom() + 0.5, 20, 4}, points[i].week.toString(u"dd/MM"),
                font(6), Qt::AlignCenter});
        }
        y_ += h;
    }

    double height() const { return y_ - top_; }
    Page page;

private:
    template <class Item> void add(Item item) { page.items.emplace_back(std::move(item)); }
    // Rounded per cent; callers pass only a non-zero total.
    static int share(int n, int total) { return static_cast<int>(std::lround(100.0 * n / total)); }

    // What each line stands for.
    void key(const QString& student)
    {
        const auto entry = [&](double x, const QString& name, const QColor& colour, bool marked) {
            add(PageLine {{x, y_ + kRow / 2, x + 8, y_ + kRow / 2}, colour});
            if (marked) {
                add(PageBox {{x + 3.4, y_ + kRow / 2 - 0.6, 1.2, 1.2}, kInk, Qt::white});
            }
            add(PageText {{x + 9, y_, 70, kRow}, name, font(8), Qt::AlignLeft | Qt::AlignVCenter});
        };
        // The class's line takes LOGRADO's colour; the student's entry appears only when a name is
        // highlighted.
        entry(x_ + 10, QStringLiteral("Curso"), lookOf(Learning::Logrado).fill, false);
        if (!student.isEmpty()) {
            entry(x_ + 50, student, kInk, true);
        }
        y_ += kRow;
    }

    double x_, y_, top_, width_;
};

QString stageName(int stage)
{
    // stage must be below kStages, the size of this table.
    static const char* const names[kStages] = {"ETAPA 1", "ETAPA 2", "ANUAL"};
    return QString::fromLatin1(names[stage]);
}

} // namespace

const LearningLook& lookOf(Learning learning)
{
    // Blue, sky blue, vermilion, reddish purple and white of a palette that
    // colour-blind eyes tell apart; the hatches keep them apart in grey.
    static const LearningLook looks[kLearningStates] = {
        {QColor(0, 114, 178), Qt::NoBrush, "LOGRADO"},
        {QColor(86, 180, 233), Qt::BDiagPattern, "EN PROCESO"},
        {QColor(213, 94, 0), Qt::DiagCrossPattern, "PENDIENTE"},
        {QColor(204, 121, 167), Qt::Dense6Pattern, "PPI"},
        {QColor(255, 255, 255), Qt::NoBrush, "SIN MARCAR"},
    };
    // The table is indexed by the state's integer value, so its rows must follow the order of
    // Learning.
    return looks[static_cast<int>(learning)];
}

QString describeCounts(const QString& what, const LearningCounts& counts)
{
    QStringList parts;
    const int total = counts.total();
    for (Learning l : kLearnings) {
        parts << QStringLiteral("%1 %2 (%3 %)")
                     .arg(QString::fromUtf8(lookOf(l).name))
                     .arg(counts[l])
                     .arg(total == 0 ? 0 : static_cast<int>(std::lround(100.0 * counts[l] / total)));
    }
    return what + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

SummaryPicture layOutSummary(
    const ClassSummary& summary, const SummaryWeeks& weeks, QPointF origin, double width)
{
    SummaryPicture out;
    Layout l(origin, width);
    l.legend();

    l.heading(QStringLiteral("Por contenido priorizado"));
    if (summary.contents.empty()) {
        l.line(QStringLiteral("La materia no tiene contenidos priorizados."));
    }
    for (std::size_t i = 0; i < summary.contents.size(); ++i) {
        const ContentFigures& c = summary.contents[i];
        out.bars.push_back({SummaryBar::Kind::Content, static_cast<int>(i), l.bar(c.content, {}, c.counts)});
    }

    l.heading(QStringLiteral(
        "Por alumno (primero quienes necesitan atención)  —  libreta: ETAPA 1 / ETAPA 2 / ANUAL"));
    // Students are shown reordered, and the bars' indexes refer to this order, kept in
    // out.students.
    out.students = byAttention(summary.students);
    if (out.students.empty()) {
        l.line(QStringLiteral("La materia no tiene alumnos con filas de seguimiento."));
    }
    for (std::size_t i = 0; i < out.students.size(); ++i) {
        const StudentFigures& s = out.students[i];
        QStringList marks;
        for (const QString& m : s.stageMarks) {
            // A stage without a mark shows as a dash, so every stage keeps its place between the
            // slashes.
            marks << (m.isEmpty() ? QStringLiteral("–") : m);
        }
        out.bars.push_back(
            {SummaryBar::Kind::Student, static_cast<int>(i), l.bar(s.name, marks.join(u'/'), s.counts)});
    }

    l.heading(QStringLiteral("Libreta por etapa"));
    for (int stage = 0; stage < kStages; ++stage) {
        QStringList parts;
        for (const auto& [mark, n] : summary.stages[stage]) {
            parts << QStringLiteral("%1: %2").arg(mark.isEmpty() ? QStringLiteral("sin nota") : mark).arg(n);
        }
        l.line(stageName(stage) + QStringLiteral("  —  ")
            + (parts.isEmpty() ? QStringLiteral("sin alumnos en la libreta")
                               : parts.join(QStringLiteral("   "))));
    }

    // Taken before the heading, so the block kept whole holds the heading with the chart or with
    // the notice that replaces it.
    const double weeksTop = origin.y() + l.height();
    l.heading(QStringLiteral("LOGRADO por semana en el ciclo lectivo"));
    if (weeks.points.size() < 2) {
        l.line(QStringLiteral(
            "El historial de las marcas se guarda desde ahora: la evolución por semana se verá "
            "cuando haya semanas registradas."));
    } else {
        l.weeks(weeks);
    }
    out.wholeBlocks.emplace_back(weeksTop, origin.y() + l.height());
    out.height = l.height();
    out.page = std::move(l.page);
    return out;
}

} // namespace kv::sheets
