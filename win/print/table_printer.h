// Sets a table on paper: a header line (file name, "page N of M") over
// every page, the column headings repeated at the top of each page, columns
// as wide as their widest cell in one font size for the whole table, shrunk
// (down to the report's floor) so that the columns fit the page; a long text
// wraps inside its column, and a table still too wide is printed in groups
// of columns, each group beginning with the key columns, all rows of one
// group before the next. Works on any paint device, like the report.
#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>

class QPageLayout;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace quelbixw {

struct PrintTable {
    QStringList headers;
    QList<QStringList> rows;  // as many cells as headers
    QList<bool> numeric;      // per column: set right-aligned
    int key_columns = 0;      // leading columns repeated in every group
};

// A table's start size on paper; it shrinks to min_print_point_size to fit.
inline constexpr double table_point_size = 9.0;

struct TablePageLayout {
    QRectF frame;
    QFont header_font;
    qreal header_baseline = 0, rule_y = 0;
    QFont font, heading_font;  // cells and column headings
    double point_size = 0;
    qreal top = 0;  // where the column headings start
    qreal line_height = 0, ascent = 0, gap = 0;
    QStringList headers;
    QList<bool> numeric;
    QList<qreal> widths;              // per column
    QList<QList<QStringList>> lines;  // per row and column: the cell's lines
    QList<int> heights;               // per row: its lines
    QList<QList<int>> groups;         // columns printed together
    struct Page {
        int group = 0;
        int first = 0, end = 0;  // rows
    };
    QList<Page> pages;
    int page_count() const { return static_cast<int>(pages.size()); }
};

TablePageLayout lay_out_table(const PrintTable& table, const QPageLayout& page, const QPaintDevice& device);
// Draws page `page` (0-based) of `layout`, its header counting it as page
// `number` of `count`.
void paint_table_page(QPainter& painter, const TablePageLayout& layout, int page, const QString& title, int number,
                      int count);
// Prints the whole table on `printer` (page range, order and copies as it
// asks). False when the printer could not be started.
bool print_table(const PrintTable& table, QPrinter& printer, const QString& title);

}  // namespace quelbixw
