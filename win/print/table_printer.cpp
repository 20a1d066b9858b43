/*
 * Lays out a table of text cells on pages and paints them, using the page frame, header line and
 * sheet printing of the report printer. lay_out_table picks one font size at which the column
 * widths, each capped at a share of the page, fit across, wraps every cell into its column's
 * width, splits the columns into groups that each start with the key columns, and cuts the rows
 * into pages group after group. paint_table_page draws one page of that layout, and print_table
 * passes the pages to print_pages, so the header's page count covers the pages of all groups.
 */
#include "print/table_printer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "print/report_printer.h"

namespace quelbixw {
namespace {

// No column takes more than this share of the page: longer texts wrap.
constexpr double widest_share = 0.4;
// The page header keeps this size whatever size the table body ends up with.
constexpr double header_point_size = 9.0;

// `text` in lines no wider than `width`: broken at blanks, and a word
// longer than the width where it ends.
QStringList wrapped(const QFontMetricsF& metrics, const QString& text, qreal width) {
    QStringList lines;
    // Each line feed starts a new line, and an empty paragraph still yields one empty line, so an
    // empty cell is one line tall.
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        // Skipping empty parts folds runs of blanks into one.
        for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            if (metrics.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty()) lines << line;
            // Cuts an over-wide word greedily from its front. Example: with room for three
            // characters, "abcdefg" gives "abc" and "def", and "g" begins the next line so later
            // words can join it.
            while (metrics.horizontalAdvance(word) > width && word.size() > 1) {
                qsizetype fits = 1;
                while (fits < word.size() && metrics.horizontalAdvance(word.left(fits + 1)) <= width) ++fits;
                lines << word.left(fits);
                word = word.mid(fits);
            }
            line = word;
        }
        lines << line;
    }
    return lines;
}

QList<qreal> natural_widths(const PrintTable& table, const QFont& font, const QFont& heading,
                            const QPaintDevice& device) {
    const QFontMetricsF cells(font, &device), headings(heading, &device);
    QList<qreal> widths;
    for (qsizetype c = 0; c < table.headers.size(); ++c) {
        // The bold heading sets the least width; cells are measured line by line because they may
        // hold line feeds, and value() gives an empty text for a row too short to have column c.
        qreal w = headings.horizontalAdvance(table.headers[c]);
        for (const QStringList& row : table.rows)
            for (const QString& line : row.value(c).split(u'\n')) w = std::max(w, cells.horizontalAdvance(line));
        widths << std::ceil(w);
    }
    return widths;
}

}  // namespace

TablePageLayout lay_out_table(const PrintTable& table, const QPageLayout& page, const QPaintDevice& device) {
    TablePageLayout layout;
    layout.frame = page_frame(page, device);
    const qreal width = layout.frame.width();
    // The headers fix the column count: cells beyond them are never laid out, and missing cells
    // count as empty.
    const int columns = static_cast<int>(table.headers.size());

    // The table uses the system's general font, not the view font the report printer starts from.
    QFont base = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    layout.header_font = base;
    layout.header_font.setPointSizeF(header_point_size);
    const QFontMetricsF header(layout.header_font, &device);
    layout.header_baseline = layout.frame.top() + header.ascent();
    layout.rule_y = layout.frame.top() + header.height() * 1.25;

    // One size for the whole table: the start size, or smaller until the
    // columns (each at most a share of the page) fit, but not below the floor.
    double points = table_point_size;
    QList<qreal> widths;
    // Each try caps every width at 40% of the frame, adds a gap after each column and drops the
    // last gap. Example: 1200 pixels wanted on 1000 shrinks by 1000/1200, so 10 pt becomes 8.33
    // pt; the factor is at most 0.97, so every try shrinks at least 3% until the floor. Columns
    // that still do not fit at the floor are split into groups below.
    for (int step = 0; step < 40; ++step) {
        QFont font = base, heading = base;
        font.setPointSizeF(points);
        heading.setPointSizeF(points);
        heading.setBold(true);
        layout.font = font;
        layout.heading_font = heading;
        layout.gap = QFontMetricsF(font, &device).averageCharWidth() * 1.5;
        widths = natural_widths(table, font, heading, device);
        qreal total = 0;
        for (qreal& w : widths) {
            w = std::min(w, width * widest_share);
            total += w + layout.gap;
        }
        if (total - layout.gap <= width || points <= min_print_point_size) break;
        points = std::max(min_print_point_size, points * std::min(0.97, width / (total - layout.gap)));
    }
    layout.point_size = points;
    layout.widths = widths;
    layout.headers = table.headers;
    layout.numeric = table.numeric;

    const QFontMetricsF metrics(layout.font, &device);
    layout.line_height = metrics.lineSpacing();
    layout.ascent = metrics.ascent();
    layout.top = layout.rule_y + layout.line_height * 0.75;
    for (const QStringList& row : table.rows) {
        QList<QStringList> cells;
        // A row is as tall as its tallest wrapped cell, and at least one line.
        int height = 1;
        for (int c = 0; c < columns; ++c) {
            cells << wrapped(metrics, row.value(c), widths[c]);
            height = std::max(height, static_cast<int>(cells.back().size()));
        }
        layout.lines << cells;
        layout.heights << height;
    }

    // Groups of columns that fit side by side, each led by the key columns.
    const int keys = std::clamp(table.key_columns, 0, columns);
    const auto span = [&](const QList<int>& group) {
        qreal total = 0;
        for (int c : group) total += widths[c] + layout.gap;
        return total - layout.gap;
    };
    QList<int> group;
    for (int c = 0; c < keys; ++c) group << c;
    for (int c = keys; c < columns; ++c) {
        QList<int> wider = group;
        wider << c;
        // A new group starts only once the current one holds a column beyond the keys, so each
        // group takes at least one such column even when that makes it wider than the page.
        // Example: one key, widths 200, 500 and 400, gap 10, frame 1000: [0, 1] spans 710, adding
        // column 2 would span 1120, so the groups are [0, 1] and [0, 2].
        if (span(wider) > width && static_cast<int>(group.size()) > keys) {
            layout.groups << group;
            group.clear();
            for (int k = 0; k < keys; ++k) group << k;
            group << c;
        } else {
            group = wider;
        }
    }
    layout.groups << group;

    // Rows down the pages, group after group; every page takes a row at least.
    const qreal body_top = layout.top + layout.line_height * 1.4;
    const qreal room = layout.frame.bottom() - body_top;
    for (int g = 0; g < static_cast<int>(layout.groups.size()); ++g) {
        int first = 0;
        // With no rows the do-while still gives every group one page with only the headings.
        do {
            int end = first;
            qreal used = 0;
            while (end < static_cast<int>(table.rows.size()) &&
                   (end == first || used + layout.heights[end] * layout.line_height <= room)) {
                used += layout.heights[end] * layout.line_height;
                ++end;
            }
            // All rows of group 0 come first, then all rows of group 1, and so on.
            layout.pages << TablePageLayout::Page{g, first, end};
            first = end;
        } while (first < static_cast<int>(table.rows.size()));
    }
    return layout;
}

