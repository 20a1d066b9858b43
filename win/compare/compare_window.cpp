/*
 * Builds and runs the Compare window: a tree of loaded files and their cars on the left, and on
 * the right tabs with a lap-time chart, a split chart over a lap table, and a statistics table.
 * Every user action first goes to CompareModel through choose, setLap, setReference, addSource or
 * removeSource. Then refresh rebuilds both chart scenes, the car tree, the reference list and both
 * tables from the model. The chosen cars, laps and reference therefore live in the model alone.
 * Files come in through the Loader passed to the constructor, and dialogs, errors and save paths
 * go through UserDialogs.
 */
#include "compare/compare_window.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "artwork.h"
#include "laps/chart_picture.h"
#include "laps/chart_view.h"
#include "open_failures.h"
#include "open_filters.h"
#include "state/time_text.h"
#include "text/table_text.h"
#include "user_dialogs.h"

namespace quelbixw {
namespace {

// Item data role holding a tree row's key: a car's key for car rows, and the negated source id for
// file rows, which removeFile negates back into the id.
constexpr int key_role = Qt::UserRole;
// Width in pixels of exported charts, passed to picture_size when writing.
constexpr int picture_width = 1280;

// Must follow the order of the addTab calls in the constructor, since writeChart, exportChart and
// copyTable compare currentIndex against these values.
enum Page { lap_times_page, splits_page, statistics_page };

// Rounds to whole milliseconds before formatting, e.g. 83456.6 becomes 83457; an empty value shows
// as a dash.
QString time_text(std::optional<double> ms) {
    if (!ms) return QStringLiteral("-");
    return QString::fromLatin1(quelbix::lap_time_text(static_cast<uint32_t>(std::llround(*ms))).c_str());
}
// Widens to double and reuses the rounding overload, so both overloads show a missing time the
// same way.
QString time_text(std::optional<uint32_t> ms) {
    return ms ? time_text(std::optional<double>(*ms)) : QStringLiteral("-");
}
// Gaps arrive in milliseconds and are shown in seconds, e.g. 1234 becomes gap_text(1.234); the
// reference lap always reads 0.000, whatever gap it carries.
QString gap_cell(std::optional<int64_t> ms, bool reference) {
    if (reference) return QStringLiteral("0.000");
    return ms ? gap_text(*ms / 1000.0) : QStringLiteral("-");
}

// A 28 by 14 icon, the tree's icon size, with a short line in the car's pen; an unchosen car gets
// a transparent icon of the same size, so the labels stay aligned.
QIcon swatch(int colour, bool chosen, bool marked) {
    QPixmap pixmap(28, 14);
    pixmap.fill(Qt::transparent);
    if (chosen) {
        CarLine line;
        line.colour = colour;
        // Uses the same car_byte value for marked cars as the split chart's lines, so the swatch
        // pen matches the drawn line.
        line.car.car_byte = marked ? 0x40 : 0;
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen = car_pen(line);
        // Kept at least 2.5 pixels wide so thin pens still show on a small icon.
        pen.setWidthF(std::max(2.5, pen.widthF()));
        painter.setPen(pen);
        painter.drawLine(QPointF(1, 7), QPointF(27, 7));
    }
    return QIcon(pixmap);
}

// Read-only tables that select whole rows; the table is created without a parent and is owned by
// the splitter or tab widget it is put in.
QTableWidget* make_table(const QStringList& headers) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Numbers align right and text left; callers pass false for names and joined lists.
QTableWidgetItem* cell(const QString& text, bool number = true) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

}  // namespace

// Lays out the car tree and the three pages and wires each control to the matching chooser. It
// ends with refresh so that an empty window already shows its empty charts and tables.
CompareWindow::CompareWindow(UserDialogs& dialogs, Loader load, QWidget* parent)
    : QMdiSubWindow(parent),
      m_dialogs(dialogs),
      m_load(std::move(load)),
      m_cars(new QTreeWidget),
      m_pages(new QTabWidget),
      m_lapView(new ChartView(new QChart)),
      m_splitView(new ChartView(new QChart)),
      m_allLapsBox(new QCheckBox(QStringLiteral("Show &all laps"))),
      m_resetZoom(new QPushButton(QStringLiteral("&Reset Zoom"))),
      m_reference(new QComboBox),
      m_lapTable(make_table({"Lap of", "Lap", "Split 1", "Split 2", "Lap time", "Sector 1", "Sector 2", "Sector 3",
                             "Gap at split 1", "Gap at split 2", "Gap at the line"})),
      m_statistics(make_table({"Car", "Laps", "Racing laps", "Best", "Best lap", "Average", "Spread",
                               "Theoretical best", "Best sectors", "Stints (laps: average, racing laps)"})),
      m_remove(new QPushButton(QStringLiteral("Re&move File"))) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(document_icon());
    setWindowTitle(QStringLiteral("Compare"));

