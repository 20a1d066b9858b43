// The Compare view: cars of one file, or laps from several (the round's
// hotlaps among them), side by side. On the left the files and their cars,
// ticked to compare; on the right three pages: the lap times of the cars
// chosen on one chart (a click picks the lap compared, ringed), the splits
// of the chosen laps with their gaps to a reference lap on a chart and in a
// table, and per car its best, the average and spread of its racing laps,
// its theoretical best from its best sectors and its stints between stops.
// The chart shown exports as PNG or SVG; the table shown copies.
#pragma once

#include <QMdiSubWindow>
#include <QStringList>
#include <functional>
#include <optional>

#include "compare/compare_model.h"
#include "compare/split_chart.h"
#include "laps/lap_chart_scene.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quelbixw {

class ChartView;
class UserDialogs;

class CompareWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // Reads a file for the view: its source, or none with the reason.
    using Loader = std::function<std::optional<CompareSource>(const QString& path, QString& failure)>;
    CompareWindow(UserDialogs& dialogs, Loader load, QWidget* parent = nullptr);

    // Adds files with their default cars chosen; those that cannot be read
    // are named, with their reasons, in one box.
    void addFiles(const QStringList& paths);
    // Adds one file with the cars `chosen_car_ids` ticked, and its default
    // cars (those with the player's flag, else the first classified) when
    // `defaults`.
    void addSource(CompareSource source, const QList<int>& chosen_car_ids = {}, bool defaults = true);
    const CompareModel& model() const { return m_model; }
    // Ticks or unticks a car (by its key), picks the lap compared of a car
    // and the reference lap, as the controls do.
    void chooseCar(int key, bool chosen);
    void chooseLap(int key, int lap);
    void setReference(int key);

    QTreeWidget* carList() const { return m_cars; }
    QTabWidget* pages() const { return m_pages; }
    ChartView* lapView() const { return m_lapView; }
    ChartView* splitView() const { return m_splitView; }
    const LapChartScene& lapScene() const { return m_lapScene; }
    const SplitChartScene& splitScene() const { return m_splitScene; }
    QTableWidget* lapTable() const { return m_lapTable; }
    QTableWidget* statisticsTable() const { return m_statistics; }
    QComboBox* referenceChoice() const { return m_reference; }

    // The chart of the page shown (the split chart on the Splits page, else
    // the lap times) as PNG or SVG; the reason of a failure, or empty.
    QString writeChart(const QString& path) const;
    void exportChart();
    // The table of the page shown (the statistics on their page, else the
    // laps compared), tab-separated, onto the clipboard.
    void copyTable() const;
    // What heads its exported charts: "Compare · a.hlf, b.hlf · A1-Ring".
    QString chartTitle() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void addFilesFromDialog();
    void removeFile();
    void refresh();
    void fillCarList();
    void fillReference();
    void fillLapTable();
    void fillStatistics();

    UserDialogs& m_dialogs;
    Loader m_load;
    CompareModel m_model;
    LapChartScene m_lapScene;
    SplitChartScene m_splitScene;
    bool m_allLaps = false;
    QTreeWidget* m_cars;
    QTabWidget* m_pages;
    ChartView* m_lapView;
    ChartView* m_splitView;
    QCheckBox* m_allLapsBox;
    QPushButton* m_resetZoom;
    QComboBox* m_reference;
    QTableWidget* m_lapTable;
    QTableWidget* m_statistics;
    QPushButton* m_remove;
};

}  // namespace quelbixw
