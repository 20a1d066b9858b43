/*
 * Turns a lap log into one chart line per car plus marks, and works out the axis scales, tick
 * labels and tool tip texts the chart is drawn with. lap_chart_data walks the log twice. The first
 * pass turns lap and pit-in records into each car's points, racing flags, best lap and pit-in
 * marks. The second pass places pit-out and crash records on those lines as marks. value_scale
 * picks a scale for the quantity, and drawn_segments and off_scale_marks then split each line at
 * that scale's edges, so both must be given the same scale.
 */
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
            // Lap times are in milliseconds. A record with no lap time, or one that is_time
            // rejects, gives no point; 83456 becomes 83.456 seconds.
            if (!e.lap_time || !quelbix::is_time(*e.lap_time)) return std::nullopt;
            return *e.lap_time / 1000.0;
        // A position of 0 or below counts as none, so no point is made.
        case ChartQuantity::position: return e.rp > 0 ? std::optional<double>(e.rp) : std::nullopt;
        case ChartQuantity::fuel: return e.fuel;
        case ChartQuantity::tyre_wear: {
            if (!e.later.tyre_wear) return std::nullopt;
            const auto& w = *e.later.tyre_wear;
            // This is the plain mean of the four wheels: wear values of 2, 4, 6 and 8 give 5.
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
    // Finds the nearest points at or before x and at or after x, then interpolates: points (3, 90)
    // and (4, 94) give (3.5, 92) for x 3.5. A point exactly at x serves as both, so its own y is
    // returned. With no point after x the last y holds, with no point before it the first, and a
    // line with no points gives none.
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
    // Takes the first multiplier whose step covers the raw step: span 13 over 6 ticks gives a raw
    // step of about 2.17, so the step is 2.5. The small tolerance lets a raw step of exactly 2
    // still pick 2 despite rounding.
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * power * 1.0000001) return m * power;
    return 10 * power;
}