    // The files and their cars.
    m_cars->setHeaderLabel(QStringLiteral("Files and cars"));
    m_cars->setIconSize(QSize(28, 14));
    m_cars->setToolTip(QStringLiteral("Tick the cars to compare"));
    // File rows are not user-checkable, so only car rows, those with a parent, change the model;
    // fillCarList blocks this signal while it rebuilds.
    connect(m_cars, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (item->parent()) chooseCar(item->data(0, key_role).toInt(), item->checkState(0) == Qt::Checked);
    });
    connect(m_cars, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { m_remove->setEnabled(item != nullptr); });
    auto* add = new QPushButton(QStringLiteral("Add &File..."));
    add->setToolTip(QStringLiteral("Add a hotlap or saved game to compare"));
    connect(add, &QPushButton::clicked, this, &CompareWindow::addFilesFromDialog);
    m_remove->setEnabled(false);
    connect(m_remove, &QPushButton::clicked, this, &CompareWindow::removeFile);
    auto* file_buttons = new QHBoxLayout;
    file_buttons->setContentsMargins(0, 0, 0, 0);
    file_buttons->addWidget(add);
    file_buttons->addWidget(m_remove);
    auto* left = new QWidget;
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(m_cars, 1);
    left_layout->addLayout(file_buttons);

    // Lap times.
    for (ChartView* view : {m_lapView, m_splitView}) {
        view->chart()->legend()->hide();
        view->chart()->setMargins(QMargins(4, 4, 4, 4));
        view->chart()->setBackgroundRoundness(0);
        view->setMinimumSize(160, 100);
    }
    // The views ask the scenes for their hover targets when needed, so they always see the latest
    // build.
    m_lapView->setTargetSource([this] { return m_lapScene.targets(); });
    m_splitView->setTargetSource([this] { return m_splitScene.targets(); });
    // Zooming only relabels the lap chart and enables Reset Zoom; the scene is not rebuilt.
    connect(m_lapView, &ChartView::rangesChanged, this, [this] {
        m_lapScene.relabel();
        m_resetZoom->setEnabled(m_lapView->isZoomed());
    });
    connect(m_lapView, &ChartView::targetClicked, this, [this](int key, int lap) {
        // Clicks whose target carries a negative key do not pick a lap.
        if (key >= 0) chooseLap(key, lap);
    });
    m_allLapsBox->setToolTip(QStringLiteral("Scale lap times to every lap, pit stops and crashes included"));
    // Sets the scaling flag that refresh reads, then rebuilds.
    connect(m_allLapsBox, &QCheckBox::toggled, this, [this](bool all) {
        m_allLaps = all;
        refresh();
    });
    m_resetZoom->setEnabled(false);
    connect(m_resetZoom, &QPushButton::clicked, m_lapView, &ChartView::resetZoom);
    auto* lap_bar = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("Click a lap to compare it"));
    lap_bar->addWidget(m_allLapsBox);
    lap_bar->addWidget(hint, 1);
    lap_bar->addWidget(m_resetZoom);
    auto* laps = new QWidget;
    auto* laps_layout = new QVBoxLayout(laps);
    laps_layout->setContentsMargins(4, 4, 4, 4);
    laps_layout->addLayout(lap_bar);
    laps_layout->addWidget(m_lapView, 1);

    // Splits.
    auto* reference_label = new QLabel(QStringLiteral("R&eference lap:"));
    reference_label->setBuddy(m_reference);
    m_reference->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is sent only on a user's pick, not on the setCurrentIndex in fillReference, so
    // refreshing does not loop back here.
    connect(m_reference, &QComboBox::activated, this,
            [this](int index) { setReference(m_reference->itemData(index).toInt()); });
    auto* split_bar = new QHBoxLayout;
    split_bar->addWidget(reference_label);
    split_bar->addWidget(m_reference);
    split_bar->addStretch(1);
    auto* split_splitter = new QSplitter(Qt::Vertical);
    split_splitter->addWidget(m_splitView);
    split_splitter->addWidget(m_lapTable);
    split_splitter->setStretchFactor(0, 3);
    split_splitter->setStretchFactor(1, 1);
    split_splitter->setChildrenCollapsible(false);
    split_splitter->setSizes({420, 140});
    m_lapTable->setMinimumHeight(60);
    auto* splits = new QWidget;
    auto* splits_layout = new QVBoxLayout(splits);
    splits_layout->setContentsMargins(4, 4, 4, 4);
    splits_layout->addLayout(split_bar);
    splits_layout->addWidget(split_splitter, 1);

    m_pages->setDocumentMode(true);
    m_pages->addTab(laps, QStringLiteral("Lap times"));
    m_pages->addTab(splits, QStringLiteral("Splits"));
    m_pages->addTab(m_statistics, QStringLiteral("Statistics"));

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(left);
    split->addWidget(m_pages);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    left->setMinimumWidth(150);
    split->setSizes({230, 730});

    auto* export_chart = new QPushButton(QStringLiteral("Export C&hart..."));
    export_chart->setToolTip(QStringLiteral("Save the chart shown, titled and with its legend, as PNG or SVG"));
    connect(export_chart, &QPushButton::clicked, this, &CompareWindow::exportChart);
    auto* copy = new QPushButton(QStringLiteral("&Copy Table"));
    copy->setToolTip(
        QStringLiteral("Copy the table shown (the selected rows, or all), tab-separated, for a spreadsheet"));
    connect(copy, &QPushButton::clicked, this, &CompareWindow::copyTable);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(export_chart);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    setWidget(page);
    resize(980, 640);
    refresh();
}

