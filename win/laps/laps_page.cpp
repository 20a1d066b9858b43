#include "laps/laps_page.h"

#include <QDir>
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

#include "laps/laps_chart.h"
#include "laps/laps_model.h"
#include "print/report_printer.h"
#include "state/time_text.h"
#include "user_dialogs.h"

namespace quelbixw {
namespace {

using quelbix::LogEntry;
using quelbix::LogEntryKind;

bool is_lap(const LogEntry& e) { return e.kind == LogEntryKind::lap || e.kind == LogEntryKind::pit_in; }

QString time_text(std::optional<uint32_t> ms) {
    if (!ms || !quelbix::is_time(*ms)) return QStringLiteral("-");
    return QString::fromLatin1(quelbix::lap_time_text(*ms).c_str());
}

std::optional<uint32_t> difference(std::optional<uint32_t> later, std::optional<uint32_t> earlier) {
    if (!later || !earlier || !quelbix::is_time(*later) || !quelbix::is_time(*earlier) || *later < *earlier)
        return std::nullopt;
    return *later - *earlier;
}

// The one lap of a hotlap: its time, splits and the three sectors.
QWidget* single_lap_panel(const quelbix::LapLog& log) {
    auto* panel = new QWidget;
    auto* form = new QFormLayout(panel);
    const auto lap = std::find_if(log.entries.begin(), log.entries.end(), is_lap);
    if (lap == log.entries.end()) {
        form->addRow(new QLabel(QStringLiteral("The log holds no lap.")));
        return panel;
    }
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
    add(QStringLiteral("Sector 1:"), time_text(lap->split1));
    add(QStringLiteral("Sector 2:"), time_text(difference(lap->split2, lap->split1)));
    add(QStringLiteral("Sector 3:"), time_text(difference(lap->lap_time, lap->split2)));
    if (lap->later.max_speed)
        add(QStringLiteral("Speed:"), QStringLiteral("%1 to %2 km/h")
                                          .arg(lap->later.min_speed.value_or(0), 0, 'f', 2)
                                          .arg(*lap->later.max_speed, 0, 'f', 2));
    return panel;
}

QString csv_cell(QString text) { return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The shown columns of `table` as rows of cells, the heading first.
QList<QStringList> shown_cells(const QTableView& table) {
    const QAbstractItemModel& model = *table.model();
    QList<int> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (!table.isColumnHidden(c)) columns << table.horizontalHeader()->logicalIndex(c);
    std::sort(columns.begin(), columns.end(), [&table](int a, int b) {
        return table.horizontalHeader()->visualIndex(a) < table.horizontalHeader()->visualIndex(b);
    });
    QList<QStringList> rows;
    QStringList heading;
    for (int c : columns) heading << model.headerData(c, Qt::Horizontal).toString();
    rows << heading;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c : columns) row << model.index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

// The table as lines of aligned columns, texts left, numbers right.
QString table_text(const QTableView& table) {
    const QList<QStringList> rows = shown_cells(table);
    if (rows.isEmpty()) return {};
    QList<int> widths(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], static_cast<int>(row[c].size()));
    QStringList lines;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            bool number = false;
            rows[r][c].toDouble(&number);
            cells << (number || rows[r][c].contains(u':') ? rows[r][c].rightJustified(widths[c])
                                                          : rows[r][c].leftJustified(widths[c]));
        }
        lines << cells.join(QStringLiteral("  "));
    }
    return lines.join(u'\n');
}

}  // namespace

bool is_single_lap(const quelbix::LapLog& log) {
    return std::count_if(log.entries.begin(), log.entries.end(), is_lap) <= 1;
}

QString log_damage_text(const quelbix::LapLog& log) {
    if (!log.present || log.end.kind == quelbix::StreamEnd::complete) return {};
    QString reason = QString::fromLatin1(quelbix::stream_end_text(log.end).text).trimmed();
    if (reason.startsWith(QStringLiteral("*** "))) reason = reason.mid(4);
    return QStringLiteral("The lap log ends early: %1. Only the records before the damage are shown.").arg(reason);
}