// Decimals a step's multiples need.
int decimals_of(double step) {
    // Counts decimals until step times a power of ten is whole, stopping at 6: 0.25 needs 2, 2.5
    // needs 1 and 10 needs 0.
    int decimals = 0;
    while (decimals < 6 &&
           std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return decimals;
}

// Ticks on every multiple of `step` from `min` to `max`.
QList<AxisTick> ticks_every(double step, double min, double max, const std::function<QString(double)>& text) {
    QList<AxisTick> ticks;
    // The first tick is the first multiple of step at or above min, with a small allowance so a
    // min that is exactly a multiple is kept: step 5 and min 12 give 15. At most 200 ticks are
    // made, whatever the span.
    const double first = std::ceil(min / step - 1e-9) * step;
    for (double v = first; v <= max + step * 1e-9 && ticks.size() < 200; v += step) ticks.push_back({v, text(v)});
    return ticks;
}

// "1:23" or "1:23.5": minutes and seconds with `decimals` of a second.
QString minutes_text(double seconds, int decimals) {
    // Rounds before splitting off the minutes, so 119.96 at one decimal gives 2:00.0 rather than
    // 1:60.0. Seconds are zero-padded to two digits plus the point and decimals, so 83.5 gives
    // 1:23.5 and 65 gives 1:05.
    const double rounded = std::round(seconds * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    const int minutes = static_cast<int>(std::floor(rounded / 60 + 1e-9));
    const double rest = rounded - 60.0 * minutes;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, decimals ? 3 + decimals : 2, 'f', decimals, u'0');
}

// Seconds in steps a stopwatch reads, at most eight over `span`.
double stopwatch_step(double span) {
    // Takes the first step that gives at most eight ticks: a span of 3.4 s gives 0.5 (6.8 steps).
    // Past 480 s the step is a whole number of minutes, so a span of 600 gives 120.
    for (const double s : {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0})
        if (span / s <= 8) return s;
    return 60 * std::ceil(span / 480);
}

QList<AxisTick> lap_time_ticks(double step, double min, double max) {
    // The label decimals follow the step: 0.05 shows hundredths, 0.5 shows tenths, and 1 or more
    // shows none.
    const int decimals = step < 0.1 - 1e-9 ? 2 : step < 1 ? 1 : 0;
    return ticks_every(step, min, max, [decimals](double v) { return minutes_text(v, decimals); });
}

ChartScale lap_time_scale(const LapChartData& data, bool all_laps) {
    // One pass takes the range of every point and, from racing laps only, the fastest and the
    // slowest.
    double lo = INFINITY, hi = -INFINITY, fastest = INFINITY, slowest_racing = -INFINITY;
    for (const CarLine& line : data.cars)
        for (qsizetype i = 0; i < line.points.size(); ++i) {
            const double y = line.points[i].y();
            lo = std::min(lo, y);
            hi = std::max(hi, y);
            // racing.value(i) returns false past the end of the list, so a point without a flag
            // counts as not racing.
            if (line.racing.value(i)) {
                fastest = std::min(fastest, y);
                slowest_racing = std::max(slowest_racing, y);
            }
        }
    ChartScale scale;
    // With no points at all, the scale keeps its defaults.
    if (!std::isfinite(lo)) return scale;
    // Unless all laps are shown, the scale spans only the racing laps, capped at 1.07 times the
    // fastest: a fastest lap of 80 s and a slowest racing lap of 90 s give 80 to 85.6. When no lap
    // is racing, the full range stays.
    if (!all_laps && std::isfinite(fastest)) {
        lo = fastest;
        hi = std::min(slowest_racing, fastest * racing_share);
    }
    // A single lap gets a second either way.
    const double step = stopwatch_step(std::max(hi - lo, 0.5));
    // With 80 to 85.6 the step is 1, so the scale becomes 80 to 86, and then 86.5 once the
    // headroom below is added.
    scale.min = std::floor(lo / step) * step;
    scale.max = std::ceil(hi / step) * step;
    // A scale narrower than one and a half steps, as from a single lap where min equals max, is
    // widened by one step each way.
    if (scale.max - scale.min < step * 1.5) {
        scale.min -= step;
        scale.max += step;
    }
    // Half a step of room above the slowest lap shown: laps off the scale
    // are marked on that edge, apart from the racing laps.
    if (!all_laps) scale.max += step / 2;
    scale.ticks = lap_time_ticks(step, scale.min, scale.max);
    return scale;
}

QList<AxisTick> position_ticks(double min, double max) {
    const int first = std::max(1, static_cast<int>(std::ceil(min - 1e-9)));
    const int last = static_cast<int>(std::floor(max + 1e-9));
    QList<AxisTick> ticks;
    // Every place for a small field; for a larger one the first, every
    // fifth and the last, so that the labels keep room to be read.
    for (int place = first; place <= last; ++place)
        if (last - first < 12 || place == first || place % 5 == 0 || place == last)
            ticks.push_back({double(place), QString::number(place)});
    // With places 1 to 20 this gives 1, 5, 10, 15 and 20; with places 1 to 12 it gives every
    // place.
    return ticks;
}

ChartScale position_scale(const LapChartData& data) {
    // The last place is the larger of the field size and the highest position seen, and at least
    // 1. Half a place of room on each side keeps the first and last places off the edges.
    int last = static_cast<int>(data.cars.size());
    for (const CarLine& line : data.cars)
        for (const QPointF& p : line.points) last = std::max(last, static_cast<int>(std::lround(p.y())));
    last = std::max(last, 1);
    ChartScale scale;
    scale.min = 0.5;
    scale.max = last + 0.5;
    scale.reversed = true;
    scale.ticks = position_ticks(scale.min, scale.max);
    return scale;
}

QList<AxisTick> plain_ticks(double step, double min, double max) {
    const int decimals = decimals_of(step);
    return ticks_every(step, min, max, [decimals](double v) { return QString::number(v, 'f', decimals); });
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
    // Data that is never below zero keeps its scale at zero or above, even after widening or
    // rounding down.
    const bool never_negative = lo >= 0;
    if (hi - lo < 1e-9) {
        // Flat data: a span around the value that still reads as numbers.
        const double around = std::max(1.0, std::fabs(lo) * 0.1);
        lo -= around;
        hi += around;
        if (never_negative) lo = std::max(lo, 0.0);
    }
    // Aims at about six ticks: fuel from 3.2 to 17.9 gives step 2.5 and a scale of 2.5 to 20.
    const double step = nice_step(hi - lo, 6);
    scale.min = std::floor(lo / step) * step;
    scale.max = std::ceil(hi / step) * step;
    if (never_negative) scale.min = std::max(scale.min, 0.0);
    scale.ticks = plain_ticks(step, scale.min, scale.max);
    return scale;
}

// The label is HTML-escaped because the tool tips are rich text.
QString car_text(const QString& label) { return QStringLiteral("<b>%1</b>").arg(label.toHtmlEscaped()); }

// ": 1:21.345 (+9.000 to the car's best)", or ": P3".
QString value_with_gap(ChartQuantity quantity, double value, const CarLine* line) {
    QString text = QStringLiteral(": ") + chart_value_text(quantity, value);
    // A gap is added only for lap times slower than the car's best by more than half a
    // millisecond, so the best lap itself gets none.
    if (line && line->best && quantity == ChartQuantity::lap_time && value - *line->best > 0.0005)
        text += QStringLiteral(" (%1 to the car's best)").arg(gap_text(value - *line->best));
    return text;
}

}  // namespace

