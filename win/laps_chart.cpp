/*
 * Builds the lap chart widget from a lap log. lap_chart_data turns the log's lap and pit-in
 * records into one line of points per car, plus pit-in, pit-out and crash marks. LapsChart draws
 * these as line and scatter series on a Qt chart, beside a checkable list that serves as the
 * legend. Rebuild clears and refills the series, the axes and the list on each change of quantity,
 * so list row n always stands for series n; the show and hide check boxes rely on that. The combo
 * box and SetQuantity are kept in step under a signal blocker.
 */
#include "laps_chart.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "laps_model.h"
#include "state/time_text.h"

namespace quelbixw {
namespace {

using quelbix::LogEntry;
using quelbix::LogEntryKind;

// The quantity of a lap or pit-in record, or none.
std::optional<double> value_of(const LogEntry& e, ChartQuantity quantity) {
    // Lap times are turned from milliseconds into the seconds the axis is titled in, e.g. 83456
    // becomes 83.456; a missing time, or one is_time rejects, gives no point.
    switch (quantity) {
        case ChartQuantity::lap_time:
            if (!e.lap_time || !quelbix::is_time(*e.lap_time)) return std::nullopt;
            return *e.lap_time / 1000.0;
        // A position of zero or below is not charted.
        case ChartQuantity::position: return e.rp > 0 ? std::optional<double>(e.rp) : std::nullopt;
        case ChartQuantity::fuel: return e.fuel;
        case ChartQuantity::tyre_wear: {
            // The mean of the four tyre values, as one point per lap.
            if (!e.later.tyre_wear) return std::nullopt;
            const auto& w = *e.later.tyre_wear;
            return (w[0] + w[1] + w[2] + w[3]) / 4;
        }
    }
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

const char* axis_title(ChartQuantity quantity) {
    switch (quantity) {
        case ChartQuantity::lap_time: return "Lap time (s)";
        case ChartQuantity::position: return "Position";
        case ChartQuantity::fuel: return "Fuel (laps)";
        case ChartQuantity::tyre_wear: return "Tyre wear, average of four";
    }
    return "";
}

// Where the car's line passes lap `x`: between its laps, on the straight
// between them; after its last lap (a crash in a lap it never finished),
// level with that lap.
std::optional<QPointF> point_on_line(const CarLine& line, double x) {
    // One pass finds the nearest point at or before x and the nearest at or after it.
    std::optional<QPointF> before, after;
    for (const QPointF& p : line.points) {
        if (p.x() <= x && (!before || p.x() > before->x())) before = p;
        if (p.x() >= x && (!after || p.x() < after->x())) after = p;
    }
    if (before && after && after->x() > before->x()) {
        const double t = (x - before->x()) / (after->x() - before->x());
        return QPointF(x, before->y() + t * (after->y() - before->y()));
    }
    if (before) return QPointF(x, before->y());
    if (after) return QPointF(x, after->y());
    // Only a line with no points gives nothing.
    return std::nullopt;
}

}  // namespace

// Makes two passes over the records. Lines are built first, so that the second pass can place
// pit-out and crash marks on complete lines.
LapChartData lap_chart_data(const quelbix::LapLog& log, ChartQuantity quantity) {
    LapChartData data;
    data.axis_title = QString::fromLatin1(axis_title(quantity));
    data.lower_is_higher = quantity == ChartQuantity::position;
    // Keyed by car id, so the cars come out in ascending id order.
    std::map<int, CarLine> lines;
    for (const LogEntry& e : log.entries) {
        if (e.kind != LogEntryKind::lap && e.kind != LogEntryKind::pit_in) continue;
        // A car's first lap or pit-in record supplies its LogCar and label.
        auto [it, added] = lines.try_emplace(e.car_id());
        if (added) {
            it->second.car = e;
            it->second.label = car_label(e);
        }
        const std::optional<double> value = value_of(e, quantity);
        // A record without a value still creates the car's line, so a car can appear with no
        // points.
        if (!value) continue;
        const QPointF point(e.lap_number, *value);
        it->second.points << point;
        // A pit-in point is both on the car's line and among the pit-in marks.
        if (e.kind == LogEntryKind::pit_in) data.pit_in << point;
    }
    // A car leaves the pits at the start of its record's lap: half a lap
    // after the pit-in. A crash stands at the lap it happened in.
    for (const LogEntry& e : log.entries) {
        if (e.kind != LogEntryKind::pit_out && e.kind != LogEntryKind::crash) continue;
        const auto it = lines.find(e.car_id());
        // A pit-out or crash of a car with no lap or pit-in record is dropped.
        if (it == lines.end()) continue;
        // A pit-out recorded on lap 12 is drawn at x = 11.5, on the line between the lap 11 and
        // lap 12 points.
        const double x = e.kind == LogEntryKind::pit_out ? e.lap_number - 0.5 : e.lap_number;
        if (const std::optional<QPointF> p = point_on_line(it->second, x))
            (e.kind == LogEntryKind::pit_out ? data.pit_out : data.crash) << *p;
    }
    // Moved out in map order, which keeps the ascending car id order.
    for (auto& [id, line] : lines) data.cars << std::move(line);
    return data;
}

QString chart_value_text(ChartQuantity quantity, double value) {
    switch (quantity) {
        case ChartQuantity::lap_time:
            // Seconds are turned back into rounded milliseconds, e.g. 83.456 becomes 83456, for
            // lap_time_text.
            return QString::fromLatin1(quelbix::lap_time_text(static_cast<uint32_t>(std::llround(value * 1000))).c_str());
        // Rounded, so that 3.0 shows as "P3".
        case ChartQuantity::position: return QStringLiteral("P%1").arg(std::lround(value));
        case ChartQuantity::fuel: return QStringLiteral("%1 laps of fuel").arg(value, 0, 'f', 1);
        case ChartQuantity::tyre_wear: return QStringLiteral("tyre wear %1").arg(value, 0, 'f', 2);
    }
    return {};
}

// The lap is rounded to a whole number. Both texts are escaped, because the tool tip is rich text.
QString point_tool_tip(const CarLine& line, ChartQuantity quantity, QPointF point) {
    return QStringLiteral("<p><b>%1</b><br/>lap %2: %3</p>")
        .arg(line.label.toHtmlEscaped())
        .arg(std::lround(point.x()))
        .arg(chart_value_text(quantity, point.y()).toHtmlEscaped());
}

// The quantity starts as lap time, and the first Rebuild draws it.
LapsChart::LapsChart(const quelbix::LapLog& log, QWidget* parent)
    : QWidget(parent),
      m_log(log),
      m_chart(new QChart),
      m_view(new QChartView(m_chart)),
      m_choice(new QComboBox),
      m_legend(new QListWidget) {
    m_choice->addItem(QStringLiteral("Lap time"));
    m_choice->addItem(QStringLiteral("Position"));
    m_choice->addItem(QStringLiteral("Fuel"));
    m_choice->addItem(QStringLiteral("Tyre wear (average)"));
    connect(m_choice, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetQuantity(static_cast<ChartQuantity>(index)); });

    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Plot:"));
    label->setBuddy(m_choice);
    bar->addWidget(label);
    bar->addWidget(m_choice);
    bar->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("Untick a car in the list to hide its line."));
    hint->setTextFormat(Qt::PlainText);
    bar->addWidget(hint);

