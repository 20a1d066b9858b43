// The lap chart of a file's extended lap log: one line per car, lap number
// across and the chosen quantity up, every car in a colour (and dash) of its
// own, the marked cars drawn thick, pit-in, pit-out and crash laps marked in
// the car's colour. Lap times are scaled to the racing laps (and to the cars
// shown); a slower lap leaves the line and is marked at the edge until "Show
// all laps" is ticked. The legend beside it (a list with a check box per car,
// which scrolls however many cars there are) shows and hides a car with its
// marks; All, None and "only this car" (its context menu, or a double-click)
// save clicking through the field, and selecting a car draws it stronger.
// The chart view answers the mouse: tool tips for every point and mark,
// a click picks a car, the wheel and dragging zoom, Reset Zoom goes back.
#pragma once

#include <QSet>
#include <QWidget>
#include <array>

#include "laps/chart_picture.h"
#include "laps/chart_view.h"
#include "laps/lap_chart_scene.h"
#include "laps/laps_chart_data.h"

class QCheckBox;
class QComboBox;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScatterSeries;

namespace quelbixw {

class LapsChart : public QWidget {
    Q_OBJECT
public:
    explicit LapsChart(const quelbix::LapLog& log, QWidget* parent = nullptr);

    void setQuantity(ChartQuantity quantity);
    ChartQuantity quantity() const { return m_content.data.quantity; }
    // Lap times over every lap, pit stops and crashes included.
    void setShowAllLaps(bool all);
    bool showAllLaps() const { return m_content.all_laps; }

    void setCarVisible(int car_id, bool visible);
    bool carVisible(int car_id) const { return !m_content.hidden.contains(car_id); }
    void showAllCars();
    void hideAllCars();
    void showOnlyCar(int car_id);
    void setMarksVisible(MarkKind kind, bool visible);
    // Draws one car stronger and the others paled (-1: none), and rings
    // one of its laps (0: none).
    void highlightCar(int car_id, int lap = 0);
    int highlightedCar() const { return m_content.highlighted; }

    ChartView* view() const { return m_view; }
    QChart* chart() const;
    const LapChartData& data() const { return m_content.data; }
    const LapChartScene& scene() const { return m_scene; }
    const ChartScale& valueScale() const { return m_scene.scale(); }
    // The pieces of car `car_id`'s line (none when hidden or off the scale).
    QList<QLineSeries*> carLines(int car_id) const { return m_scene.lines(car_id); }
    // The series of one kind of mark (always there, maybe empty).
    QScatterSeries* markSeries(MarkKind kind) const { return m_scene.marks(kind); }
    // The marks a kind's series draws now, in its points' order.
    const QList<ChartMark>& shownMarks(MarkKind kind) const { return m_scene.shownMarks(kind); }
    QComboBox* quantityChoice() const { return m_choice; }
    QCheckBox* allLapsChoice() const { return m_allLapsBox; }
    QPushButton* resetZoomButton() const { return m_resetZoom; }
    // The legend: a checkable row per car (by car id), then one per kind of
    // mark.
    QListWidget* legend() const { return m_legend; }

    // The chart as exported and printed: titled, with the legend of the
    // cars shown, the part shown when zoomed.
    ChartPicture picture(const QString& title) const;

signals:
    // The user picked a car: clicked its line or a mark, or selected it in
    // the legend (-1: clicked beside every line).
    void carPicked(int car_id, int lap);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void fillLegend();
    void syncLegendChecks();
    void showLegendMenu(const QPoint& at);
    int legendCar(const QListWidgetItem* item) const;

    const quelbix::LapLog& m_log;
    LapChartContent m_content;
    LapChartScene m_scene;
    ChartView* m_view;
    QComboBox* m_choice;
    QCheckBox* m_allLapsBox;
    QPushButton* m_resetZoom;
    QListWidget* m_legend;
};

}  // namespace quelbixw
