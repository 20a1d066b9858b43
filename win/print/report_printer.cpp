#include "print/report_printer.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace quelbixw {
namespace {

// Header text size: the body's, kept between these.
constexpr double min_header_point_size = 8.0;
constexpr double max_header_point_size = 10.0;
// A wrapped line breaks at a blank only when that keeps at least this share
// of the width on the first part; otherwise it is cut where the width ends.
constexpr double min_wrap_share = 0.5;
// Marks a continued line, in the left margin.
constexpr char16_t continuation_mark[] = u"\u00BB";

// The text's lines with tabs expanded and trailing blanks dropped; the line
// feed ending the last line starts no line of its own.
QStringList printed_source_lines(const QString& text) {
    QStringList lines = text.split(u'\n');
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (QString& line : lines) {
        if (line.contains(u'\t')) {
            QString expanded;
            for (const QChar c : line) {
                if (c == u'\t')
                    expanded += QString(print_tab_width - expanded.size() % print_tab_width, u' ');
                else
                    expanded += c;
            }
            line = expanded;
        }
        qsizetype end = line.size();
        while (end > 0 && line[end - 1].isSpace()) --end;
        line.truncate(end);
    }
    return lines;
}

qreal widest_line(const QStringList& lines, const QFont& font, const QPaintDevice& device) {
    const QFontMetricsF metrics(font, &device);
    qreal widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// How many leading characters of `line` fit into `width`; at least one, and
// never half a surrogate pair.
qsizetype fitting_length(const QFontMetricsF& metrics, const QString& line, qreal width) {
    qsizetype fits = 0, too_long = line.size() + 1;
    while (too_long - fits > 1) {
        const qsizetype mid = (fits + too_long) / 2;
        if (metrics.horizontalAdvance(line.left(mid)) <= width)
            fits = mid;
        else
            too_long = mid;
    }
    if (fits > 1 && fits < line.size() && line[fits].isLowSurrogate()) --fits;
    return std::max<qsizetype>(fits, std::min<qsizetype>(line.size(), line[0].isHighSurrogate() ? 2 : 1));
}

// Splits `line` into parts no wider than `width`, at the last blank that
// keeps at least half the width on the part, else where the width ends.
// Blanks at a break are dropped.
QStringList wrap_line(const QFontMetricsF& metrics, QString line, qreal width) {
    QStringList parts;
    while (metrics.horizontalAdvance(line) > width) {
        const qsizetype fits = fitting_length(metrics, line, width);
        if (fits >= line.size()) break;
        qsizetype cut = fits;
        const qsizetype earliest = static_cast<qsizetype>(std::ceil(double(fits) * min_wrap_share));
        for (qsizetype at = fits; at >= std::max<qsizetype>(earliest, 1); --at) {
            if (line[at] == u' ') {
                cut = at;
                break;
            }
        }
        qsizetype head_end = cut;
        while (head_end > 0 && line[head_end - 1] == u' ') --head_end;
        parts << line.left(head_end > 0 ? head_end : cut);
        qsizetype rest = cut;
        while (rest < line.size() && line[rest] == u' ') ++rest;
        line = line.mid(rest);
        if (line.isEmpty()) return parts;
    }
    parts << line;
    return parts;
}

// The line naming a lap table's columns ("Driver  Car LN RP FP ...", or
// without the driver column at verbosity 3).
bool is_column_heading(const QString& line) {
    return (line.startsWith(u"Driver ") || line.startsWith(u"Car ")) && line.contains(u" LN RP FP ");
}

QString plain_title(QString title) {
    for (QChar& c : title)
        if (c.category() == QChar::Other_Control) c = u'?';
    return title;
}

}  // namespace

QRectF page_frame(const QPageLayout& page, const QPaintDevice& device) {
    // The coordinates of the painter, whose origin is the paint rectangle's.
    const int resolution = device.logicalDpiY();
    const QRectF full = page.fullRectPixels(resolution);
    const QPointF origin = page.paintRectPixels(resolution).topLeft();
    const QMargins margins = page.marginsPixels(resolution);
    const qreal min_margin = min_print_margin_mm / 25.4 * resolution;
    return full
        .adjusted(std::max<qreal>(margins.left(), min_margin), std::max<qreal>(margins.top(), min_margin),
                  -std::max<qreal>(margins.right(), min_margin), -std::max<qreal>(margins.bottom(), min_margin))
        .translated(-origin);
}

void paint_page_header(QPainter& painter, const QRectF& frame, const QFont& font, qreal baseline, qreal rule_y,
                       const QString& title, int number, int count) {
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(font);
    const QFontMetricsF header(font, painter.device());
    const QString page_text = QStringLiteral("page %1 of %2").arg(number).arg(count);
    const qreal page_width = header.horizontalAdvance(page_text);
    painter.drawText(QPointF(frame.right() - page_width, baseline), page_text);
    const qreal title_room = frame.width() - page_width - 3 * header.averageCharWidth();
    const QString shown = header.elidedText(plain_title(title), Qt::ElideMiddle, title_room);
    if (!shown.isEmpty()) painter.drawText(QPointF(frame.left(), baseline), shown);
    const qreal dpi = painter.device()->logicalDpiY();
    painter.setPen(QPen(Qt::black, dpi / 144.0));  // half a point
    painter.drawLine(QPointF(frame.left(), rule_y), QPointF(frame.right(), rule_y));
    painter.restore();
}

std::vector<int> printed_sheets(const QPrinter& printer, int page_count) {
    std::vector<int> pages;
    const QPageRanges ranges = printer.pageRanges();
    const bool ranged = printer.printRange() == QPrinter::PageRange && !ranges.isEmpty();
    for (int page = 0; page < page_count; ++page)
        if (!ranged || ranges.contains(page + 1)) pages.push_back(page);
    if (printer.pageOrder() == QPrinter::LastPageFirst) std::reverse(pages.begin(), pages.end());

    // Copies the printer does not make itself.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    std::vector<int> sheets;
    if (printer.collateCopies()) {
        for (int copy = 0; copy < copies; ++copy) sheets.insert(sheets.end(), pages.begin(), pages.end());
    } else {
        for (const int page : pages) sheets.insert(sheets.end(), std::size_t(copies), page);
    }
    return sheets;
}

int ReportPageLayout::page_end(int page) const {
    const int next = page + 1 < page_count() ? page_starts[std::size_t(page + 1)] : int(lines.size());
    return std::min(page_starts[std::size_t(page)] + lines_per_page, next);
}

double print_point_size(const QFont& view_font, double screen_dpi) {
    if (view_font.pointSizeF() > 0) return view_font.pointSizeF();
    const double dpi = screen_dpi > 0 ? screen_dpi : 96.0;
    return std::max(1, view_font.pixelSize()) * 72.0 / dpi;
}

ReportPageLayout lay_out_report(const ReportPrintJob& job, const QPageLayout& page, const QPaintDevice& device) {
    ReportPageLayout layout;

    layout.frame = page_frame(page, device);
    const qreal width = layout.frame.width();

    // One size for the whole report: the view's, or smaller so the widest
    // line fits, but not below the floor.
    const QStringList source = printed_source_lines(job.text);
    const double view_points = print_point_size(job.view_font, job.screen_dpi);
    const double floor_points = std::min(view_points, min_print_point_size);
    QFont font = job.view_font;
    font.setPointSizeF(view_points);
    double points = view_points;
    const qreal widest = widest_line(source, font, device);
    if (widest > width) {
        points = std::max(floor_points, view_points * width / widest);
        // Glyph advances do not scale exactly; step down until it fits.
        for (int step = 0; step < 40; ++step) {
            font.setPointSizeF(points);
            if (points <= floor_points || widest_line(source, font, device) <= width) break;
            points = std::max(floor_points, points * 0.99);
        }
    }
    font.setPointSizeF(points);
    layout.body_font = font;
    layout.point_size = points;

    const QFontMetricsF metrics(font, &device);
    for (const QString& line : source) {
        const QStringList parts = wrap_line(metrics, line, width);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            layout.lines << parts[i];
            layout.continuation.push_back(i > 0);
        }
    }