    // The chart's own legend cannot scroll: a field of 22 cars would not
    // fit. The list beside the chart is the legend.
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(220);
    m_legend->setMaximumWidth(220);
    m_legend->setToolTip(QStringLiteral("Tick a car to show its line, untick it to hide it"));
    // Maps a list row to the series at the same index. This holds because FillLegend adds exactly
    // one row per series, in m_chart->series() order. A row outside that range is ignored.
    connect(m_legend, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const auto series = m_chart->series();
        const int row = m_legend->row(item);
        if (row >= 0 && row < series.size()) series[row]->setVisible(item->checkState() == Qt::Checked);
    });

    auto* chart_row = new QHBoxLayout;
    chart_row->addWidget(m_view, 1);
    chart_row->addWidget(m_legend);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(bar);
    layout->addLayout(chart_row, 1);
    Rebuild();
}

void LapsChart::SetQuantity(ChartQuantity quantity) {
    // Returning early keeps a repeated choice from rebuilding. A rebuild makes new series that are
    // all visible, which would bring back the cars the user had unticked.
    if (quantity == m_quantity) return;
    m_quantity = quantity;
    {
        // Without the blocker, setting the index from code would emit currentIndexChanged and call
        // SetQuantity again.
        const QSignalBlocker block(m_choice);
        m_choice->setCurrentIndex(static_cast<int>(quantity));
    }
    Rebuild();
}