// Returns (car id, lap) pairs; being a set, it stores each pair once however many records name it.
std::set<std::pair<int, int>> slowed_laps(const quelbix::LapLog& log) {
    // The lap after leaving the pits and the lap of a crash.
    std::set<std::pair<int, int>> slowed;
    for (const LogEntry& e : log.entries)
        if (e.kind == LogEntryKind::pit_out || e.kind == LogEntryKind::crash) slowed.insert({e.car_id(), e.lap_number});
    return slowed;
}

bool is_racing_lap(const quelbix::LapLog& log, const LogEntry& e, const std::set<std::pair<int, int>>& slowed) {
    // In a race, lap 1 and any lap below it start from the grid and are not racing. Only plain lap
    // records can be racing, so a pit-in lap never is.
    const bool from_grid = log.is_race && e.lap_number <= 1;
    return e.kind == LogEntryKind::lap && !from_grid && !slowed.count({e.car_id(), e.lap_number});
}

LapChartData lap_chart_data(const quelbix::LapLog& log, ChartQuantity quantity) {
    LapChartData data;
    data.quantity = quantity;
    data.axis_title = QString::fromLatin1(axis_title(quantity));
    const std::set<std::pair<int, int>> slowed = slowed_laps(log);

    // The map is keyed by car id, so the cars come out in ascending id order whatever order the
    // log has.
    std::map<int, CarLine> lines;
    for (const LogEntry& e : log.entries) {
        if (e.kind != LogEntryKind::lap && e.kind != LogEntryKind::pit_in) continue;
        auto [it, added] = lines.try_emplace(e.car_id());
        CarLine& line = it->second;
        // A car's first lap or pit-in record names it; later records only add points.
        if (added) {
            line.car = e;
            line.label = car_label(e);
            line.key = e.car_id();
        }
        const std::optional<double> value = value_of(e, quantity);
        // A record without the quantity adds no point. A car whose records all lack it still gets
        // a line, with no points, and a legend row.
        if (!value) continue;
        const QPointF point(e.lap_number, *value);
        line.points << point;
        // racing stays aligned with points by index: both lists grow only here, by one entry each.
        line.racing << is_racing_lap(log, e, slowed);
        // A pit-in lap is never the car's best.
        if (quantity == ChartQuantity::lap_time && e.kind == LogEntryKind::lap && (!line.best || *value < *line.best)) {
            line.best = *value;
            line.best_lap = e.lap_number;
        }
        if (e.kind == LogEntryKind::pit_in)
            data.marks << ChartMark{MarkKind::pit_in, e.car_id(), e.car_id(), line.label, e.lap_number, point, {}};
    }
    // A car leaves the pits at the start of its record's lap: half a lap
    // after the pit-in. A crash stands at the lap it happened in.
    for (const LogEntry& e : log.entries) {
        if (e.kind != LogEntryKind::pit_out && e.kind != LogEntryKind::crash) continue;
        const auto it = lines.find(e.car_id());
        // Pit-out or crash records of a car that has no lap or pit-in record are dropped.
        if (it == lines.end()) continue;
        const bool out = e.kind == LogEntryKind::pit_out;
        // A pit-out record for lap 7 stands at x 6.5, on the line between laps 6 and 7.
        const double x = out ? e.lap_number - 0.5 : e.lap_number;
        QString detail;
        if (out && e.tyre_set) detail = QStringLiteral("tyre set %1 fitted").arg(*e.tyre_set);
        if (!out && e.segment) detail = QStringLiteral("track segment %1").arg(*e.segment);
        // No mark is made when the car's line has no points at all.
        if (const std::optional<QPointF> p = point_on_line(it->second, x))
            data.marks << ChartMark{out ? MarkKind::pit_out : MarkKind::crash,
                                    e.car_id(),
                                    e.car_id(),
                                    it->second.label,
                                    e.lap_number,
                                    *p,
                                    detail};
    }
    for (auto& [id, line] : lines) {
        // The colour index is the car's place in id order, so the third car gets 2.
        line.colour = static_cast<int>(data.cars.size());
        data.cars << std::move(line);
    }
    return data;
}

