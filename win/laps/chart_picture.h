// A chart as a picture of its own, for a file or for paper: a title naming
// the file, track and session, the chart itself and under it a legend of
// the lines shown, and no widget. It is drawn in the pixels of a 96-dpi
// screen at any size onto any painter, so that a PNG gets it at twice that,
// and an SVG drawing and a printed page (a PDF too) keep lines and text as
// vectors at their own resolution. Printed and exported charts are light.
#pragma once

#include <QList>
#include <QPen>
#include <QString>
#include <functional>
#include <optional>

#include "laps/chart_view.h"
#include "laps/lap_chart_scene.h"

class QChart;
class QPainter;

namespace quelbixw {

// A row of the legend: a line's swatch, or a kind of mark.
struct LegendEntry {
    QString label;  // plain text
    QPen pen;
    std::optional<MarkKind> mark;
};

struct ChartPicture {
    QString title;
    QList<LegendEntry> legend;
    // Draws the chart onto a fresh QChart, in light colours.
    std::function<void(QChart&)> draw;
};

// A lap chart as the page shows it: its lines and marks, the zoomed part
// when `shown` is given; no line drawn stronger, no lap ringed.
ChartPicture lap_chart_picture(const QString& title, LapChartContent content,
                               std::optional<ChartRanges> shown = std::nullopt);
// The legend of a lap chart: the lines shown and the kinds of mark shown.
QList<LegendEntry> lap_chart_legend(const LapChartScene& scene);

// The picture's size at `width` pixels: the chart about half as tall as
// wide, the title above and the legend's rows below.
QSize picture_size(const ChartPicture& picture, int width);
// Draws the picture to fill `area` (in the painter's coordinates, counted
// in pixels of a 96-dpi screen).
void paint_chart_picture(QPainter& painter, const QRectF& area, const ChartPicture& picture);
// Writes the picture at `size` as PNG (at twice the pixels) or SVG, by the
// extension, through a temporary file; the reason of a failure, or empty.
QString write_chart_picture(const ChartPicture& picture, const QString& path, const QSize& size);

// A one-line name of what a chart shows: "race22.cha · A1-Ring · Race".
QString chart_title(const QString& file, const QString& track, const QString& session);

}  // namespace quelbixw