QLineSeries* LapsChart::CarSeries(int car_id) const {
    // Mark series carry no car_id property, and a missing one reads as 0. The type checks keep a
    // car with id 0 from matching a mark series.
    for (QAbstractSeries* s : m_chart->series())
        if (s->property("car_id").toInt() == car_id && qobject_cast<QLineSeries*>(s) && !qobject_cast<QScatterSeries*>(s))
            return static_cast<QLineSeries*>(s);
    return nullptr;
}

void LapsChart::AddMarks(const QString& name, const QList<QPointF>& points, QColor colour, int shape) {
    // An empty list adds no series, and so no legend row for it.
    if (points.isEmpty()) return;
    auto* marks = new QScatterSeries;
    marks->setName(name);
    marks->setColor(colour);
    marks->setBorderColor(Qt::black);
    // `shape` is taken as a QScatterSeries::MarkerShape value.
    marks->setMarkerShape(static_cast<QScatterSeries::MarkerShape>(shape));
    marks->setMarkerSize(12);
    marks->append(points);
    m_chart->addSeries(marks);
}

void LapsChart::FillLegend() {
    // Clearing the list and setting check states would otherwise emit itemChanged, and the handler
    // would change series visibility while the rows are being rebuilt.
    const QSignalBlocker block(m_legend);
    m_legend->clear();
    const auto series = m_chart->series();
    for (QAbstractSeries* s : series) {
        QColor colour;
        // Only line series give a colour. Mark series keep a default QColor.
        if (auto* line = qobject_cast<QLineSeries*>(s)) colour = line->color();
        QPixmap swatch(14, 14);
        swatch.fill(Qt::transparent);
        QPainter painter(&swatch);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colour);
        painter.setPen(Qt::black);
        // Marks are drawn as a dot and car lines as a short bar.
        if (qobject_cast<QScatterSeries*>(s))
            painter.drawEllipse(2, 2, 10, 10);
        else
            painter.drawRect(1, 5, 12, 4);
        painter.end();
        // The label as the game names the car: plain text in a list row.
        const QString label = s->property("label").toString();
        // Mark series have no "label" property, so their rows show the series name, e.g. "Pit in".
        auto* item = new QListWidgetItem(QIcon(swatch), label.isEmpty() ? s->name() : label, m_legend);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // After Rebuild every series is visible, so each row starts ticked.
        item->setCheckState(s->isVisible() ? Qt::Checked : Qt::Unchecked);
        // Marked cars' rows are bold, matching their thicker lines.
        if (s->property("marked").toBool()) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
}

