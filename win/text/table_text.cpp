/*
 * Turns what a QTableView shows into rows of text. shown_columns gives the visible logical columns
 * in screen order. table_cells puts a heading row first and then the texts of the chosen rows,
 * each row lined up with shown_columns. The clipboard copy (tab_separated) and print_table_of both
 * start from table_cells, so data rows start at index 1.
 */
#include "text/table_text.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

namespace quelbixw {
namespace {

QString cell_text(const QModelIndex& index) {
    const QVariant full = index.data(full_text_role);
    // An invalid QVariant means the model gives no full text for this cell, so the display text is
    // used instead.
    return full.isValid() ? full.toString() : index.data().toString();
}

QList<int> rows_of(const QTableView& table, bool selected_only) {
    QList<int> rows;
    if (selected_only && table.selectionModel())
        for (const QModelIndex& index : table.selectionModel()->selectedRows()) rows << index.row();
    // When selected_only is false, there is no selection model or nothing is selected, every row
    // is taken. selectedRows only counts rows whose every column is selected.
    if (rows.isEmpty())
        for (int r = 0; r < table.model()->rowCount(); ++r) rows << r;
    // Rows come out in model row order, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

QList<int> shown_columns(const QTableView& table) {
    QList<int> columns;
    const QHeaderView& header = *table.horizontalHeader();
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        // Hidden columns and visual places with no logical column are skipped.
        if (logical >= 0 && !table.isColumnHidden(logical)) columns << logical;
    }
    return columns;
}

QList<QStringList> table_cells(const QTableView& table, bool selected_only) {
    const QAbstractItemModel& model = *table.model();
    const QList<int> columns = shown_columns(table);
    QList<QStringList> rows;
    QStringList heading;
    for (int c : columns) heading << model.headerData(c, Qt::Horizontal).toString();
    rows << heading;
    for (int r : rows_of(table, selected_only)) {
        QStringList row;
        for (int c : columns) row << cell_text(model.index(r, c));
        rows << row;
    }
    return rows;
}

QString tab_separated(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (QString cell : row) {
            for (QChar& ch : cell)
                if (ch == u'\t' || ch == u'\n' || ch == u'\r') ch = u' ';
            cells << cell;
        }
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

PrintTable print_table_of(const QTableView& table, int key_columns) {
    const QAbstractItemModel& model = *table.model();
    const QList<QStringList> cells = table_cells(table);
    const QList<int> columns = shown_columns(table);
    PrintTable print;
    QList<int> kept;  // places in `columns` that hold a value
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The search starts after the heading row, so a column is kept only if some data row holds
        // text that is not blank once trimmed.
        const bool any = std::any_of(cells.begin() + 1, cells.end(),
                                     [i](const QStringList& row) { return !row.value(i).trimmed().isEmpty(); });
        if (!any && cells.size() > 1) continue;  // an empty table keeps its heading
        kept << static_cast<int>(i);
        print.headers << cells.front().value(i);
        const QVariant align =
            model.rowCount() > 0 ? model.index(0, columns[i]).data(Qt::TextAlignmentRole) : QVariant();
        print.numeric << ((align.toInt() & Qt::AlignRight) != 0);
        // i counts places among all shown columns, dropped ones too. With key_columns 2 and column
        // place 1 dropped, print.key_columns ends at 1.
        if (i < key_columns) ++print.key_columns;
    }
    for (qsizetype r = 1; r < cells.size(); ++r) {
        QStringList row;
        // kept maps each printed column back to its place in the rows from table_cells.
        for (int i : kept) row << cells[r].value(i);
        print.rows << row;
    }
    return print;
}

void copy_table(const QTableView& table) {
    QApplication::clipboard()->setText(tab_separated(table_cells(table, true)));
}

}  // namespace quelbixw