    // Header line, a rule under it, then the body.
    layout.header_font = font;
    layout.header_font.setPointSizeF(std::clamp(points, min_header_point_size, max_header_point_size));
    const QFontMetricsF header(layout.header_font, &device);
    layout.header_baseline = layout.frame.top() + header.ascent();
    layout.rule_y = layout.frame.top() + header.height() * 1.25;
    layout.line_height = metrics.lineSpacing();
    layout.ascent = metrics.ascent();
    const qreal body_top = layout.rule_y + layout.line_height * 0.75;
    layout.body = QRectF(layout.frame.left(), body_top, width, std::max<qreal>(0, layout.frame.bottom() - body_top));
    layout.lines_per_page =
        std::max(1, static_cast<int>(std::floor((layout.body.height() - metrics.height()) / layout.line_height)) + 1);

    // Pages filled from the top; blank lines that a break leaves at the top
    // of a page are dropped, and so is a page left with nothing else. A lap
    // table that runs on over a break gets its column heading again.
    layout.repeated.assign(layout.lines.size(), false);
    layout.page_starts.push_back(0);
    int on_page = 0;
    int heading = -1;  // the table the current line belongs to
    for (int i = 0; i < int(layout.lines.size()); ++i) {
        if (on_page == layout.lines_per_page) {
            while (i < int(layout.lines.size()) && layout.lines[i].isEmpty()) ++i;
            if (i == int(layout.lines.size())) break;
            layout.page_starts.push_back(i);
            on_page = 0;
            if (heading >= 0 && !is_column_heading(layout.lines[i]) && layout.lines_per_page > 1) {
                layout.lines.insert(i, layout.lines[heading]);
                layout.continuation.insert(layout.continuation.begin() + i, false);
                layout.repeated.insert(layout.repeated.begin() + i, true);
            }
        }
        if (layout.lines[i].isEmpty() || layout.lines[i].endsWith(u':'))
            heading = -1;
        else if (is_column_heading(layout.lines[i]))
            heading = i;
        ++on_page;
    }
    return layout;
}