// Loads each path in turn. A path for which the loader gives no source and no reason is skipped
// silently, and with no loader set every path is skipped. All reasons are shown together in one
// box after the loop.
void CompareWindow::addFiles(const QStringList& paths) {
    QList<OpenFailure> failures;
    for (const QString& path : paths) {
        QString failure;
        std::optional<CompareSource> source = m_load ? m_load(path, failure) : std::nullopt;
        if (source)
            addSource(std::move(*source));
        else if (!failure.isEmpty())
            failures << OpenFailure{path, failure};
    }
    if (!failures.isEmpty()) m_dialogs.error_box(this, open_failures_text(failures));
}

void CompareWindow::addSource(CompareSource source, const QList<int>& chosen_car_ids, bool defaults) {
    // The known test must run before the model takes the source by move. Defaults are chosen only
    // the first time a path is added, while explicit car ids are ticked every time.
    const bool known = std::any_of(m_model.sources().begin(), m_model.sources().end(),
                                   [&source](const CompareSource& s) { return s.path == source.path; });
    const int id = m_model.addSource(std::move(source));
    if (!known && defaults) m_model.chooseDefault(id);
    // Car ids are local to the file; key_of joins them with the new source id into the keys the
    // model uses everywhere else.
    for (int car : chosen_car_ids) m_model.choose(CompareModel::key_of(id, car), true);
    refresh();
}

void CompareWindow::chooseCar(int key, bool chosen) {
    m_model.choose(key, chosen);
    refresh();
}

void CompareWindow::chooseLap(int key, int lap) {
    m_model.setLap(key, lap);
    refresh();
}

