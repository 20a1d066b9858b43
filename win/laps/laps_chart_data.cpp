#include "laps/laps_chart_data.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "laps/laps_model.h"
#include "state/time_text.h"

namespace quelbixw {
namespace {

using quelbix::LogEntry;
using quelbix::LogEntryKind;

// The fastest lap's share that still counts as racing speed: the usual
// qualifying cut.
constexpr double racing_share = 1.07;

// The quantity of a lap or pit-in record, or none.
std::optional<double> value_of(const LogEntry& e, ChartQuantity quantity) {
    switch (quantity) {
        case ChartQuantity::lap_time:
            if (!e.lap_time || !quelbix::is_time(*e.lap_time)) return std::nullopt;
            return *e.lap_time / 1000.0;
        case ChartQuantity::position: return e.rp > 0 ? std::optional<double>(e.rp) : std::nullopt;
        case ChartQuantity::fuel: return e.fuel;
        case ChartQuantity::tyre_wear: {
            if (!e.later.tyre_wear) return std::nullopt;
            const auto& w = *e.later.tyre_wear;
            return (w[0] + w[1] + w[2] + w[3]) / 4;
        }
    }
    return std::nullopt;
}

const char* axis_title(ChartQuantity quantity) {
    switch (quantity) {
        case ChartQuantity::lap_time: return "Lap time (m:ss)";
        case ChartQuantity::position: return "Position";
        case ChartQuantity::fuel: return "Fuel (laps)";
        // The log counts wear in units of its own (a count of 150295893 is
        // 1.00); the table's TW columns show the same numbers.
        case ChartQuantity::tyre_wear: return "Tyre wear (log units, average of four wheels)";
    }
    return "";
}

// Where the car's line passes lap `x`: between its laps, on the straight
// between them; after its last lap (a crash in a lap it never finished),
// level with that lap.
std::optional<QPointF> point_on_line(const CarLine& line, double x) {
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
    return std::nullopt;
}

// A tick step of 1, 2 or 5 times a power of ten (and 2.5) that gives about
// `wanted` ticks over `span`.
double nice_step(double span, int wanted) {
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * power * 1.0000001) return m * power;
    return 10 * power;
}

// Decimals a step's multiples need.
int decimals_of(double step) {
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return decimals;
}

// Ticks on every multiple of `step` over the scale.
void add_ticks(ChartScale& scale, double step, const std::function<QString(double)>& text) {
    const double first = std::ceil(scale.min / step - 1e-9) * step;
    for (double v = first; v <= scale.max + step * 1e-9; v += step) scale.ticks.push_back({v, text(v)});
}

// "1:23" or "1:23.5": minutes and seconds with `decimals` of a second.
QString minutes_text(double seconds, int decimals) {
    const double rounded = std::round(seconds * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    const int minutes = static_cast<int>(std::floor(rounded / 60 + 1e-9));
    const double rest = rounded - 60.0 * minutes;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, decimals ? 3 + decimals : 2, 'f', decimals, u'0');
}

ChartScale lap_time_scale(const LapChartData& data, bool all_laps) {
    double lo = INFINITY, hi = -INFINITY, fastest = INFINITY, slowest_racing = -INFINITY;
    for (const CarLine& line : data.cars)
        for (qsizetype i = 0; i < line.points.size(); ++i) {
            const double y = line.points[i].y();
            lo = std::min(lo, y);
            hi = std::max(hi, y);
            if (line.racing.value(i)) {
                fastest = std::min(fastest, y);
                slowest_racing = std::max(slowest_racing, y);
            }
        }
    ChartScale scale;
    if (!std::isfinite(lo)) return scale;
    if (!all_laps && std::isfinite(fastest)) {
        lo = fastest;
        hi = std::min(slowest_racing, fastest * racing_share);
    }
    // Seconds in steps a stopwatch reads; a single lap gets a second either way.
    const double span = std::max(hi - lo, 0.5);
    double step = 60;
    for (const double s : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0})
        if (span / s <= 8) {
            step = s;
            break;
        }
    scale.min = std::floor(lo / step) * step;
    scale.max = std::ceil(hi / step) * step;
    if (scale.max - scale.min < step * 1.5) {
        scale.min -= step;
        scale.max += step;
    }
    // Half a step of room above the slowest lap shown: laps off the scale
    // are drawn on that edge, apart from the racing laps.
    if (!all_laps) scale.max += step / 2;
    const int decimals = step < 1 ? 1 : 0;
    add_ticks(scale, step, [decimals](double v) { return minutes_text(v, decimals); });
    return scale;
}

