/*
 * Builds the Laps page: the lap chart above a table of every log record, in a vertical splitter.
 * The table reads the record model through a sorting proxy whose sort uses the model's sort_role.
 * Columns with no values in this log are hidden.
 */
#include "laps_page.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "laps_chart.h"
#include "laps_model.h"

namespace quelbixw {

LapsPage::LapsPage(const quelbix::LapLog& log, QWidget* parent)
    : QWidget(parent),
      m_chart(new LapsChart(log)),
      m_table(new QTableView),
      m_model(new LapsTableModel(log.entries, this)),
      m_sorted(new QSortFilterProxyModel(this)) {
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(LapsTableModel::sort_role);
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    // Column -1 leaves the proxy unsorted, so rows keep the model's order until a header is
    // clicked.
    m_table->sortByColumn(-1, Qt::AscendingOrder);  // stream order until a header is clicked
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->hide();
    // Columns the log's versions do not record stay out of the way.
    for (int column = 0; column < LapsTableModel::column_count; ++column)
        m_table->setColumnHidden(column, !m_model->has_values(column));
    m_table->resizeColumnsToContents();

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_table);
    // The chart gets three fifths of the height and the table two fifths.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

}  // namespace quelbixw
