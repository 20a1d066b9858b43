/*
 * Builds a file's Laps page, with a warning banner when the stream ends early, a chart of the log
 * above a sortable table of its records, and buttons to compare and export. A log with at most one
 * lap record shows a panel of that lap in place of the chart. The table shows the model through a
 * QSortFilterProxyModel that sorts by sort_role, so model rows and shown rows differ and each
 * crossing between them goes through mapFromSource or mapToSource. Picking a car on the chart
 * selects its row, and choosing a row highlights the car on the chart; m_syncing stops the
 * selection that pickCar sets from coming back through rowChosen. Export and printing reuse the
 * chart's picture and the table's shown cells.
 */
#include "laps/laps_page.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableView>
#include <QVBoxLayout>

#include "laps/chart_picture.h"
#include "laps/laps_chart.h"
#include "laps/laps_model.h"
#include "print/report_printer.h"
#include "print/table_printer.h"
#include "state/time_text.h"
#include "text/table_text.h"
#include "user_dialogs.h"

namespace quelbixw {
namespace {

using quelbix::LogEntry;
using quelbix::LogEntryKind;

// Lap and pit-in records each close a lap; pit-out and crash records do not.
bool is_lap(const LogEntry& e) { return e.kind == LogEntryKind::lap || e.kind == LogEntryKind::pit_in; }

// "-" stands for both a missing time and a value that is_time rejects.
QString time_text(std::optional<uint32_t> ms) {
    if (!ms || !quelbix::is_time(*ms)) return QStringLiteral("-");
    return QString::fromLatin1(quelbix::lap_time_text(*ms).c_str());
}

// Gives no value when a time is missing or invalid, or when the later time is below the earlier
// one, so the unsigned subtraction cannot wrap; 61000 and 30000 give 31000.
std::optional<uint32_t> difference(std::optional<uint32_t> later, std::optional<uint32_t> earlier) {
    if (!later || !earlier || !quelbix::is_time(*later) || !quelbix::is_time(*earlier) || *later < *earlier)
        return std::nullopt;
    return *later - *earlier;
}

// The one lap of a hotlap: its time, splits and the three sectors.
QWidget* single_lap_panel(const quelbix::LapLog& log) {
    auto* panel = new QWidget;
    auto* form = new QFormLayout(panel);
    // Uses the first lap or pit-in record; is_single_lap lets at most one through to this panel.
    const auto lap = std::find_if(log.entries.begin(), log.entries.end(), is_lap);
    if (lap == log.entries.end()) {
        form->addRow(new QLabel(QStringLiteral("The log holds no lap.")));
        return panel;
    }
    // Values are plain selectable text, so a driver's name is never read as markup.
    const auto add = [form](const QString& name, const QString& value) {
        auto* label = new QLabel(value);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(name, label);
    };
    add(QStringLiteral("Car:"), car_label(*lap));
    add(QStringLiteral("Lap:"), QString::number(lap->lap_number));
    add(QStringLiteral("Lap time:"), time_text(lap->lap_time));
    add(QStringLiteral("Split 1:"), time_text(lap->split1));
    add(QStringLiteral("Split 2:"), time_text(lap->split2));
    // Sector 1 is split 1 itself; sectors 2 and 3 are the differences between successive splits,
    // "-" when either split is missing or they are out of order.
    add(QStringLiteral("Sector 1:"), time_text(lap->split1));
    add(QStringLiteral("Sector 2:"), time_text(difference(lap->split2, lap->split1)));
    add(QStringLiteral("Sector 3:"), time_text(difference(lap->lap_time, lap->split2)));
    // The speed row needs a maximum speed; a missing minimum reads 0.00.
    if (lap->later.max_speed)
        add(QStringLiteral("Speed:"), QStringLiteral("%1 to %2 km/h")
                                          .arg(lap->later.min_speed.value_or(0), 0, 'f', 2)
                                          .arg(*lap->later.max_speed, 0, 'f', 2));
    return panel;
}

// Every cell is quoted and its inner quotes are doubled: 5" becomes "5""".
QString csv_cell(QString text) { return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

}  // namespace

bool is_single_lap(const quelbix::LapLog& log) {
    // Zero lap records also count as a single lap, so an empty log gets the panel with its "no
    // lap" line.
    return std::count_if(log.entries.begin(), log.entries.end(), is_lap) <= 1;
}

QString log_damage_text(const quelbix::LapLog& log) {
    // An absent log or a stream that ends complete gives an empty text, which keeps the banner
    // hidden; the "*** " prefix of the end text is dropped.
    if (!log.present || log.end.kind == quelbix::StreamEnd::complete) return {};
    QString reason = QString::fromLatin1(quelbix::stream_end_text(log.end).text).trimmed();
    if (reason.startsWith(QStringLiteral("*** "))) reason = reason.mid(4);
    return QStringLiteral("The lap log ends early: %1. Only the records before the damage are shown.").arg(reason);
}

// Printed charts fill the page in pixels of a 96-dpi screen.
constexpr double picture_dpi = 96.0;
// Exported pictures are this many such pixels wide.
constexpr int picture_width = 1280;

// The title falls back to the file name when none is given; the model and the proxy are children
// of the page, and the table becomes one when the splitter is added.
LapsPage::LapsPage(const quelbix::LapLog& log, UserDialogs& dialogs, const QString& document_path, const QString& title,
                   QWidget* parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      m_documentPath(document_path),
      m_title(title.isEmpty() ? QFileInfo(document_path).fileName() : title),
      m_table(new QTableView),
      m_model(new LapsTableModel(log.entries, this)),
      m_sorted(new QSortFilterProxyModel(this)),
      m_damage(new QLabel(log_damage_text(log))),
      m_exportChart(new QPushButton(QStringLiteral("Export C&hart..."))),
      m_exportTable(new QPushButton(QStringLiteral("Export Ta&ble..."))) {
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(LapsTableModel::sort_role);
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);  // stream order until a header is clicked
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    // Rows are six pixels taller than the font.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->hide();
    m_table->setMinimumHeight(48);
    // Columns the log's versions do not record stay out of the way; a log
    // without records still shows the columns every version records.
    const bool empty = m_model->rowCount() == 0;
    for (int column = 0; column < LapsTableModel::column_count; ++column)
        m_table->setColumnHidden(column, empty ? column > LapsTableModel::session_time : !m_model->has_values(column));
    m_table->resizeColumnsToContents();
    // currentRowChanged also fires when pickCar sets the current index; rowChosen ignores that
    // case through m_syncing.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &LapsPage::rowChosen);

    m_damage->setTextFormat(Qt::PlainText);
    m_damage->setWordWrap(true);
    m_damage->setStyleSheet(
        QStringLiteral("QLabel { background: #FFF4CE; color: #5C4400; border: 1px solid #E0B400; "
                       "padding: 4px; }"));
    // The banner shows only when log_damage_text found damage.
    m_damage->setVisible(!m_damage->text().isEmpty());

    m_exportChart->setToolTip(
        QStringLiteral("Save the chart, titled and with the legend of the cars shown, as a PNG "
                       "image or an SVG drawing"));
    m_exportTable->setToolTip(QStringLiteral("Save the table's shown columns, in its order, as CSV"));
    connect(m_exportChart, &QPushButton::clicked, this, &LapsPage::exportChart);
    connect(m_exportTable, &QPushButton::clicked, this, &LapsPage::exportTable);
    auto* compare = new QPushButton(QStringLiteral("Co&mpare..."));
    compare->setToolTip(QStringLiteral("Compare cars and laps of this file and the other open files"));
    connect(compare, &QPushButton::clicked, this, &LapsPage::compareRequested);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 4);
    buttons->addWidget(compare);
    buttons->addStretch(1);
    buttons->addWidget(m_exportChart);
    buttons->addWidget(m_exportTable);
    // A log without records has nothing to export as a table.
    m_exportTable->setEnabled(!empty);

