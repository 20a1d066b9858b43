/*
 * Draws the split chart from the model's lap rows. Each chosen lap becomes one line series,
 * starting at a zero point at the start and running through its gaps at split 1, split 2 and the
 * line. Each lap also gets hover targets with a tool tip and one legend entry. Every build clears
 * the chart and the scene's lists first, so targets, lines and legend always match the last build.
 */
#include "compare/split_chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "laps/lap_chart_scene.h"
#include "state/time_text.h"

namespace quelbixw {
namespace {

QString time_text(uint32_t ms) { return QString::fromLatin1(quelbix::lap_time_text(ms).c_str()); }

}  // namespace

// Any index other than 0 and 1 names the line, so callers pass 2 for it.
QString split_name(int split) {
    switch (split) {
        case 0: return QStringLiteral("Split 1");
        case 1: return QStringLiteral("Split 2");
        default: return QStringLiteral("Line");
    }
}

QString lap_name(const CompareModel& model, int key, int lap) {
    return QStringLiteral("%1, lap %2").arg(model.label(key)).arg(lap);
}

void SplitChartScene::build(QChart& chart, const CompareModel& model, const ChartColours& colours) {
    clear_chart(chart);
    m_lines.clear();
    m_targets.clear();
    m_legend.clear();
    colour_chart(chart, colours);

    const QList<CompareModel::LapRow> rows = model.lapRows();
    const CompareModel::LapRow* reference = nullptr;
    // When several rows are flagged as reference, the last one is named in the tool tips.
    for (const CompareModel::LapRow& row : rows)
        if (row.reference) reference = &row;
    // The gap axis always spans at least -0.1 to 0.1 s, so a chart whose gaps are all zero still
    // has height.
    double lo = -0.1, hi = 0.1;
    for (const CompareModel::LapRow& row : rows) {
        const CompareModel::Choice* choice = model.choice(row.key);
        const ComparedCar* car = model.car(row.key);
        if (!choice || !car) continue;
        CarLine style;
        style.colour = choice->colour;
        // Built the same way as the Compare window's swatches, so the line, legend and icon share
        // a pen.
        style.car = quelbix::LogCar{static_cast<uint8_t>(car->marked ? 0x40 : 0), 0, {}};
        QPen pen = car_pen(style);
        // The reference lap is drawn one pixel wider than the others.
        if (row.reference) pen.setWidthF(pen.widthF() + 1);
        auto* series = new QLineSeries;
        series->setName(lap_name(model, row.key, row.lap.lap).toHtmlEscaped());
        series->setPointsVisible(true);
        // Every line starts at zero at the start; a lap with no gap at a split simply skips that
        // point.
        series->append(0, 0);
        const std::array<std::optional<uint32_t>, 3> at = row.lap.at_splits();
        for (int k = 0; k < 3; ++k) {
            if (!row.gaps[k]) continue;
            const double gap = *row.gaps[k] / 1000.0;
            series->append(k + 1, gap);
            lo = std::min(lo, gap);
            hi = std::max(hi, gap);
        }
        chart.addSeries(series);
        series->setPen(pen);
        m_lines << series;
        m_legend << LegendEntry{
            lap_name(model, row.key, row.lap.lap) + (row.reference ? QStringLiteral(" (reference)") : QString()), pen,
            std::nullopt};
        // A tool tip is built for every split time, but a target is added only where a gap gives
        // it a point on the chart.
        for (int k = 0; k < 3; ++k) {
            if (!at[k]) continue;
            QString tip = QStringLiteral("<p><b>%1</b><br/>lap %2, %3: %4")
                              .arg(model.label(row.key).toHtmlEscaped())
                              .arg(row.lap.lap)
                              .arg(split_name(k).toLower())
                              .arg(time_text(*at[k]));
            if (row.reference)
                tip += QStringLiteral("<br/>the reference lap");
            else if (row.gaps[k] && reference)
                tip += QStringLiteral("<br/>%1 to %2")
                           .arg(gap_text(*row.gaps[k] / 1000.0))
                           .arg(lap_name(model, reference->key, reference->lap.lap).toHtmlEscaped());
            tip += QStringLiteral("</p>");
            if (row.gaps[k])
                m_targets << ChartTarget{
                    QPointF(k + 1, *row.gaps[k] / 1000.0), series, tip, row.key, row.lap.lap, false};
        }
    }

    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setStartValue(0);
    x->append(QStringLiteral("Start"), 0);
    for (int k = 0; k < 3; ++k) x->append(split_name(k), k + 1);
    // Padded past 0 and 3 so the first and last points are not cut off at the edges.
    x->setRange(-0.15, 3.15);
    auto* y = new QValueAxis;
    // Adds 8% of the span above and below, e.g. gaps from -0.3 to 0.5 give room 0.064 and a range
    // of -0.364 to 0.564 before applyNiceNumbers rounds it.
    const double room = (hi - lo) * 0.08;
    y->setRange(lo - room, hi + room);
    y->applyNiceNumbers();
    y->setLabelFormat(QStringLiteral("%+.2f"));
    y->setTitleText(QStringLiteral("Gap to the reference lap (s), slower above"));
    colour_axis(*x, colours);
    colour_axis(*y, colours);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    // Axes are attached only after all series are added, so every line shares the same two axes.
    for (QAbstractSeries* s : chart.series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

}  // namespace quelbixw
