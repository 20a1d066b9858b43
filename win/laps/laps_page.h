// The "Laps" page of a document whose file has an extended lap log: the lap
// chart above a sortable table of every record of the log (a file with a
// single lap shows that lap's splits in place of the chart), a warning when
// the log ends early, the chart's export as PNG or SVG, the table's as CSV,
// copying the table, printing both, and opening the Compare view. Picking a
// car on the chart tints its rows and selects the lap; selecting a row
// draws its car stronger and rings its lap.
#pragma once

#include <QWidget>

#include "log/lap_log.h"

class QLabel;
class QPrinter;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace quelbixw {

class LapsChart;
class LapsTableModel;
class UserDialogs;

// The log holds one lap or none: nothing to chart.
bool is_single_lap(const quelbix::LapLog& log);
// "The lap log ends early: ..." for a damaged record stream, else empty.
QString log_damage_text(const quelbix::LapLog& log);

class LapsPage : public QWidget {
    Q_OBJECT
public:
    // `log` must outlive the page (the document keeps it); `document_path`
    // names the exported files; `title` heads exported and printed charts
    // (the file name when empty).
    LapsPage(const quelbix::LapLog& log, UserDialogs& dialogs, const QString& document_path, const QString& title = {},
             QWidget* parent = nullptr);

    // Null for a file with a single lap.
    LapsChart* chart() const { return m_chart; }
    QTableView* table() const { return m_table; }
    LapsTableModel* model() const { return m_model; }
    QSortFilterProxyModel* sortedModel() const { return m_sorted; }
    // The warning over the page; hidden for a complete log.
    QLabel* damageNote() const { return m_damage; }
    QPushButton* exportChartButton() const { return m_exportChart; }
    QPushButton* exportTableButton() const { return m_exportTable; }

    // The table's shown columns and rows, in its order, every cell quoted.
    QString tableCsv() const;
    // Write the chart (PNG or SVG by the extension) or the table (CSV); the
    // reason of a failure, or an empty text.
    QString writeChart(const QString& path) const;
    QString writeTable(const QString& path) const;
    void exportChart();
    void exportTable();
    // The selected rows (or all), tab-separated, onto the clipboard.
    void copyTable() const;
    // The chart on the first page, filling it, the table on the pages after
    // it; pages counted over both.
    bool print(QPrinter& printer, const QString& title) const;

signals:
    // Co&mpare...: the user wants this file's cars in the Compare view.
    void compareRequested();

private:
    void pickCar(int car_id, int lap);
    QString proposedExport(const QString& suffix) const;
    void rowChosen();

    UserDialogs& m_dialogs;
    QString m_documentPath;
    QString m_title;
    LapsChart* m_chart = nullptr;
    QTableView* m_table;
    LapsTableModel* m_model;
    QSortFilterProxyModel* m_sorted;
    QLabel* m_damage;
    QPushButton* m_exportChart;
    QPushButton* m_exportTable;
    bool m_syncing = false;
};

}  // namespace quelbixw
