/*
 * Draws a lap chart onto a QChart and keeps what it drew for later queries. build clears the
 * chart, drops hidden lines and picks the value scale. It then gathers the marks and draws each
 * car line as one series per drawn segment, each kind of mark as a scatter series coloured point
 * by point, the rings and both axes; last it collects the hover targets. The members it fills back
 * the accessors and relabel, which does nothing before a first build. clear_chart deletes the
 * series and axes of an earlier build, so pointers taken from the scene last only until the next
 * build.
 */
#include "laps/lap_chart_scene.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace quelbixw {
namespace {

// Line widths in pixels; the highlighted line adds highlight_extra to its own width, and
// paled_alpha is out of 255.
constexpr double marked_width = 3.5;
constexpr double plain_width = 1.8;
constexpr double highlight_extra = 1.6;
constexpr int paled_alpha = 60;
constexpr double ring_size = 22;

// Lines with fewer points than this show a dot on every lap.
constexpr int dotted_points = 40;

// Drawn in this order: the wedges under the other marks (a pit-in lap is
// often off the scale as well).
constexpr MarkKind drawing_order[] = {MarkKind::off_scale, MarkKind::pit_in, MarkKind::pit_out, MarkKind::crash};

// The same shapes paint_mark draws, so legend swatches match the chart; circle for any other
// value.
QScatterSeries::MarkerShape shape_of(MarkKind kind) {
    switch (kind) {
        case MarkKind::pit_in: return QScatterSeries::MarkerShapeCircle;
        case MarkKind::pit_out: return QScatterSeries::MarkerShapeRectangle;
        case MarkKind::crash: return QScatterSeries::MarkerShapeStar;
        case MarkKind::off_scale: return QScatterSeries::MarkerShapeTriangle;
    }
    return QScatterSeries::MarkerShapeCircle;
}

QColor paled(QColor colour) {
    colour.setAlpha(paled_alpha);
    return colour;
}

// Linear search by key; null when the key is not among the given cars, as for a hidden line.
const CarLine* line_of(const LapChartData& data, int key) {
    for (const CarLine& line : data.cars)
        if (line.key == key) return &line;
    return nullptr;
}

}  // namespace

double mark_size(MarkKind kind) {
    switch (kind) {
        case MarkKind::pit_in: return 12;
        case MarkKind::pit_out: return 10;
        case MarkKind::crash: return 17;
        case MarkKind::off_scale: return 12;
    }
    return 12;
}

// removeAllSeries deletes the series; removeAxis hands an axis back to the caller, hence the
// delete.
void clear_chart(QChart& chart) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
}

void colour_chart(QChart& chart, const ChartColours& colours) {
    chart.setBackgroundBrush(colours.background);
    chart.setPlotAreaBackgroundBrush(colours.background);
    chart.setPlotAreaBackgroundVisible(true);
    chart.setTitleBrush(colours.text);
}

void colour_axis(QAbstractAxis& axis, const ChartColours& colours) {
    axis.setLabelsBrush(colours.text);
    axis.setTitleBrush(colours.text);
    axis.setGridLineColor(colours.grid);
    axis.setLinePenColor(colours.grid);
}