    QWidget* top;
    // On this branch m_chart is not set, and pickCar, rowChosen, writeChart and print each test it
    // before use.
    if (is_single_lap(log)) {
        top = single_lap_panel(log);
        m_exportChart->setEnabled(false);
    } else {
        m_chart = new LapsChart(log);
        connect(m_chart, &LapsChart::carPicked, this, &LapsPage::pickCar);
        top = m_chart;
    }
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(m_table);
    // The chart takes three fifths of the splitter's height and the table two fifths; neither can
    // be collapsed away.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_damage);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
}

// The tint is the colour of the line whose key matches car_id, made faint (alpha 56 of 255) so the
// text stays readable; car id -1 tints no row.
void LapsPage::pickCar(int car_id, int lap) {
    if (!m_chart) return;
    QColor tint;
    for (const CarLine& line : m_chart->data().cars)
        if (line.key == car_id) tint = car_colour(line.colour);
    tint.setAlpha(56);
    m_model->setHighlight(car_id, tint);
    // A row is searched only for a real car and a lap above 0; otherwise the selection is cleared.
    const int row = car_id >= 0 && lap > 0 ? m_model->rowOf(car_id, lap) : -1;
    // The model row is mapped to its shown row because the table may be sorted.
    const QModelIndex shown = row >= 0 ? m_sorted->mapFromSource(m_model->index(row, 0)) : QModelIndex();
    // While set, the selection change below is ignored by rowChosen, which would otherwise
    // highlight the chart again from the row it was just given.
    m_syncing = true;
    if (shown.isValid()) {
        m_table->selectionModel()->setCurrentIndex(shown,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_table->scrollTo(shown);
    } else {
        m_table->clearSelection();
    }
    m_syncing = false;
}

void LapsPage::rowChosen() {
    if (m_syncing || !m_chart) return;
    // The shown row is mapped back to the model row, since the proxy may have reordered the rows.
    const QModelIndex source = m_sorted->mapToSource(m_table->selectionModel()->currentIndex());
    if (!source.isValid()) return;
    const quelbix::LogEntry& e = m_model->entry(source.row());
    // The chart highlights the row's car and lap, then the table's tint follows, as in pickCar.
    m_chart->highlightCar(e.car_id(), e.lap_number);
    QColor tint;
    for (const CarLine& line : m_chart->data().cars)
        if (line.key == e.car_id()) tint = car_colour(line.colour);
    tint.setAlpha(56);
    m_model->setHighlight(e.car_id(), tint);
}

void LapsPage::copyTable() const { copy_table(*m_table); }

// Cells come from table_cells, quoted one by one; each row ends in CR LF.
QString LapsPage::tableCsv() const {
    QString csv;
    for (const QStringList& row : table_cells(*m_table)) {
        QStringList cells;
        for (const QString& cell : row) cells << csv_cell(cell);
        csv += cells.join(u',') + QStringLiteral("\r\n");
    }
    return csv;
}

// Returns an error text, empty on success; the picture carries the page's title and is 1280 pixels
// wide, with its height from picture_size.
QString LapsPage::writeChart(const QString& path) const {
    if (!m_chart) return QStringLiteral("A log of a single lap has no chart.");
    const ChartPicture picture = m_chart->picture(m_title);
    return write_chart_picture(picture, path, picture_size(picture, picture_width));
}

QString LapsPage::writeTable(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves any file already there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    file.write(tableCsv().toUtf8());
    if (!file.commit()) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

QString LapsPage::proposedExport(const QString& suffix) const {
    // Where the last export went, else beside the game file.
    const QFileInfo document(m_documentPath);
    const QString folder = m_dialogs.export_folder();
    // A document named race.sav gives race_laps.png or race_laps.csv; completeBaseName drops only
    // the last suffix.
    return QDir(folder.isEmpty() ? document.absolutePath() : folder)
        .filePath(document.completeBaseName() + QStringLiteral("_laps.") + suffix);
}

void LapsPage::exportChart() {
    const QString chosen = m_dialogs.save_file(this, proposedExport(QStringLiteral("png")), QStringLiteral("png"),
                                               QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"));
    // An empty path means the dialog was cancelled.
    if (chosen.isEmpty()) return;
    const QString error = writeChart(chosen);
    if (!error.isEmpty()) m_dialogs.error_box(this, error);
}

void LapsPage::exportTable() {
    const QString chosen = m_dialogs.save_file(this, proposedExport(QStringLiteral("csv")), QStringLiteral("csv"),
                                               QStringLiteral("CSV table (*.csv)"));
    if (chosen.isEmpty()) return;
    const QString error = writeTable(chosen);
    if (!error.isEmpty()) m_dialogs.error_box(this, error);
}

bool LapsPage::print(QPrinter& printer, const QString& title) const {
    // With a chart, page 0 is the chart and the table's pages follow; a three-page table then
    // gives four pages, and table page 0 is printed as page 2 of 4.
    const TablePageLayout table = lay_out_table(print_table_of(*m_table, 4), printer.pageLayout(), printer);
    const int chart_pages = m_chart ? 1 : 0;
    const int count = chart_pages + table.page_count();
    return print_pages(printer, count, [&](QPainter& painter, int page) {
        if (page >= chart_pages) {
            paint_table_page(painter, table, page - chart_pages, title, page + 1, count);
            return;
        }
        // The chart fills the page under its header.
        paint_page_header(painter, table.frame, table.header_font, table.header_baseline, table.rule_y, title, 1,
                          count);
        const QRectF area(table.frame.left(), table.top, table.frame.width(), table.frame.bottom() - table.top);
        // The picture is laid out in 96-dpi pixels: the painter is scaled by the printer's dpi
        // over 96 and the area is divided by the same factor, so at 600 dpi the factor is 6.25 and
        // a 4000-unit-wide area holds a 640-pixel picture. save and restore keep this transform
        // off the pages after it.
        const double scale = printer.logicalDpiY() / picture_dpi;
        painter.save();
        painter.translate(area.topLeft());
        painter.scale(scale, scale);
        paint_chart_picture(painter, QRectF(0, 0, area.width() / scale, area.height() / scale),
                            m_chart->picture(m_title));
        painter.restore();
    });
}

}  // namespace quelbixw
