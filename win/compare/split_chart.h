// The Compare view's split chart: for each chosen lap, its gap to the
// reference lap at the start line (none), at split 1, at split 2 and at the
// line, one line per lap in its car's colour; above the axis is slower. A
// lap without splits has a point at the line alone.
#pragma once

#include <QList>

#include "compare/compare_model.h"
#include "laps/chart_palette.h"
#include "laps/chart_picture.h"
#include "laps/chart_view.h"

class QChart;
class QLineSeries;

namespace quelbixw {

class SplitChartScene {
public:
    void build(QChart& chart, const CompareModel& model, const ChartColours& colours);
    // Every point with its tool tip.
    QList<ChartTarget> targets() const { return m_targets; }
    QList<QLineSeries*> lines() const { return m_lines; }
    // The legend of the laps drawn.
    QList<LegendEntry> legend() const { return m_legend; }

private:
    QList<QLineSeries*> m_lines;
    QList<ChartTarget> m_targets;
    QList<LegendEntry> m_legend;
};

// "#7 Driver, lap 9": a chosen lap as the Compare view names it.
QString lap_name(const CompareModel& model, int key, int lap);
// "Split 1", "Split 2", "Line".
QString split_name(int split);

}  // namespace quelbixw
