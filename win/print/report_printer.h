// Sets a report's plain text on paper: the view font at its point size, one
// size for the whole report, shrunk (down to a floor) so that the widest line
// fits the page, lines still too long wrapped behind a mark, margins, page
// breaks (a lap table running on over one repeats its column heading), and a
// header line with the file name and "page N of M" on every page. Works on
// any paint device, so the print preview, a PDF and a test's recording
// device get the same pages.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPageLayout;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace quelbixw {

// What to print.
struct ReportPrintJob {
    QString text;       // lines separated by line feeds
    QFont view_font;    // the font the view shows the text in
    double screen_dpi;  // the view's logical DPI: turns a pixel size into points
    QString title;      // the document's file name; drawn as plain text
};

// The body font never shrinks below this to fit a wide line (a view font
// chosen smaller keeps its size). Long lap tables stay one row a line in
// A4 or Letter portrait at this size.
inline constexpr double min_print_point_size = 6.5;
// Margins narrower than this (the printer's own are often a few points)
// are widened to it on every side.
inline constexpr double min_print_margin_mm = 12.0;
// Spaces a tab advances to the next multiple of.
inline constexpr int print_tab_width = 8;

// The pages of one job on one device, in the painter's coordinates of that
// device (device pixels, origin where the device's paint rectangle starts).
struct ReportPageLayout {
    QFont body_font;  // the view font at point_size
    QFont header_font;
    double point_size = 0;
    QRectF frame;  // inside the margins: header, rule and body
    QRectF body;   // where the text lines go
    qreal header_baseline = 0;
    qreal rule_y = 0;       // the line under the header
    qreal line_height = 0;  // baseline to baseline
    qreal ascent = 0;
    int lines_per_page = 0;
    QStringList lines;               // the printed lines, tabs expanded, trailing blanks dropped
    std::vector<bool> continuation;  // the line carries on the one before it (drawn behind a mark)
    std::vector<bool> repeated;      // a lap table's column heading repeated at the top of a page
    std::vector<int> page_starts;    // index of each page's first line
    int page_count() const { return static_cast<int>(page_starts.size()); }
    // One past the last line of `page`.
    int page_end(int page) const;
};

// The view font's size on paper: its point size, or a pixel size converted
// at the screen's DPI (the default 17-pixel Courier is 12.75 pt at 96 dpi).
double print_point_size(const QFont& view_font, double screen_dpi);

// Lays out `job` on pages of `page` as `device` measures text.
ReportPageLayout lay_out_report(const ReportPrintJob& job, const QPageLayout& page, const QPaintDevice& device);

// Draws page `page` (0-based) of `layout`: header, rule and lines. The
// header counts pages as the layout does, or as `number` of `count` when
// the report's pages are part of a longer print.
void paint_report_page(QPainter& painter, const ReportPageLayout& layout, int page, const QString& title);
void paint_report_page(QPainter& painter, const ReportPageLayout& layout, int page, const QString& title, int number,
                       int count);

// The part of a page inside its margins: the page setup's, but at least
// min_print_margin_mm wide, in the painter's coordinates on `device`.
QRectF page_frame(const QPageLayout& page, const QPaintDevice& device);
// The header line of a page: the file name on the left (plain text,
// shortened in its middle when it would reach the page number) and
// "page N of M" on the right, with a rule under it.
void paint_page_header(QPainter& painter, const QRectF& frame, const QFont& font, qreal baseline, qreal rule_y,
                       const QString& title, int number, int count);

// The pages to paint, in order, for a print of `page_count` pages: the
// printer's page range and page order, and as many copies as it asks for
// when it cannot make them itself.
std::vector<int> printed_sheets(const QPrinter& printer, int page_count);
// Paints those sheets of a print of `page_count` pages on `printer`, each
// through `paint` (a painter and a 0-based page). False when the printer
// could not be started or a new sheet begun.
bool print_pages(QPrinter& printer, int page_count, const std::function<void(QPainter&, int)>& paint);

// Prints `job` on `printer`: the pages of its page range, in its page order,
// as many copies as it asks for when it cannot make them itself. False when
// the printer could not be started.
bool print_report(const ReportPrintJob& job, QPrinter& printer);

}  // namespace quelbixw
