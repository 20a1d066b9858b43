// The lap chart of a file's extended lap log: one line per car, lap number
// across and the chosen quantity up, the marked cars drawn prominently,
// pit-in, pit-out and crash laps marked. The legend beside it (a list with a
// check box per car, which scrolls however many cars there are) shows and
// hides a car; hovering a point names the driver, the lap and the value.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "log/lap_log.h"

class QChart;
class QChartView;
class QComboBox;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QScatterSeries;

namespace quelbixw {

enum class ChartQuantity { lap_time, position, fuel, tyre_wear };

// One car's line.
struct CarLine {
    quelbix::LogCar car;
    QString label;         // "#7 Driver", plain text
    QList<QPointF> points; // (lap number, value), lap by lap
};

// What the chart draws for one quantity, worked out from the typed records.
struct LapChartData {
    QList<CarLine> cars;   // by car id
    QList<QPointF> pit_in, pit_out, crash;
    QString axis_title;
    bool lower_is_higher = false;  // positions: 1 at the top
};

LapChartData lap_chart_data(const quelbix::LapLog& log, ChartQuantity quantity);
// The quantity's value as the chart's tool tip says it: "1:23.456", "P3".
QString chart_value_text(ChartQuantity quantity, double value);
// The tool tip of a point: rich text with the driver's name escaped.
QString point_tool_tip(const CarLine& line, ChartQuantity quantity, QPointF point);

class LapsChart : public QWidget {
    Q_OBJECT
public:
    explicit LapsChart(const quelbix::LapLog& log, QWidget* parent = nullptr);

    void SetQuantity(ChartQuantity quantity);
    ChartQuantity Quantity() const { return m_quantity; }
    QChart* Chart() const { return m_chart; }
    // The line of car `car_id`, or null.
    QLineSeries* CarSeries(int car_id) const;
    QComboBox* QuantityChoice() const { return m_choice; }
    // The legend: one checkable row per series, in the chart's order.
    QListWidget* Legend() const { return m_legend; }

private:
    void Rebuild();
    void AddMarks(const QString& name, const QList<QPointF>& points, QColor colour, int shape);
    void FillLegend();

    const quelbix::LapLog& m_log;
    ChartQuantity m_quantity = ChartQuantity::lap_time;
    LapChartData m_data;
    QChart* m_chart;
    QChartView* m_view;
    QComboBox* m_choice;
    QListWidget* m_legend;
};

}  // namespace quelbixw