ChartScale position_scale(const LapChartData& data) {
    int last = static_cast<int>(data.cars.size());
    for (const CarLine& line : data.cars)
        for (const QPointF& p : line.points) last = std::max(last, static_cast<int>(std::lround(p.y())));
    last = std::max(last, 1);
    ChartScale scale;
    scale.min = 0.5;
    scale.max = last + 0.5;
    scale.reversed = true;
    // Every place for a small field; for a larger one the first, every
    // fifth and the last, so that the labels keep room to be read.
    for (int place = 1; place <= last; ++place)
        if (last <= 12 || place == 1 || place % 5 == 0 || place == last)
            scale.ticks.push_back({double(place), QString::number(place)});
    return scale;
}

ChartScale plain_scale(const LapChartData& data) {
    double lo = INFINITY, hi = -INFINITY;
    for (const CarLine& line : data.cars)
        for (const QPointF& p : line.points) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    ChartScale scale;
    if (!std::isfinite(lo)) return scale;
    const bool never_negative = lo >= 0;
    if (hi - lo < 1e-9) {
        // Flat data: a span around the value that still reads as numbers.
        const double around = std::max(1.0, std::fabs(lo) * 0.1);
        lo -= around;
        hi += around;
        if (never_negative) lo = std::max(lo, 0.0);
    }
    const double step = nice_step(hi - lo, 6);
    scale.min = std::floor(lo / step) * step;
    scale.max = std::ceil(hi / step) * step;
    if (never_negative) scale.min = std::max(scale.min, 0.0);
    const int decimals = decimals_of(step);
    add_ticks(scale, step, [decimals](double v) { return QString::number(v, 'f', decimals); });
    return scale;
}

}  // namespace

LapChartData lap_chart_data(const quelbix::LapLog& log, ChartQuantity quantity) {
    LapChartData data;
    data.quantity = quantity;
    data.axis_title = QString::fromLatin1(axis_title(quantity));
    // Laps not run at racing speed: the lap after leaving the pits and the
    // lap of a crash, by car id and lap number.
    std::set<std::pair<int, int>> slowed;
    for (const LogEntry& e : log.entries)
        if (e.kind == LogEntryKind::pit_out || e.kind == LogEntryKind::crash) slowed.insert({e.car_id(), e.lap_number});

    std::map<int, CarLine> lines;
    for (const LogEntry& e : log.entries) {
        if (e.kind != LogEntryKind::lap && e.kind != LogEntryKind::pit_in) continue;
        auto [it, added] = lines.try_emplace(e.car_id());
        if (added) {
            it->second.car = e;
            it->second.label = car_label(e);
        }
        const std::optional<double> value = value_of(e, quantity);
        if (!value) continue;
        const QPointF point(e.lap_number, *value);
        it->second.points << point;
        const bool from_grid = log.is_race && e.lap_number <= 1;
        it->second.racing << (e.kind == LogEntryKind::lap && !from_grid && !slowed.count({e.car_id(), e.lap_number}));
        if (e.kind == LogEntryKind::pit_in)
            data.marks << ChartMark{MarkKind::pit_in, e.car_id(), it->second.label, e.lap_number, point};
    }
    // A car leaves the pits at the start of its record's lap: half a lap
    // after the pit-in. A crash stands at the lap it happened in.
    for (const LogEntry& e : log.entries) {
        if (e.kind != LogEntryKind::pit_out && e.kind != LogEntryKind::crash) continue;
        const auto it = lines.find(e.car_id());
        if (it == lines.end()) continue;
        const bool out = e.kind == LogEntryKind::pit_out;
        const double x = out ? e.lap_number - 0.5 : e.lap_number;
        if (const std::optional<QPointF> p = point_on_line(it->second, x))
            data.marks << ChartMark{out ? MarkKind::pit_out : MarkKind::crash, e.car_id(), it->second.label,
                                    e.lap_number, *p};
    }
    for (auto& [id, line] : lines) data.cars << std::move(line);
    return data;
}

ChartScale value_scale(const LapChartData& data, bool all_laps) {
    switch (data.quantity) {
        case ChartQuantity::lap_time: return lap_time_scale(data, all_laps);
        case ChartQuantity::position: return position_scale(data);
        case ChartQuantity::fuel:
        case ChartQuantity::tyre_wear: return plain_scale(data);
    }
    return {};
}

ChartScale lap_scale(const LapChartData& data) {
    int first = 0, last = 0;
    bool any = false;
    for (const CarLine& line : data.cars)
        for (const QPointF& p : line.points) {
            const int lap = static_cast<int>(std::lround(p.x()));
            first = any ? std::min(first, lap) : lap;
            last = any ? std::max(last, lap) : lap;
            any = true;
        }
    if (!any) first = last = 1;
    ChartScale scale;
    scale.min = first - 0.5;
    scale.max = last + 0.5;
    // A tick on whole laps, at most about fifteen of them.
    const int step = std::max(1, (last - first + 15) / 15);
    for (int lap = first; lap <= last; lap += step) scale.ticks.push_back({double(lap), QString::number(lap)});
    return scale;
}