void paint_report_page(QPainter& painter, const ReportPageLayout& layout, int page, const QString& title) {
    paint_report_page(painter, layout, page, title, page + 1, layout.page_count());
}

void paint_report_page(QPainter& painter, const ReportPageLayout& layout, int page, const QString& title, int number,
                       int count) {
    if (page < 0 || page >= layout.page_count()) return;
    paint_page_header(painter, layout.frame, layout.header_font, layout.header_baseline, layout.rule_y, title, number,
                      count);
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(layout.body_font);
    const QFontMetricsF body(layout.body_font, painter.device());
    const QString mark = QString::fromUtf16(continuation_mark);
    const qreal mark_x = layout.body.left() - body.horizontalAdvance(mark) - body.averageCharWidth() / 2;
    qreal baseline = layout.body.top() + layout.ascent;
    for (int i = layout.page_starts[std::size_t(page)]; i < layout.page_end(page); ++i) {
        if (layout.continuation[std::size_t(i)]) painter.drawText(QPointF(mark_x, baseline), mark);
        if (!layout.lines[i].isEmpty()) painter.drawText(QPointF(layout.body.left(), baseline), layout.lines[i]);
        baseline += layout.line_height;
    }
    painter.restore();
}

bool print_pages(QPrinter& printer, int page_count, const std::function<void(QPainter&, int)>& paint) {
    const std::vector<int> sheets = printed_sheets(printer, page_count);
    if (sheets.empty()) return true;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        paint(painter, sheets[i]);
    }
    return painter.end();
}

bool print_report(const ReportPrintJob& job, QPrinter& printer) {
    const ReportPageLayout layout = lay_out_report(job, printer.pageLayout(), printer);
    return print_pages(printer, layout.page_count(),
                       [&](QPainter& painter, int page) { paint_report_page(painter, layout, page, job.title); });
}

}  // namespace quelbixw