void CompareWindow::setReference(int key) {
    m_model.setReference(key);
    refresh();
}

// Lists every file but adds the track only when all files share one non-empty track. For example,
// two files on one track give "Compare · a, b · track", while two different tracks give just the
// files.
QString CompareWindow::chartTitle() const {
    QStringList files;
    QStringList tracks;
    for (const CompareSource& s : m_model.sources()) {
        files << s.file;
        if (!tracks.contains(s.track)) tracks << s.track;
    }
    QString title = QStringLiteral("Compare \u00B7 ") + files.join(QStringLiteral(", "));
    if (tracks.size() == 1 && !tracks.front().isEmpty()) title += QStringLiteral(" \u00B7 ") + tracks.front();
    return title;
}

// Rebuilds everything from the model. Rebuilding resets the lap chart's zoom, so Reset Zoom starts
// disabled again.
void CompareWindow::refresh() {
    // Colours follow the window palette, which is why changeEvent calls this on palette changes.
    const ChartColours colours = chart_colours(is_dark_palette(palette()));
    LapChartContent content;
    content.data = m_model.lapChart();
    content.all_laps = m_allLaps;
    // Each chosen car's compared lap is ringed on the lap chart.
    for (const CompareModel::Choice& c : m_model.choices()) content.ringed << std::pair(c.key, c.lap);
    m_lapScene.build(*m_lapView->chart(), content, colours);
    m_lapView->setHome();
    m_resetZoom->setEnabled(false);
    m_splitScene.build(*m_splitView->chart(), m_model, colours);
    m_splitView->setHome();
    fillCarList();
    fillReference();
    fillLapTable();
    fillStatistics();
    QStringList files;
    for (const CompareSource& s : m_model.sources()) files << s.file;
    setWindowTitle(files.isEmpty() ? QStringLiteral("Compare")
                                   : QStringLiteral("Compare: ") + files.join(QStringLiteral(", ")));
}

void CompareWindow::fillCarList() {
    // Blocks itemChanged while setCheckState runs on the new items, which would otherwise call
    // chooseCar and refresh again in the middle of this rebuild.
    const QSignalBlocker block(m_cars);
    // The current row is remembered by its key because clear deletes every item; file and car rows
    // are matched against it again below.
    const int current = m_cars->currentItem() ? m_cars->currentItem()->data(0, key_role).toInt() : -1;
    m_cars->clear();
    for (const CompareSource& s : m_model.sources()) {
        auto* file = new QTreeWidgetItem(m_cars, {chart_title(s.file, s.track, s.session)});
        // The tool tip shows the file's path, plus a note when the source has no lap log.
        file->setToolTip(0,
                         QStringLiteral("%1%2").arg(
                             s.path, s.has_log ? QString() : QStringLiteral("\nNo lap log: the lap its report names")));
        file->setData(0, key_role, -s.id);
        file->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (-s.id == current) m_cars->setCurrentItem(file);
        for (const ComparedCar& car : m_model.cars()) {
            if (car.source != s.id) continue;
            const CompareModel::Choice* choice = m_model.choice(car.key);
            auto* item = new QTreeWidgetItem(file, {car.label});
            item->setData(0, key_role, car.key);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, choice ? Qt::Checked : Qt::Unchecked);
            // An unchosen car passes colour 0 and gets a blank icon.
            item->setIcon(0, swatch(choice ? choice->colour : 0, choice != nullptr, car.marked));
            if (car.marked) {
                QFont bold = item->font(0);
                bold.setBold(true);
                item->setFont(0, bold);
            }
            if (car.key == current) m_cars->setCurrentItem(item);
        }
        file->setExpanded(true);
    }
}

void CompareWindow::fillReference() {
    m_reference->clear();
    m_reference->addItem(QStringLiteral("The fastest lap compared"), -1);
    for (const CompareModel::Choice& c : m_model.choices())
        m_reference->addItem(lap_name(m_model, c.key, c.lap), c.key);
    // findData gives -1 when the picked reference is no longer among the entries; max then falls
    // back to the first entry, the fastest lap.
    const int index = m_reference->findData(m_model.pickedReference());
    m_reference->setCurrentIndex(std::max(0, index));
}