// Cars and marks are both filtered by key; a mark's key is its car id, the same value as its
// line's key.
LapChartData shown_lines(const LapChartData& data, const QSet<int>& hidden) {
    LapChartData shown;
    shown.quantity = data.quantity;
    shown.axis_title = data.axis_title;
    for (const CarLine& line : data.cars)
        if (!hidden.contains(line.key)) shown.cars << line;
    for (const ChartMark& mark : data.marks)
        if (!hidden.contains(mark.key)) shown.marks << mark;
    return shown;
}

ChartScale value_scale(const LapChartData& data, bool all_laps) {
    // Fuel and tyre wear share the plain scale; only lap times use all_laps.
    switch (data.quantity) {
        case ChartQuantity::lap_time: return lap_time_scale(data, all_laps);
        case ChartQuantity::position: return position_scale(data);
        case ChartQuantity::fuel:
        case ChartQuantity::tyre_wear: return plain_scale(data);
    }
    return {};
}

QList<AxisTick> value_ticks(ChartQuantity quantity, double min, double max) {
    // An empty or inverted range, or a NaN bound, gives no ticks. The step is worked out from the
    // range passed in, so a zoomed view gets ticks that suit its span.
    if (!(max > min)) return {};
    switch (quantity) {
        case ChartQuantity::lap_time: return lap_time_ticks(stopwatch_step(max - min), min, max);
        case ChartQuantity::position: return position_ticks(min, max);
        case ChartQuantity::fuel:
        case ChartQuantity::tyre_wear: return plain_ticks(nice_step(max - min, 6), min, max);
    }
    return {};
}

ChartScale lap_scale(const LapChartData& data) {
    // Lap numbers are rounded to whole laps. The scale gets half a lap of room on each side; with
    // no points it runs from 0.5 to 1.5.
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
    scale.ticks = lap_ticks(scale.min, scale.max);
    return scale;
}

QList<AxisTick> lap_ticks(double min, double max) {
    const int first = static_cast<int>(std::ceil(min - 1e-9));
    const int last = static_cast<int>(std::floor(max + 1e-9));
    // A tick on whole laps, at most about fifteen of them.
    const int step = std::max(1, (last - first + 15) / 15);
    QList<AxisTick> ticks;
    for (int lap = first; lap <= last; lap += step) ticks.push_back({double(lap), QString::number(lap)});
    return ticks;
}

// std::clamp requires min to be no greater than max.
double clamped(double value, const ChartScale& scale) { return std::clamp(value, scale.min, scale.max); }