double clamped(double value, const ChartScale& scale) { return std::clamp(value, scale.min, scale.max); }

QList<QPointF> drawn_points(const CarLine& line, const ChartScale& scale) {
    QList<QPointF> points;
    points.reserve(line.points.size());
    for (const QPointF& p : line.points) points << QPointF(p.x(), clamped(p.y(), scale));
    return points;
}

QList<ChartMark> off_scale_marks(const LapChartData& data, const ChartScale& scale) {
    QList<ChartMark> marks;
    for (const CarLine& line : data.cars)
        for (const QPointF& p : line.points)
            if (p.y() > scale.max || p.y() < scale.min)
                marks << ChartMark{MarkKind::off_scale, line.car.car_id(), line.label,
                                   static_cast<int>(std::lround(p.x())), p};
    return marks;
}

QString chart_value_text(ChartQuantity quantity, double value) {
    switch (quantity) {
        case ChartQuantity::lap_time:
            return QString::fromLatin1(quelbix::lap_time_text(static_cast<uint32_t>(std::llround(value * 1000))).c_str());
        case ChartQuantity::position: return QStringLiteral("P%1").arg(std::lround(value));
        case ChartQuantity::fuel: return QStringLiteral("%1 laps of fuel").arg(value, 0, 'f', 1);
        case ChartQuantity::tyre_wear: return QStringLiteral("tyre wear %1 units").arg(value, 0, 'f', 2);
    }
    return {};
}

QString point_tool_tip(const CarLine& line, ChartQuantity quantity, QPointF point) {
    return QStringLiteral("<p><b>%1</b><br/>lap %2: %3</p>")
        .arg(line.label.toHtmlEscaped())
        .arg(std::lround(point.x()))
        .arg(chart_value_text(quantity, point.y()).toHtmlEscaped());
}

QString mark_tool_tip(const ChartMark& mark, ChartQuantity quantity) {
    QString what;
    switch (mark.kind) {
        case MarkKind::pit_in: what = QStringLiteral("pit in at the end of lap %1").arg(mark.lap); break;
        case MarkKind::pit_out: what = QStringLiteral("pit out, starting lap %1").arg(mark.lap); break;
        case MarkKind::crash: what = QStringLiteral("crash in lap %1").arg(mark.lap); break;
        case MarkKind::off_scale:
            what = QStringLiteral("lap %1: %2, off the scale (tick Show all laps to see it)")
                       .arg(mark.lap)
                       .arg(chart_value_text(quantity, mark.at.y()));
            break;
    }
    return QStringLiteral("<p><b>%1</b><br/>%2</p>").arg(mark.label.toHtmlEscaped(), what.toHtmlEscaped());
}

QString mark_kind_name(MarkKind kind) {
    switch (kind) {
        case MarkKind::pit_in: return QStringLiteral("Pit in");
        case MarkKind::pit_out: return QStringLiteral("Pit out");
        case MarkKind::crash: return QStringLiteral("Crash");
        case MarkKind::off_scale: return QStringLiteral("Off the scale");
    }
    return {};
}

QColor car_colour(int index) {
    // Colours of maximum contrast to one another (white left out: the
    // chart is white), the strongest first, and a teal to make 22.
    // clang-format off
    static constexpr unsigned rgb[22] = {
        0x0067A5, 0xBE0032, 0x008856, 0xF38400, 0x875692, 0x222222, 0x8DB600, 0xE68FAC, 0x882D17, 0x1F9E89, 0xF3C300,
        0x604E97, 0xE25822, 0x848482, 0xB3446C, 0x2B3D26, 0xF6A600, 0x654522, 0xA1CAF1, 0xF99379, 0xC2B280, 0xDCD300};
    // clang-format on
    const int i = ((index % 22) + 22) % 22;
    return QColor::fromRgb(rgb[i]);
}

Qt::PenStyle car_dash(int index) { return ((index % 22) + 22) % 22 < 11 ? Qt::SolidLine : Qt::DashLine; }

QColor mark_colour(MarkKind kind) {
    switch (kind) {
        case MarkKind::pit_in: return QColor(0xF5, 0xA6, 0x23);
        case MarkKind::pit_out: return QColor(0x2E, 0xB8, 0x72);
        case MarkKind::crash: return QColor(0xD0, 0x21, 0x2D);
        case MarkKind::off_scale: return QColor(0x60, 0x60, 0x60);
    }
    return Qt::black;
}

}  // namespace quelbixw