LapsPage::LapsPage(const quelbix::LapLog& log, UserDialogs& dialogs, const QString& document_path, QWidget* parent)
    : QWidget(parent),
      m_dialogs(dialogs),
      m_documentPath(document_path),
      m_table(new QTableView),
      m_model(new LapsTableModel(log.entries, this)),
      m_sorted(new QSortFilterProxyModel(this)),
      m_damage(new QLabel(log_damage_text(log))) {
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(LapsTableModel::sort_role);
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder);  // stream order until a header is clicked
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->hide();
    m_table->setMinimumHeight(48);
    // Columns the log's versions do not record stay out of the way.
    for (int column = 0; column < LapsTableModel::column_count; ++column)
        m_table->setColumnHidden(column, !m_model->has_values(column));
    m_table->resizeColumnsToContents();

    m_damage->setTextFormat(Qt::PlainText);
    m_damage->setWordWrap(true);
    m_damage->setStyleSheet(QStringLiteral("QLabel { background: #FFF4CE; color: #5C4400; border: 1px solid #E0B400; "
                                           "padding: 4px; }"));
    m_damage->setVisible(!m_damage->text().isEmpty());

    auto* export_chart = new QPushButton(QStringLiteral("Export C&hart..."));
    export_chart->setToolTip(QStringLiteral("Save the chart with its legend as a PNG image or an SVG drawing"));
    auto* export_table = new QPushButton(QStringLiteral("Export Ta&ble..."));
    export_table->setToolTip(QStringLiteral("Save the table's shown columns, in its order, as CSV"));
    connect(export_chart, &QPushButton::clicked, this, &LapsPage::exportChart);
    connect(export_table, &QPushButton::clicked, this, &LapsPage::exportTable);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 4);
    buttons->addStretch(1);
    buttons->addWidget(export_chart);
    buttons->addWidget(export_table);

    QWidget* top;
    if (is_single_lap(log)) {
        top = single_lap_panel(log);
        export_chart->setEnabled(false);
    } else {
        m_chart = new LapsChart(log);
        top = m_chart;
    }
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(m_table);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_damage);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
}

QString LapsPage::tableCsv() const {
    QString csv;
    for (const QStringList& row : shown_cells(*m_table)) {
        QStringList cells;
        for (const QString& cell : row) cells << csv_cell(cell);
        csv += cells.join(u',') + QStringLiteral("\r\n");
    }
    return csv;
}

QString LapsPage::writeChart(const QString& path) const {
    if (!m_chart) return QStringLiteral("A log of a single lap has no chart.");
    QWidget* picture = m_chart->picture();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(picture->size());
        svg.setViewBox(QRect(QPoint(0, 0), picture->size()));
        svg.setTitle(QFileInfo(m_documentPath).fileName());
        svg.setDescription(QStringLiteral("Lap chart"));
        QPainter painter;
        if (!painter.begin(&svg)) return QStringLiteral("Cannot write %1.").arg(path);
        picture->render(&painter);
        painter.end();
        return QFileInfo(path).size() > 0 ? QString() : QStringLiteral("Cannot write %1.").arg(path);
    }
    if (suffix != QStringLiteral("png")) return QStringLiteral("Charts are saved as .png or .svg files.");
    // Twice the screen's pixels: sharp when printed or zoomed.
    QImage image(picture->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture->render(&painter);
    painter.end();
    return image.save(path, "PNG") ? QString() : QStringLiteral("Cannot write %1.").arg(path);
}

QString LapsPage::writeTable(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    file.write(tableCsv().toUtf8());
    if (!file.commit()) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

void LapsPage::exportChart() {
    const QFileInfo document(m_documentPath);
    const QString chosen = m_dialogs.save_file(
        this, document.dir().filePath(document.completeBaseName() + QStringLiteral("_laps.png")), QStringLiteral("png"),
        QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"));
    if (chosen.isEmpty()) return;
    const QString error = writeChart(chosen);
    if (!error.isEmpty()) m_dialogs.error_box(this, error);
}

void LapsPage::exportTable() {
    const QFileInfo document(m_documentPath);
    const QString chosen =
        m_dialogs.save_file(this, document.dir().filePath(document.completeBaseName() + QStringLiteral("_laps.csv")),
                            QStringLiteral("csv"), QStringLiteral("CSV table (*.csv)"));
    if (chosen.isEmpty()) return;
    const QString error = writeTable(chosen);
    if (!error.isEmpty()) m_dialogs.error_box(this, error);
}

bool LapsPage::print(QPrinter& printer, const QString& title) const {
    ReportPrintJob job;
    job.text = table_text(*m_table);
    job.view_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    job.screen_dpi = logicalDpiY();
    job.title = title;
    const ReportPageLayout layout = lay_out_report(job, printer.pageLayout(), printer);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    bool first = true;
    if (m_chart) {
        // The chart across the page's width, kept to its shape.
        QWidget* picture = m_chart->picture();
        const QRectF frame = layout.frame;
        const QSizeF size = QSizeF(picture->size()).scaled(frame.size(), Qt::KeepAspectRatio);
        painter.save();
        painter.translate(frame.topLeft());
        painter.scale(size.width() / picture->width(), size.height() / picture->height());
        picture->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.restore();
        first = false;
    }
    for (int page = 0; page < layout.page_count(); ++page) {
        if (!first) printer.newPage();
        first = false;
        paint_report_page(painter, layout, page, title);
    }
    return painter.end();
}

}  // namespace quelbixw