// Splits a line into runs of points that lie on the scale. A point off the scale ends the current
// run, and the next point on it starts a new one: y values 81, 95, 82 and 83 with max 86.5 give
// [81] and [82, 83], so no line is drawn across the gap.
QList<QList<QPointF>> drawn_segments(const CarLine& line, const ChartScale& scale) {
    QList<QList<QPointF>> segments;
    bool open = false;
    for (const QPointF& p : line.points) {
        if (p.y() > scale.max || p.y() < scale.min) {
            open = false;
            continue;
        }
        if (!open) segments.push_back({});
        segments.back() << p;
        open = true;
    }
    return segments;
}

QList<ChartMark> off_scale_marks(const LapChartData& data, const ChartScale& scale) {
    // Uses the same test as drawn_segments, so each point left out of a segment gets one off-scale
    // mark at its true value.
    QList<ChartMark> marks;
    for (const CarLine& line : data.cars)
        for (const QPointF& p : line.points)
            if (p.y() > scale.max || p.y() < scale.min)
                marks << ChartMark{MarkKind::off_scale,
                                   line.car.car_id(),
                                   line.key,
                                   line.label,
                                   static_cast<int>(std::lround(p.x())),
                                   p,
                                   {}};
    return marks;
}

QString chart_value_text(ChartQuantity quantity, double value) {
    switch (quantity) {
        case ChartQuantity::lap_time:
            return QString::fromLatin1(
                quelbix::lap_time_text(static_cast<uint32_t>(std::llround(value * 1000))).c_str());
        case ChartQuantity::position: return QStringLiteral("P%1").arg(std::lround(value));
        case ChartQuantity::fuel: return QStringLiteral("%1 laps of fuel").arg(value, 0, 'f', 1);
        case ChartQuantity::tyre_wear: return QStringLiteral("tyre wear %1 units").arg(value, 0, 'f', 2);
    }
    return {};
}

QString gap_text(double seconds) {
    // Values within half a millisecond of zero print with +, so -0.0002 gives +0.000, 1.5 gives
    // +1.500 and -2 gives -2.000.
    return (seconds < -0.0005 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::fabs(seconds), 'f', 3);
}

QString point_tool_tip(const CarLine& line, ChartQuantity quantity, QPointF point) {
    // The best lap is named as such; any other lap gets its gap to the best, with the best lap's
    // number.
    const long lap = std::lround(point.x());
    QString text = QStringLiteral("lap %1: %2").arg(lap).arg(chart_value_text(quantity, point.y()).toHtmlEscaped());
    if (line.best && quantity == ChartQuantity::lap_time) {
        if (lap == line.best_lap)
            text += QStringLiteral("<br/>the car's best lap");
        else
            text += QStringLiteral("<br/>%1 to the car's best (lap %2)")
                        .arg(gap_text(point.y() - *line.best))
                        .arg(line.best_lap);
    }
    return QStringLiteral("<p>%1<br/>%2</p>").arg(car_text(line.label), text);
}

// Only pit-in and off-scale marks show a value. The line may be null, in which case no gap is
// added.
QString mark_tool_tip(const ChartMark& mark, ChartQuantity quantity, const CarLine* line) {
    QString what;
    switch (mark.kind) {
        case MarkKind::pit_in:
            what = QStringLiteral("pit in at the end of lap %1").arg(mark.lap);
            if (line) what += value_with_gap(quantity, mark.at.y(), line);
            break;
        case MarkKind::pit_out: what = QStringLiteral("pit out, starting lap %1").arg(mark.lap); break;
        case MarkKind::crash: what = QStringLiteral("crash in lap %1").arg(mark.lap); break;
        case MarkKind::off_scale:
            what = QStringLiteral("lap %1%2, off the scale (tick Show all laps to see it)")
                       .arg(mark.lap)
                       .arg(value_with_gap(quantity, mark.at.y(), line));
            break;
    }
    if (!mark.detail.isEmpty()) what += QStringLiteral(", ") + mark.detail;
    // The whole text is escaped once, after the detail is appended; the car's label is escaped
    // separately by car_text.
    return QStringLiteral("<p>%1<br/>%2</p>").arg(car_text(mark.label), what.toHtmlEscaped());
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

}  // namespace quelbixw