// Fills one row per model lap row. Column 0 is the car, 1 the lap chooser, 2 and 3 the times at
// the splits, 4 the lap time, 5 to 7 the sectors, and 8 to 10 the gaps at split 1, split 2 and the
// line.
void CompareWindow::fillLapTable() {
    const QList<CompareModel::LapRow> rows = m_model.lapRows();
    // setRowCount keeps existing rows; every item and cell widget in them is replaced below.
    m_lapTable->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const CompareModel::LapRow& row = rows[r];
        const ComparedCar* car = m_model.car(row.key);
        auto* name = cell(m_model.label(row.key) + (row.reference ? QStringLiteral(" (reference)") : QString()), false);
        name->setIcon(swatch(m_model.choice(row.key)->colour, true, car && car->marked));
        m_lapTable->setItem(r, 0, name);
        m_lapTable->setItem(r, 1, cell(QString::number(row.lap.lap)));
        // The lap is picked from the car's laps.
        auto* laps = new QComboBox;
        // The best lap is matched by address, so best must point into car->laps for the " (best)"
        // suffix to appear.
        const ComparedLap* best = car ? car->best() : nullptr;
        for (const ComparedLap& lap : car ? car->laps : QList<ComparedLap>{})
            laps->addItem(QStringLiteral("%1%2").arg(lap.lap).arg(&lap == best ? QStringLiteral(" (best)") : QString()),
                          lap.lap);
        laps->setCurrentIndex(laps->findData(row.lap.lap));
        const int key = row.key;
        // Choosing a lap runs refresh, whose fillLapTable replaces this combo box with
        // setCellWidget and so deletes it; queuing the call lets this handler return first.
        connect(laps, &QComboBox::activated, this, [this, laps, key](int index) {
            const int lap = laps->itemData(index).toInt();
            // Not while the combo box is handling its own signal.
            QMetaObject::invokeMethod(
                this, [this, key, lap] { chooseLap(key, lap); }, Qt::QueuedConnection);
        });
        m_lapTable->setCellWidget(r, 1, laps);
        // at holds the times at split 1, split 2 and the line, so its last entry fills the Lap
        // time column.
        const auto at = row.lap.at_splits();
        const auto sectors = row.lap.sectors();
        // One loop fills three column groups; k = 2 has no split column, because that time is the
        // lap time set after the loop.
        for (int k = 0; k < 3; ++k) {
            if (k < 2) m_lapTable->setItem(r, 2 + k, cell(time_text(at[k])));
            m_lapTable->setItem(r, 5 + k, cell(time_text(sectors[k])));
            m_lapTable->setItem(r, 8 + k, cell(gap_cell(row.gaps[k], row.reference)));
        }
        m_lapTable->setItem(r, 4, cell(time_text(at[2])));
    }
    m_lapTable->resizeColumnsToContents();
}

