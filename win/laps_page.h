// The "Laps" page of a document whose file has an extended lap log: the lap
// chart above a sortable table of every record of the log.
#pragma once

#include <QWidget>

#include "log/lap_log.h"

class QSortFilterProxyModel;
class QTableView;

namespace quelbixw {

class LapsChart;
class LapsTableModel;

class LapsPage : public QWidget {
    Q_OBJECT
public:
    // `log` must outlive the page (the document keeps it).
    explicit LapsPage(const quelbix::LapLog& log, QWidget* parent = nullptr);

    LapsChart* Chart() const { return m_chart; }
    QTableView* Table() const { return m_table; }
    LapsTableModel* Model() const { return m_model; }
    QSortFilterProxyModel* SortedModel() const { return m_sorted; }

private:
    LapsChart* m_chart;
    QTableView* m_table;
    LapsTableModel* m_model;
    QSortFilterProxyModel* m_sorted;
};

}  // namespace quelbixw