QPen car_pen(const CarLine& line) {
    QPen pen(car_colour(line.colour), line.car.marked() ? marked_width : plain_width, car_dash(line.colour));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void paint_mark(QPainter& painter, MarkKind kind, const QPointF& centre, double size, const QColor& fill,
                const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    const double r = size / 2;
    const QRectF box(centre.x() - r, centre.y() - r, size, size);
    switch (kind) {
        case MarkKind::pit_in: painter.drawEllipse(box); break;
        case MarkKind::pit_out: painter.drawRect(box); break;
        case MarkKind::crash: {
            QPainterPath star;
            // Ten corners every 36 degrees from straight up, alternating the full radius and 0.42
            // of it, make a five-pointed star.
            for (int i = 0; i < 10; ++i) {
                const double angle = -M_PI / 2 + i * M_PI / 5;
                const double radius = i % 2 ? r * 0.42 : r;
                const QPointF p(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
                i ? star.lineTo(p) : star.moveTo(p);
            }
            star.closeSubpath();
            painter.drawPath(star);
            break;
        }
        case MarkKind::off_scale: {
            // A wedge pointing off the edge the lap is drawn at.
            QPolygonF wedge;
            wedge << QPointF(centre.x(), box.top()) << box.bottomRight() << box.bottomLeft();
            painter.drawPolygon(wedge);
            break;
        }
    }
    painter.restore();
}

QImage mark_image(MarkKind kind, int size, const QColor& fill, const QColor& border) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Drawn 2 pixels smaller than the image so the 1-pixel border stays inside: a 16-pixel image
    // holds a 14-pixel mark centred at (8, 8).
    paint_mark(painter, kind, QPointF(size / 2.0, size / 2.0), size - 2, fill, border);
    return image;
}

void LapChartScene::build(QChart& chart, const LapChartContent& content, const ChartColours& colours) {
    clear_chart(chart);
    m_lines.clear();
    m_content = content;
    m_shown = shown_lines(content.data, content.hidden);
    // The scale fits the cars shown; with none shown, every car.
    const LapChartData& scaled = m_shown.cars.isEmpty() ? content.data : m_shown;
    m_scale = value_scale(scaled, content.all_laps);
    // A pit-in lap off the scale is marked once, by its pit-in mark, which
    // says so; other laps off the scale get a wedge of their own.
    QList<ChartMark> all_marks;
    // A wedge is dropped where the same car and lap has a pit-in mark, so a pit-in off the scale
    // shows only its circle.
    for (const ChartMark& wedge : off_scale_marks(m_shown, m_scale))
        if (std::none_of(m_shown.marks.begin(), m_shown.marks.end(), [&wedge](const ChartMark& m) {
                return m.kind == MarkKind::pit_in && m.key == wedge.key && m.lap == wedge.lap;
            }))
            all_marks << wedge;
    for (ChartMark mark : m_shown.marks) {
        if (mark.kind == MarkKind::pit_in && (mark.at.y() > m_scale.max || mark.at.y() < m_scale.min))
            mark.detail = QStringLiteral("off the scale");
        all_marks << mark;
    }

    colour_chart(chart, colours);
    // Only a highlighted key among the shown lines thickens one line and pales the rest; a hidden
    // or unknown key changes nothing.
    const bool any_highlight = content.highlighted >= 0 && line_of(m_shown, content.highlighted);

    for (const CarLine& line : m_shown.cars) {
        QPen pen = car_pen(line);
        if (any_highlight && line.key == content.highlighted)
            pen.setWidthF(pen.widthF() + highlight_extra);
        else if (any_highlight)
            pen.setColor(paled(pen.color()));
        for (const QList<QPointF>& segment : drawn_segments(line, m_scale)) {
            auto* series = new QLineSeries;
            // Chart labels are drawn as rich text: a name from a game file is
            // escaped so that it shows as the text it is.
            series->setName(line.label.toHtmlEscaped());
            series->setProperty("key", line.key);
            series->append(segment);
            // Dots show on lines under dotted_points points, and always on a one-point segment,
            // which would otherwise draw nothing.
            series->setPointsVisible(line.points.size() < dotted_points || segment.size() == 1);
            chart.addSeries(series);
            // Pen and colours are set after addSeries, which applies the chart theme's colours to
            // a series.
            series->setPen(pen);
            m_lines[line.key] << series;
        }
    }

    // Marks on the edge stand side by side, car by car, where several cars'
    // laps off the scale meet at one lap; each car keeps one place there for
    // all its kinds of mark.
    QHash<std::pair<int, bool>, QList<int>> on_edge;  // (hundredths of a lap, top edge): line keys
    // A mark at x 12 above the top maps to (1200, true); marks below the scale share the false
    // side.
    const auto edge_of = [this](const ChartMark& m) {
        return std::pair(static_cast<int>(std::lround(m.at.x() * 100)), m.at.y() > m_scale.max);
    };
    const auto off = [this](const ChartMark& m) { return m.at.y() > m_scale.max || m.at.y() < m_scale.min; };
    // Only shown kinds off the scale claim a place; a car appears once per spot, whatever kinds of
    // mark it has there.
    for (const ChartMark& mark : all_marks)
        if (content.kinds_shown[static_cast<int>(mark.kind)] && off(mark)) {
            QList<int>& keys = on_edge[edge_of(mark)];
            if (!keys.contains(mark.key)) keys << mark.key;
        }
    const auto place_of = [&](const ChartMark& mark) {
        QPointF place(mark.at.x(), clamped(mark.at.y(), m_scale));
        if (!off(mark)) return place;
        QList<int> keys = on_edge.value(edge_of(mark));
        std::sort(keys.begin(), keys.end());
        const double n = static_cast<double>(keys.size());
        // Cars share a spot in key order, step min(0.12, 0.42 / n) laps apart, centred on the lap:
        // three cars sit at -0.12, 0 and +0.12; five at 0.084 apart, from -0.168 to +0.168; one
        // stays put.
        const double step = std::min(0.12, 0.42 / n);
        place.rx() += (keys.indexOf(mark.key) - (n - 1) / 2) * step;
        return place;
    };

    // Every kind gets a series, even one not shown, so marks() is set for each after build; a
    // hidden kind's series stays empty.
    for (const MarkKind kind : drawing_order) {
        const int k = static_cast<int>(kind);
        m_places[k].clear();
        auto* marks = new QScatterSeries;
        marks->setName(mark_kind_name(kind));
        marks->setMarkerShape(shape_of(kind));
        marks->setMarkerSize(mark_size(kind));
        marks->setProperty("key", -1);
        chart.addSeries(marks);
        marks->setColor(colours.neutral);
        marks->setBorderColor(colours.mark_border);
        m_marks[k] = marks;
        QList<ChartMark>& shown = m_shownMarks[k];
        shown.clear();
        if (!content.kinds_shown[k]) continue;
        for (const ChartMark& mark : all_marks)
            if (mark.kind == kind) {
                shown << mark;
                m_places[k] << place_of(mark);
            }
        // Points go in the order of `shown`, so index i is the same mark in shown, m_places and
        // the series, as the colouring below needs; a mark whose car isn't shown keeps the neutral
        // colour.
        marks->append(m_places[k]);
        // Each mark in its car's colour.
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (const CarLine* line = line_of(m_shown, shown[i].key)) {
                QColor fill = car_colour(line->colour);
                if (any_highlight && line->key != content.highlighted) fill = paled(fill);
                marks->setPointConfiguration(static_cast<int>(i), QXYSeries::PointConfiguration::Color, fill);
            }
    }

    m_rings = new QScatterSeries;
    m_rings->setName(QStringLiteral("Picked"));
    m_rings->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_rings->setMarkerSize(ring_size);
    m_rings->setProperty("key", -1);
    chart.addSeries(m_rings);
    m_rings->setColor(Qt::transparent);
    m_rings->setPen(QPen(colours.text, 2));
    // A ring on each point of the ringed car whose lap rounds to the ringed one, clamped onto the
    // scale; a hidden car gets none.
    for (const auto& [key, lap] : content.ringed)
        if (const CarLine* line = line_of(m_shown, key))
            for (const QPointF& p : line->points)
                if (std::lround(p.x()) == lap) m_rings->append(p.x(), clamped(p.y(), m_scale));

    const ChartScale laps = lap_scale(scaled);
    m_x = new QValueAxis;
    m_x->setTitleText(QStringLiteral("Lap"));
    m_x->setLabelFormat(QStringLiteral("%d"));
    m_x->setRange(laps.min, laps.max);
    m_x->setTickType(QValueAxis::TicksDynamic);
    // Ticks start at the scale's first and are spaced as its first two; 1 where it gives fewer.
    m_x->setTickAnchor(laps.ticks.isEmpty() ? 1 : laps.ticks.front().value);
    m_x->setTickInterval(laps.ticks.size() > 1 ? laps.ticks[1].value - laps.ticks[0].value : 1);
    // The value axis reads as its ticks say (m:ss for lap times), so its
    // labels are placed one by one.
    m_y = new QCategoryAxis;
    m_y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Laps off the scale are marked on its edge: a little room beyond it
    // keeps their marks whole.
    const bool clipped = std::any_of(all_marks.begin(), all_marks.end(),
                                     [](const ChartMark& m) { return m.kind == MarkKind::off_scale; });
    // 3 per cent of the scale is added at the end drawn at the top: a 60 to 120 scale becomes 60
    // to 121.8, or 58.2 to 120 reversed.
    const double room = clipped ? (m_scale.max - m_scale.min) * 0.03 : 0;
    m_y->setRange(m_scale.min - (m_scale.reversed ? room : 0), m_scale.max + (m_scale.reversed ? 0 : room));
    m_y->setStartValue(m_scale.min);
    for (const AxisTick& tick : m_scale.ticks) m_y->append(tick.label, tick.value);
    m_y->setTitleText(content.data.axis_title);
    m_y->setReverse(m_scale.reversed);
    colour_axis(*m_x, colours);
    colour_axis(*m_y, colours);
    chart.addAxis(m_x, Qt::AlignBottom);
    chart.addAxis(m_y, Qt::AlignLeft);
    // Series attach only to axes already on the chart; lines, marks and rings all take both.
    for (QAbstractSeries* s : chart.series()) {
        s->attachAxis(m_x);
        s->attachAxis(m_y);
    }
    collectTargets();
}

QList<MarkKind> LapChartScene::kindsPresent() const {
    QList<MarkKind> kinds;
    // Counts wedges before build drops those a pit-in covers, and hidden lines' marks too.
    const QList<ChartMark> all = off_scale_marks(m_shown, m_scale) + m_content.data.marks;
    for (const MarkKind kind : {MarkKind::pit_in, MarkKind::pit_out, MarkKind::crash, MarkKind::off_scale})
        if (std::any_of(all.begin(), all.end(), [kind](const ChartMark& m) { return m.kind == kind; })) kinds << kind;
    return kinds;
}

// Line points come from the series as drawn, their lap the rounded x. Marks use their drawn place,
// edge shift included, so the pointer finds them where seen. Points come before marks, an order
// ChartView keeps among tied targets; hidden kinds give none.
void LapChartScene::collectTargets() {
    QList<ChartTarget>& targets = m_targets;
    targets.clear();
    const ChartQuantity quantity = m_shown.quantity;
    for (const CarLine& line : m_shown.cars)
        for (QLineSeries* series : m_lines.value(line.key))
            for (const QPointF& p : series->points())
                targets << ChartTarget{
                    p,    series, point_tool_tip(line, quantity, p), line.key, static_cast<int>(std::lround(p.x())),
                    false};
    for (int k = 0; k < mark_kind_count; ++k)
        for (qsizetype i = 0; i < m_shownMarks[k].size(); ++i) {
            const ChartMark& mark = m_shownMarks[k][i];
            targets << ChartTarget{m_places[k].value(i),
                                   m_marks[k],
                                   mark_tool_tip(mark, quantity, line_of(m_shown, mark.key)),
                                   mark.key,
                                   mark.lap,
                                   true};
        }
}

void LapChartScene::relabel() {
    if (!m_y || m_relabelling) return;
    // The flag keeps the axis's own signals from re-entering relabel while it works; the range is
    // read first and set back last.
    m_relabelling = true;
    const double min = m_y->min(), max = m_y->max();
    for (const QString& label : m_y->categoriesLabels()) m_y->remove(label);
    // The whole chart keeps the scale's own ticks.
    const bool whole = min <= m_scale.min + 1e-9 && max >= m_scale.max - 1e-9;
    const QList<AxisTick> ticks = whole ? m_scale.ticks : value_ticks(m_shown.quantity, min, max);
    // The start goes no later than the first tick: range 70 to 90 with a first tick at 72 starts
    // at 70.
    m_y->setStartValue(ticks.isEmpty() ? min : std::min(min, ticks.front().value));
    for (const AxisTick& tick : ticks) m_y->append(tick.label, tick.value);
    m_y->setRange(min, max);
    m_relabelling = false;
}

}  // namespace quelbixw
