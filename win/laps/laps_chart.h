// The lap chart of a file's extended lap log: one line per car, lap number
// across and the chosen quantity up, every car in a colour (and dash) of its
// own, the marked cars drawn thick, pit-in, pit-out and crash laps marked.
// Lap times are scaled to the racing laps, slower laps drawn at the edge and
// marked there, until "Show all laps" is ticked. The legend beside it (a
// list with a check box per car, which scrolls however many cars there are)
// shows and hides a car with its marks; All, None and "only this car" (its
// context menu, or a double-click) save clicking through the field.
// Hovering a point or a mark names the driver, the lap and what happened.
#pragma once

#include <QSet>
#include <QWidget>
#include <array>

#include "laps/laps_chart_data.h"

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QScatterSeries;

namespace quelbixw {

class LapsChart : public QWidget {
    Q_OBJECT
public:
    explicit LapsChart(const quelbix::LapLog& log, QWidget* parent = nullptr);

    void setQuantity(ChartQuantity quantity);
    ChartQuantity quantity() const { return m_quantity; }
    // Lap times over every lap, pit stops and crashes included.
    void setShowAllLaps(bool all);
    bool showAllLaps() const { return m_allLaps; }

    void setCarVisible(int car_id, bool visible);
    bool carVisible(int car_id) const { return !m_hiddenCars.contains(car_id); }
    void showAllCars();
    void hideAllCars();
    void showOnlyCar(int car_id);
    void setMarksVisible(MarkKind kind, bool visible);

    QChart* chart() const { return m_chart; }
    const LapChartData& data() const { return m_data; }
    const ChartScale& valueScale() const { return m_scale; }
    // The line of car `car_id`, or null.
    QLineSeries* carSeries(int car_id) const;
    // The series of one kind of mark (always there, maybe empty).
    QScatterSeries* markSeries(MarkKind kind) const { return m_marks[static_cast<int>(kind)]; }
    // The marks a kind's series draws now, in its points' order.
    const QList<ChartMark>& shownMarks(MarkKind kind) const { return m_shownMarks[static_cast<int>(kind)]; }
    QComboBox* quantityChoice() const { return m_choice; }
    QCheckBox* allLapsChoice() const { return m_allLapsBox; }
    // The legend: a checkable row per car (by car id), then one per kind of
    // mark.
    QListWidget* legend() const { return m_legend; }
    // The chart with its legend, as exported and printed.
    QWidget* picture() const { return m_picture; }

private:
    void rebuild();
    void updateMarks();
    void fillLegend();
    void syncLegendChecks();
    void showLegendMenu(const QPoint& at);
    int legendCar(const QListWidgetItem* item) const;

    const quelbix::LapLog& m_log;
    ChartQuantity m_quantity = ChartQuantity::lap_time;
    bool m_allLaps = false;
    QSet<int> m_hiddenCars;
    std::array<bool, mark_kind_count> m_kindShown{true, true, true, true};
    LapChartData m_data;
    ChartScale m_scale;
    QList<ChartMark> m_allMarks;  // the data's marks and the off-scale ones
    std::array<QScatterSeries*, mark_kind_count> m_marks{};
    std::array<QList<ChartMark>, mark_kind_count> m_shownMarks;
    QChart* m_chart;
    QChartView* m_view;
    QComboBox* m_choice;
    QCheckBox* m_allLapsBox;
    QListWidget* m_legend;
    QWidget* m_picture;
};

// The image a kind of mark is drawn with, on the chart and in the legend.
QImage mark_image(MarkKind kind, int size);

}  // namespace quelbixw