void LapsChart::Rebuild() {
    // removeAllSeries also deletes the old series. Axes are removed one by one and deleted here,
    // because removeAxis hands them back to the caller.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    // Read from m_log again on every rebuild, so the log must outlive the chart.
    m_data = lap_chart_data(m_log, m_quantity);

    for (const CarLine& line : m_data.cars) {
        auto* series = new QLineSeries;
        // Chart labels are drawn as rich text: a name from a game file is
        // escaped so that it shows as the text it is.
        series->setName(line.label.toHtmlEscaped());
        // The unescaped label is kept for the legend list, which shows plain text.
        series->setProperty("label", line.label);
        series->setProperty("marked", line.car.marked());
        series->setProperty("car_id", line.car.car_id());
        series->append(line.points);
        // Point dots are shown only on lines of fewer than 40 points.
        series->setPointsVisible(line.points.size() < 40);
        m_chart->addSeries(series);
        // The pen is read after addSeries, so it carries the colour the chart gave the series;
        // only the width and alpha change. Unmarked cars are thin and partly transparent.
        QPen pen = series->pen();
        pen.setWidthF(line.car.marked() ? 3.5 : 1.2);
        if (!line.car.marked()) {
            QColor faded = pen.color();
            faded.setAlpha(150);
            pen.setColor(faded);
        }
        series->setPen(pen);
        // `line` is captured by copy, so each series keeps its own points for the tool tip. The
        // point shown is the one nearest the cursor in x.
        connect(series, &QLineSeries::hovered, this, [this, line](const QPointF& at, bool entered) {
            if (!entered || line.points.isEmpty()) return;
            const auto nearest = std::min_element(line.points.begin(), line.points.end(), [&at](QPointF a, QPointF b) {
                return std::fabs(a.x() - at.x()) < std::fabs(b.x() - at.x());
            });
            QToolTip::showText(QCursor::pos(), point_tool_tip(line, m_quantity, *nearest), m_view);
        });
    }
    // Added after all car lines, so the legend ends with the Pit in, Pit out and Crash rows.
    AddMarks(QStringLiteral("Pit in"), m_data.pit_in, QColor(0xF5, 0xA6, 0x23), QScatterSeries::MarkerShapeCircle);
    AddMarks(QStringLiteral("Pit out"), m_data.pit_out, QColor(0x2E, 0xB8, 0x72), QScatterSeries::MarkerShapeRectangle);
    AddMarks(QStringLiteral("Crash"), m_data.crash, QColor(0xD0, 0x21, 0x2D), QScatterSeries::MarkerShapeStar);

    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("Lap"));
    x->setLabelFormat(QStringLiteral("%d"));
    auto* y = new QValueAxis;
    y->setTitleText(m_data.axis_title);
    y->setReverse(m_data.lower_is_higher);
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    // These defaults stand when no car has a point: laps 1 to 1 and values 0 to 1.
    double min_x = 1, max_x = 1, min_y = 0, max_y = 1;
    bool first = true;
    for (const CarLine& line : m_data.cars)
        for (const QPointF& p : line.points) {
            min_x = first ? p.x() : std::min(min_x, p.x());
            max_x = first ? p.x() : std::max(max_x, p.x());
            min_y = first ? p.y() : std::min(min_y, p.y());
            max_y = first ? p.y() : std::max(max_y, p.y());
            first = false;
        }
    // 5% of the value span plus 0.01, so that a flat line still gets a range. For values 80 to 90,
    // pad is 0.51, giving 79.49 to 90.51 before applyNiceNumbers rounds it.
    const double pad = (max_y - min_y) * 0.05 + 0.01;
    // A tick on whole laps, at most about ten of them.
    x->setRange(min_x - 0.5, max_x + 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0);
    x->setTickInterval(std::max(1.0, std::ceil((max_x - min_x + 1) / 10)));
    y->setRange(min_y - pad, max_y + pad);
    y->applyNiceNumbers();
    // Every series, marks included, is attached to both axes.
    for (QAbstractSeries* s : m_chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }

    // The legend is filled last, so it lists the mark series as well.
    FillLegend();
}

}  // namespace quelbixw
