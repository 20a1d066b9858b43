// What the lap chart draws, worked out from a log's typed records without
// any widget: one line per car, the pit-in, pit-out and crash marks, the
// value axis (range, ticks and their texts) and each car's colour and dash.
// Lap times are scaled to the racing laps unless all laps are asked for;
// slower laps are drawn at the edge and marked there.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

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
    QList<QPointF> points;  // (lap number, value), lap by lap
    // Per point: a lap run at racing speed, not the opening lap of a race
    // from the grid, a lap ending in the pits, an out lap or a lap with a
    // crash.
    QList<bool> racing;
};

struct ChartMark {
    MarkKind kind = MarkKind::pit_in;
    int car_id = 0;
    QString label;  // the car's, plain text
    int lap = 0;    // the lap it is about
    QPointF at;     // on the car's line, at the true value
};

struct LapChartData {
    ChartQuantity quantity = ChartQuantity::lap_time;
    QList<CarLine> cars;     // by car id
    QList<ChartMark> marks;  // pit in, pit out and crash, in stream order
    QString axis_title;
};

LapChartData lap_chart_data(const quelbix::LapLog& log, ChartQuantity quantity);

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
// (every place up to 12 cars, else 1, every fifth and the last), 1 at the top. Fuel and tyre wear: round numbers; flat data gets a span
// around its value.
ChartScale value_scale(const LapChartData& data, bool all_laps);
// The lap axis: whole laps from the first to the last.
ChartScale lap_scale(const LapChartData& data);

// A value kept inside the scale: what the chart draws for it.
double clamped(double value, const ChartScale& scale);
// The car's points as drawn, clamped into the scale.
QList<QPointF> drawn_points(const CarLine& line, const ChartScale& scale);
// A mark for every point outside the scale (at its true value).
QList<ChartMark> off_scale_marks(const LapChartData& data, const ChartScale& scale);

// The value as the chart's tool tips say it: "1:23.456", "P3".
QString chart_value_text(ChartQuantity quantity, double value);
// Rich-text tool tips with the driver's name escaped: a point of a car's
// line, and a mark ("pit in at the end of lap 5").
QString point_tool_tip(const CarLine& line, ChartQuantity quantity, QPointF point);
QString mark_tool_tip(const ChartMark& mark, ChartQuantity quantity);
// "Pit in", "Pit out", "Crash", "Off the scale".
QString mark_kind_name(MarkKind kind);

// Each of up to 22 cars (by its place in `cars`) gets a colour of its own;
// the second eleven are drawn dashed as well, so that no two lines look
// alike even where colours are close.
QColor car_colour(int index);
Qt::PenStyle car_dash(int index);
// The fill colour of a kind of mark.
QColor mark_colour(MarkKind kind);

}  // namespace quelbixw
