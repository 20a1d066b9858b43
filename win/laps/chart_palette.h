// The colours of the lap charts: one of its own for each of up to 22 cars,
// chosen far apart in OKLab (a perceptual colour space) and dark enough to
// read on the light chart, light enough to read on the dark one; the second
// eleven are dashed as well. The chart's own colours follow the program's
// palette (light or dark); printed and exported charts are always light.
#pragma once

#include <QColor>
#include <QPalette>
#include <array>

namespace quelbixw {

inline constexpr int palette_size = 22;

// The colour and dash of the line at `index` (a car's place in the chart).
QColor car_colour(int index);
Qt::PenStyle car_dash(int index);

// OKLab coordinates of a colour: lightness L (0 to 1) and the opponent axes
// a (green-red) and b (blue-yellow).
std::array<double, 3> oklab(const QColor& colour);
// Euclidean distance of two colours in OKLab: about 0.02 is the smallest
// difference seen side by side.
double oklab_distance(const QColor& a, const QColor& b);
// The contrast ratio of two colours as accessibility guidelines define it,
// 1 (same luminance) to 21 (black on white).
double contrast_ratio(const QColor& a, const QColor& b);

// The chart's colours on a light or a dark palette.
struct ChartColours {
    bool dark = false;
    QColor background;  // the chart and its plot area
    QColor text;        // titles and labels
    QColor grid;
    QColor mark_border;  // the outline of every mark
    QColor neutral;      // a kind of mark in the legend (the chart fills it in the car's colour)
};
ChartColours chart_colours(bool dark);
// Whether `palette` is a dark one (light text on a dark window).
bool is_dark_palette(const QPalette& palette);

}  // namespace quelbixw