// One row per chosen car in choice order; a choice whose car the model cannot find leaves its row
// blank.
void CompareWindow::fillStatistics() {
    const QList<CompareModel::Choice>& choices = m_model.choices();
    m_statistics->setRowCount(static_cast<int>(choices.size()));
    for (int r = 0; r < static_cast<int>(choices.size()); ++r) {
        const ComparedCar* car = m_model.car(choices[r].key);
        if (!car) continue;
        const CarStatistics stats = car_statistics(*car);
        auto* name = cell(m_model.label(car->key), false);
        name->setIcon(swatch(choices[r].colour, true, car->marked));
        m_statistics->setItem(r, 0, name);
        m_statistics->setItem(r, 1, cell(QString::number(stats.timed_laps)));
        m_statistics->setItem(r, 2, cell(QString::number(stats.racing_laps)));
        m_statistics->setItem(r, 3, cell(stats.best ? time_text(stats.best->time) : QStringLiteral("-")));
        m_statistics->setItem(r, 4, cell(stats.best ? QString::number(stats.best->lap) : QStringLiteral("-")));
        m_statistics->setItem(r, 5, cell(time_text(stats.average_ms)));
        m_statistics->setItem(
            r, 6,
            cell(stats.spread_ms ? QString::number(*stats.spread_ms / 1000.0, 'f', 3) + " s" : QStringLiteral("-")));
        m_statistics->setItem(r, 7, cell(time_text(stats.theoretical_best)));
        QStringList sectors;
        for (const auto& s : stats.best_sectors) sectors << time_text(s);
        m_statistics->setItem(r, 8, cell(sectors.join(QStringLiteral("  ")), false));
        QStringList stints;
        // Each stint reads "first-last: average (racing laps)", e.g. "3-14: <average> (11)", and
        // stints are joined by semicolons.
        for (const Stint& s : stats.stints)
            stints << QStringLiteral("%1-%2: %3 (%4)")
                          .arg(s.first_lap)
                          .arg(s.last_lap)
                          .arg(time_text(s.average_ms))
                          .arg(s.racing_laps);
        m_statistics->setItem(r, 9, cell(stints.join(QStringLiteral(";  ")), false));
    }
    m_statistics->resizeColumnsToContents();
}

void CompareWindow::addFilesFromDialog() {
    const std::vector<OpenFilter> filters = game_file_filters();
    // Offers the game file filters with the first one selected; a cancelled dialog adds nothing.
    const auto choice = m_dialogs.open_files(this, QStringLiteral("Add File"), dialog_name_filters(filters), 0);
    if (choice) addFiles(choice->paths);
}

void CompareWindow::removeFile() {
    QTreeWidgetItem* item = m_cars->currentItem();
    if (!item) return;
    // A car row moves up to its file row, whose data holds the negated source id.
    if (item->parent()) item = item->parent();
    m_model.removeSource(-item->data(0, key_role).toInt());
    refresh();
}

QString CompareWindow::writeChart(const QString& path) const {
    ChartPicture picture;
    // The split page is drawn into a fresh scene with the non-dark colours, so the picture does
    // not depend on this window's palette. The lap page keeps the view's ranges only while it is
    // zoomed.
    if (m_pages->currentIndex() == splits_page) {
        picture.title = chartTitle();
        const CompareModel model = m_model;
        // The lambda holds its own copy of the model, so it stays valid whenever the picture is
        // drawn.
        picture.draw = [model](QChart& chart) {
            SplitChartScene scene;
            scene.build(chart, model, chart_colours(false));
        };
        picture.legend = m_splitScene.legend();
    } else {
        picture = lap_chart_picture(chartTitle(), m_lapScene.content(),
                                    m_lapView->isZoomed() ? std::optional(m_lapView->ranges()) : std::nullopt);
    }
    return write_chart_picture(picture, path, picture_size(picture, picture_width));
}

void CompareWindow::exportChart() {
    const QString name = m_pages->currentIndex() == splits_page ? QStringLiteral("compare_splits.png")
                                                                : QStringLiteral("compare_laps.png");
    // Proposes a file name chosen by the page, in the export folder, or in the home folder when
    // none is set.
    const QString folder = m_dialogs.export_folder();
    const QString chosen =
        m_dialogs.save_file(this, QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name),
                            QStringLiteral("png"), QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"));
    if (chosen.isEmpty()) return;
    const QString error = writeChart(chosen);
    if (!error.isEmpty()) m_dialogs.error_box(this, error);
}

void CompareWindow::copyTable() const {
    // The lap table is copied on both chart pages, and the statistics table only on its own page.
    copy_table(m_pages->currentIndex() == statistics_page ? *m_statistics : *m_lapTable);
}

void CompareWindow::changeEvent(QEvent* event) {
    // Palette changes, such as a switch to a dark system theme, rebuild the charts in matching
    // colours before the base class handles the event.
    if (event->type() == QEvent::PaletteChange) refresh();
    QMdiSubWindow::changeEvent(event);
}

}  // namespace quelbixw
