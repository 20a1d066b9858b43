// A lap chart drawn on a QChart: the lines of the cars shown (broken where a
// lap is off the scale), the marks in the car's colour (a circle for the
// pit-in, a square for the pit-out, a star for a crash, a wedge at the edge
// for a lap off the scale), a ring round the laps picked, the line picked
// drawn stronger and the others paled, and the axes with m:ss or place ticks
// that follow a zoom. The same drawing serves the page, the Compare view,
// the exported pictures and the printed chart.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <array>
#include <utility>

#include "laps/chart_palette.h"
#include "laps/chart_view.h"
#include "laps/laps_chart_data.h"

class QAbstractAxis;
class QCategoryAxis;
class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace quelbixw {

// What a lap chart shows.
struct LapChartContent {
    LapChartData data;      // every line; those in `hidden` are left out
    bool all_laps = false;  // lap times scaled to every lap
    QSet<int> hidden;       // keys of lines not shown
    std::array<bool, mark_kind_count> kinds_shown{true, true, true, true};
    int highlighted = -1;               // the key of the line drawn stronger, or -1
    QList<std::pair<int, int>> ringed;  // (key, lap) of laps drawn ringed
};

class LapChartScene {
public:
    // Clears `chart` and draws `content` on it in `colours`.
    void build(QChart& chart, const LapChartContent& content, const ChartColours& colours);

    const LapChartContent& content() const { return m_content; }
    // The lines drawn (the hidden ones left out) and their scale.
    const LapChartData& shown() const { return m_shown; }
    const ChartScale& scale() const { return m_scale; }
    // The pieces of the line of `key`, in lap order; none when hidden.
    QList<QLineSeries*> lines(int key) const { return m_lines.value(key); }
    QScatterSeries* marks(MarkKind kind) const { return m_marks[static_cast<int>(kind)]; }
    // The marks a kind's series draws, in its points' order, and where it
    // draws them: at the true value, or on the edge for a lap off the
    // scale, side by side where several cars' marks meet there.
    const QList<ChartMark>& shownMarks(MarkKind kind) const { return m_shownMarks[static_cast<int>(kind)]; }
    const QList<QPointF>& markPlaces(MarkKind kind) const { return m_places[static_cast<int>(kind)]; }
    // Every kind of mark the content has, shown or not.
    QList<MarkKind> kindsPresent() const;
    QValueAxis* lapAxis() const { return m_x; }
    QCategoryAxis* valueAxis() const { return m_y; }
    // Every point and shown mark with its tool tip, made when built.
    const QList<ChartTarget>& targets() const { return m_targets; }
    // Labels the value axis for its present range (after a zoom).
    void relabel();

private:
    LapChartContent m_content;
    LapChartData m_shown;
    ChartScale m_scale;
    QHash<int, QList<QLineSeries*>> m_lines;
    std::array<QScatterSeries*, mark_kind_count> m_marks{};
    std::array<QList<ChartMark>, mark_kind_count> m_shownMarks;
    std::array<QList<QPointF>, mark_kind_count> m_places;
    QScatterSeries* m_rings = nullptr;
    QValueAxis* m_x = nullptr;
    QCategoryAxis* m_y = nullptr;
    bool m_relabelling = false;
    QList<ChartTarget> m_targets;
    void collectTargets();
};

// Takes every series and axis off `chart`.
void clear_chart(QChart& chart);
// The chart's background, and an axis's labels, title, grid and line, in
// `colours`.
void colour_chart(QChart& chart, const ChartColours& colours);
void colour_axis(QAbstractAxis& axis, const ChartColours& colours);

// The pen of a car's line: its colour and dash, thick for a car with the
// player's flag.
QPen car_pen(const CarLine& line);
// A kind of mark as drawn (the shape Qt Charts draws), filled with `fill`
// and outlined with `border`, `size` pixels across, centred on `centre`.
void paint_mark(QPainter& painter, MarkKind kind, const QPointF& centre, double size, const QColor& fill,
                const QColor& border);
// The same on a transparent image: the legend's swatch.
QImage mark_image(MarkKind kind, int size, const QColor& fill, const QColor& border);
// The marks' sizes on the chart, in pixels.
double mark_size(MarkKind kind);

}  // namespace quelbixw