void paint_table_page(QPainter& painter, const TablePageLayout& layout, int page, const QString& title, int number,
                      int count) {
    if (page < 0 || page >= layout.page_count()) return;
    paint_page_header(painter, layout.frame, layout.header_font, layout.header_baseline, layout.rule_y, title, number,
                      count);
    const TablePageLayout::Page& p = layout.pages[page];
    const QList<int>& group = layout.groups[p.group];
    painter.save();
    painter.setPen(Qt::black);
    // Where each column of the group starts.
    QList<qreal> left;
    // After the loop x is one gap past the group's last column; the rule under the headings ends
    // there, or at the frame's edge.
    qreal x = layout.frame.left();
    for (int c : group) {
        left << x;
        x += layout.widths[c] + layout.gap;
    }
    const auto draw_cell = [&](int i, int c, qreal baseline, const QString& text, bool numeric, const QFont& font) {
        const qreal w = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
        // Numeric columns are right-aligned in their width, measured in the font the text is drawn
        // in; others start at the column's left.
        painter.drawText(QPointF(numeric ? left[i] + layout.widths[c] - w : left[i], baseline), text);
    };
    qreal baseline = layout.top + layout.ascent;
    painter.setFont(layout.heading_font);
    for (int i = 0; i < static_cast<int>(group.size()); ++i)
        draw_cell(i, group[i], baseline, layout.headers.value(group[i]), layout.numeric.value(group[i]),
                  layout.heading_font);
    const qreal under = layout.top + layout.line_height * 1.15;
    const qreal dpi = painter.device()->logicalDpiY();
    // dpi / 288 is a quarter point, half the width of the header's rule.
    painter.setPen(QPen(Qt::black, dpi / 288.0));
    painter.drawLine(QPointF(layout.frame.left(), under), QPointF(std::min(x, layout.frame.right()), under));
    painter.setPen(Qt::black);
    painter.setFont(layout.font);
    baseline = layout.top + layout.line_height * 1.4 + layout.ascent;
    for (int r = p.first; r < p.end; ++r) {
        for (int i = 0; i < static_cast<int>(group.size()); ++i) {
            const int c = group[i];
            // Cells are indexed by table column, not by position in the group.
            const QStringList& lines = layout.lines[r][c];
            for (qsizetype l = 0; l < lines.size(); ++l)
                draw_cell(i, c, baseline + l * layout.line_height, lines[l], layout.numeric.value(c), layout.font);
        }
        // The row moves down by its tallest cell, so shorter cells leave blank lines beneath them.
        baseline += layout.heights[r] * layout.line_height;
    }
    painter.restore();
}

bool print_table(const PrintTable& table, QPrinter& printer, const QString& title) {
    const TablePageLayout layout = lay_out_table(table, printer.pageLayout(), printer);
    return print_pages(printer, layout.page_count(), [&](QPainter& painter, int page) {
        paint_table_page(painter, layout, page, title, page + 1, layout.page_count());
    });
}

}  // namespace quelbixw
