// What a table view shows, as text for the clipboard and as a table for
// paper: the columns shown, in their order on screen, and the rows in the
// view's order (all, or the selected ones). A cell gives its whole text: the
// model's full_text_role where it answers it (a text the cell shortens),
// else what the cell shows.
#pragma once

#include <QList>
#include <QStringList>

#include "print/table_printer.h"

class QTableView;

namespace quelbixw {

inline constexpr int full_text_role = Qt::UserRole + 16;

// The logical columns shown, in their visual order.
QList<int> shown_columns(const QTableView& table);
// The heading and then the rows: every row, or only the selected ones (every
// row when none is selected).
QList<QStringList> table_cells(const QTableView& table, bool selected_only = false);
// One line per row, cells separated by tabs, as spreadsheets paste it; tabs
// and line breaks inside a cell become blanks.
QString tab_separated(const QList<QStringList>& rows);
// The table for printing: the columns shown that hold a value in some row,
// set right-aligned where the model aligns them so.
PrintTable print_table_of(const QTableView& table, int key_columns);
// Puts the selected rows (or every row) on the clipboard, tab-separated.
void copy_table(const QTableView& table);

}  // namespace quelbixw
