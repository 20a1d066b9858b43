// What the lap chart draws, worked out from a log's typed records without
// any widget: one line per car, the pit-in, pit-out and crash marks, the
// value axis (range, ticks and their texts) and what each point and mark
// says when the mouse rests on it. Lap times are scaled to the racing laps
// unless all laps are asked for; slower laps leave the line and are shown by
// a mark at the edge.
#pragma once

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <optional>
#include <set>
#include <utility>

#include "laps/chart_palette.h"
#include "log/lap_log.h"

namespace quelbixw {

enum class ChartQuantity { lap_time, position, fuel, tyre_wear };

// What a mark on the chart tells.
enum class MarkKind { pit_in, pit_out, crash, off_scale };
inline constexpr int mark_kind_count = 4;

// One car's line.
struct CarLine {
    quelbix::LogCar car;
    QString label;          // "#7 Driver", plain text
    int key = 0;            // names the line in its chart: the car id on a file's Laps page
    int colour = 0;         // its place in the palette
    QList<QPointF> points;  // (lap number, value), lap by lap
    // Per point: a lap run at racing speed, not the opening lap of a race
    // from the grid, a lap ending in the pits, an out lap or a lap with a
    // crash.
    QList<bool> racing;
    // The car's best value and its lap: the fastest lap that does not end
    // in the pits (lap times only).
    std::optional<double> best;
    int best_lap = 0;
};

struct ChartMark {
    MarkKind kind = MarkKind::pit_in;
    int car_id = 0;
    int key = 0;     // the line's key
    QString label;   // the car's, plain text
    int lap = 0;     // the lap it is about
    QPointF at;      // on the car's line, at the true value
    QString detail;  // more it tells: "tyre set 3 fitted", "track segment 677"
};

struct LapChartData {
    ChartQuantity quantity = ChartQuantity::lap_time;
    QList<CarLine> cars;     // by car id
    QList<ChartMark> marks;  // pit in, pit out and crash, in stream order
    QString axis_title;
};

LapChartData lap_chart_data(const quelbix::LapLog& log, ChartQuantity quantity);

// The laps a log's pit-out and crash records slow down: (car id, lap).
std::set<std::pair<int, int>> slowed_laps(const quelbix::LapLog& log);
// A lap or pit-in record run at racing speed: a lap (not a pit-in), not
// the opening lap of a race from the grid, not an out lap or a crash lap.
bool is_racing_lap(const quelbix::LapLog& log, const quelbix::LogEntry& entry,
                   const std::set<std::pair<int, int>>& slowed);
// The same data with only the lines whose keys are not in `hidden`, and
// their marks.
LapChartData shown_lines(const LapChartData& data, const QSet<int>& hidden);

struct AxisTick {
    double value = 0;
    QString label;
};

// An axis: its range, where its ticks stand and what they read.
struct ChartScale {
    double min = 0, max = 1;
    QList<AxisTick> ticks;
    bool reversed = false;  // positions: 1 at the top
};

// The value axis. Lap times: from the fastest lap up to the slowest racing
// lap, at most 107 % of the fastest, unless `all_laps`; ticks read m:ss (or
// m:ss.s for short spans). Positions: 1 to the field's size, whole numbers
// (every place up to 12 cars, else 1, every fifth and the last), 1 at the top.
// Fuel and tyre wear: round numbers; flat data gets a span around its value.
ChartScale value_scale(const LapChartData& data, bool all_laps);
// The lap axis: whole laps from the first to the last.
ChartScale lap_scale(const LapChartData& data);
// Ticks for a part of the value axis (the chart zoomed in): as many as
// the whole axis gets, at the same kind of steps.
QList<AxisTick> value_ticks(ChartQuantity quantity, double min, double max);
// Ticks on whole laps for a part of the lap axis.
QList<AxisTick> lap_ticks(double min, double max);

// A value kept inside the scale: where the chart draws a mark for it.
double clamped(double value, const ChartScale& scale);
// The car's line as drawn: its runs of points inside the scale. A lap off
// the scale breaks the line; its mark at the edge stands for it.
QList<QList<QPointF>> drawn_segments(const CarLine& line, const ChartScale& scale);
// A mark for every point outside the scale (at its true value).
QList<ChartMark> off_scale_marks(const LapChartData& data, const ChartScale& scale);

// The value as the chart's tool tips say it: "1:23.456", "P3".
QString chart_value_text(ChartQuantity quantity, double value);
// "+0.456" (seconds), the sign always written.
QString gap_text(double seconds);
// Rich-text tool tips with the driver's name escaped: a point of a car's
// line (its value and, for lap times, the gap to the car's best), and a mark
// ("pit in at the end of lap 5"), with the lap's value when `line` is given.
QString point_tool_tip(const CarLine& line, ChartQuantity quantity, QPointF point);
QString mark_tool_tip(const ChartMark& mark, ChartQuantity quantity, const CarLine* line = nullptr);
// "Pit in", "Pit out", "Crash", "Off the scale".
QString mark_kind_name(MarkKind kind);

}  // namespace quelbixw
