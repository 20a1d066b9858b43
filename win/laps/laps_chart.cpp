/*
 * Builds the lap chart widget: a quantity combo box, an all-laps check box and a Reset Zoom button
 * above a chart view, with a checkable list beside the chart standing in for its legend. Each user
 * action writes into m_content (the quantity's data, hidden car ids, shown mark kinds, the
 * highlighted car and ringed lap) and then calls rebuild, which has m_scene draw the chart from
 * m_content and makes the new ranges the view's home. Changes that can alter which rows exist also
 * call fillLegend to remake the list. Changes that only show or hide call syncLegendChecks. Legend
 * updates run under a QSignalBlocker, so setting check states does not loop back into
 * setCarVisible.
 */
#include "laps/laps_chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace quelbixw {
namespace {

// Legend rows keep the car id, or -1 - kind for a kind of mark.
constexpr int legend_key_role = Qt::UserRole;
// Both swatch painters draw inside this size: the line runs along y 7 from x 1 to 27, and the mark
// is centred at (14, 7), so a new size needs those coordinates changed too.
constexpr QSize swatch_size(28, 14);

QPixmap line_swatch(const QPen& line) {
    QPixmap swatch(swatch_size);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen = line;
    // A thin pen is widened to at least 2 pixels so a hairline car pen still shows in a small
    // icon; wider pens keep their width.
    pen.setWidthF(std::max(2.0, pen.widthF()));
    painter.setPen(pen);
    painter.drawLine(QPointF(1, 7), QPointF(27, 7));
    return swatch;
}

QPixmap mark_swatch(MarkKind kind, const ChartColours& colours) {
    QPixmap swatch(swatch_size);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // A mark row stands for one kind of mark across every car, so its swatch uses the neutral
    // colour rather than any car's colour.
    paint_mark(painter, kind, QPointF(14, 7), 11, colours.neutral, colours.mark_border);
    return swatch;
}

}  // namespace

LapsChart::LapsChart(const quelbix::LapLog& log, QWidget* parent)
    : QWidget(parent),
      m_log(log),
      m_view(new ChartView(new QChart)),
      m_choice(new QComboBox),
      m_allLapsBox(new QCheckBox(QStringLiteral("Show &all laps"))),
      m_resetZoom(new QPushButton(QStringLiteral("&Reset Zoom"))),
      m_legend(new QListWidget) {
    // The order of these items must match ChartQuantity's values: the lambda below casts the combo
    // index straight to ChartQuantity, and setQuantity casts it back.
    m_choice->addItem(QStringLiteral("Lap time"));
    m_choice->addItem(QStringLiteral("Position"));
    m_choice->addItem(QStringLiteral("Fuel"));
    m_choice->addItem(QStringLiteral("Tyre wear (average)"));
    connect(m_choice, &QComboBox::currentIndexChanged, this,
            [this](int index) { setQuantity(static_cast<ChartQuantity>(index)); });
    m_allLapsBox->setToolTip(
        QStringLiteral("Scale lap times to every lap, the opening lap, pit stops and crashes included"));
    connect(m_allLapsBox, &QCheckBox::toggled, this, &LapsChart::setShowAllLaps);
    m_resetZoom->setToolTip(
        QStringLiteral("Show the whole chart again (the wheel or dragging a rectangle zooms in, dragging with the "
                       "right button pans)"));
    // Reset Zoom starts disabled. Each rebuild disables it again; rangesChanged and highlightCar
    // enable it only while the view is zoomed.
    m_resetZoom->setEnabled(false);
    connect(m_resetZoom, &QPushButton::clicked, m_view, &ChartView::resetZoom);

    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Plot:"));
    label->setBuddy(m_choice);
    bar->addWidget(label);
    bar->addWidget(m_choice);
    bar->addWidget(m_allLapsBox);
    bar->addStretch(1);
    bar->addWidget(m_resetZoom);

    // The chart's own legend cannot scroll: a field of 22 cars would not
    // fit. The list beside the chart is the legend.
    QChart* chart = m_view->chart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    m_view->setMinimumSize(160, 100);
    // The view gets its hit targets from the scene through this callback.
    m_view->setTargetSource([this] { return m_scene.targets(); });
    // After a zoom or pan, the scene relabels its axes for the new range, and Reset Zoom is
    // enabled only if the view now differs from its home.
    connect(m_view, &ChartView::rangesChanged, this, [this] {
        m_scene.relabel();
        m_resetZoom->setEnabled(m_view->isZoomed());
    });
    // A click beside every line gives key -1, which clears the highlight. The lap is passed on
    // only for a car, so a lap is ringed only when a car's point or mark is clicked.
    connect(m_view, &ChartView::targetClicked, this, [this](int key, int lap) {
        highlightCar(key, key >= 0 ? lap : 0);
        emit carPicked(key, lap);
    });

    m_legend->setMaximumWidth(230);
    m_legend->setMinimumWidth(120);
    m_legend->setToolTip(QStringLiteral(
        "Tick a car to show its line, untick it to hide it; select a car to draw it stronger; double-click a car, "
        "or use its menu, to show it alone"));
    m_legend->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_legend, &QListWidget::customContextMenuRequested, this, &LapsChart::showLegendMenu);
    // Each row carries a key: a car id of 0 or more, or -1 - kind for a mark row. Mark kind 0 is
    // key -1 and kind 2 is key -3; the sign of the key picks which setter runs.
    connect(m_legend, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int key = item->data(legend_key_role).toInt();
        const bool shown = item->checkState() == Qt::Checked;
        if (key >= 0)
            setCarVisible(key, shown);
        else
            setMarksVisible(static_cast<MarkKind>(-1 - key), shown);
    });
    connect(m_legend, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int car = legendCar(item);
        if (car >= 0) showOnlyCar(car);
    });
    // Selecting a mark row, or the car already highlighted, changes nothing and emits nothing. A
    // newly selected car is highlighted with no ringed lap and reported with lap 0.
    connect(m_legend, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        const int car = legendCar(item);
        if (car < 0 || car == m_content.highlighted) return;
        highlightCar(car);
        emit carPicked(car, 0);
    });

    auto* all = new QPushButton(QStringLiteral("A&ll"));
    all->setToolTip(QStringLiteral("Show every car"));
    connect(all, &QPushButton::clicked, this, &LapsChart::showAllCars);
    auto* none = new QPushButton(QStringLiteral("&None"));
    none->setToolTip(QStringLiteral("Hide every car"));
    connect(none, &QPushButton::clicked, this, &LapsChart::hideAllCars);
    auto* legend_buttons = new QHBoxLayout;
    legend_buttons->setContentsMargins(0, 0, 0, 0);
    legend_buttons->addWidget(all);
    legend_buttons->addWidget(none);
    auto* legend_column = new QVBoxLayout;
    legend_column->setContentsMargins(0, 0, 0, 0);
    legend_column->addWidget(m_legend, 1);
    legend_column->addLayout(legend_buttons);

    auto* picture_row = new QHBoxLayout;
    picture_row->setContentsMargins(0, 0, 0, 0);
    picture_row->addWidget(m_view, 1);
    picture_row->addLayout(legend_column);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(bar);
    layout->addLayout(picture_row, 1);

    // The chart starts on lap times, matching the combo box's first item. fillLegend runs after
    // rebuild because its mark rows come from the kinds the built scene holds.
    m_content.data = lap_chart_data(m_log, ChartQuantity::lap_time);
    rebuild();
    fillLegend();
}

QChart* LapsChart::chart() const { return m_view->chart(); }

void LapsChart::setQuantity(ChartQuantity quantity) {
    // Asking for the quantity already shown does nothing, which leaves the zoom and the legend as
    // they are.
    if (quantity == m_content.data.quantity) return;
    {
        // The combo box is set under a signal blocker, so a call from code moves it without its
        // currentIndexChanged calling setQuantity a second time.
        const QSignalBlocker block(m_choice);
        m_choice->setCurrentIndex(static_cast<int>(quantity));
    }
    // Show all laps only affects the lap-time scale, so the box is disabled for the other
    // quantities but keeps its checked state.
    m_allLapsBox->setEnabled(quantity == ChartQuantity::lap_time);
    // Only the data is replaced. The hidden cars, the shown mark kinds and the highlight stay in
    // m_content, keyed by car id, and carry over to the new quantity.
    m_content.data = lap_chart_data(m_log, quantity);
    rebuild();
    fillLegend();
}

void LapsChart::setShowAllLaps(bool all) {
    if (all == m_content.all_laps) return;
    m_content.all_laps = all;
    {
        const QSignalBlocker block(m_allLapsBox);
        m_allLapsBox->setChecked(all);
    }
    rebuild();
    // This calls fillLegend rather than syncLegendChecks, so the mark rows are remade from the
    // kinds the scene holds under the new scale.
    fillLegend();
}

// The hidden set holds car ids: hiding a car that is already hidden, or showing one already shown,
// leaves the set unchanged.
void LapsChart::setCarVisible(int car_id, bool visible) {
    if (visible)
        m_content.hidden.remove(car_id);
    else
        m_content.hidden.insert(car_id);
    rebuild();
    syncLegendChecks();
}

void LapsChart::showAllCars() {
    m_content.hidden.clear();
    rebuild();
    syncLegendChecks();
}

void LapsChart::hideAllCars() {
    // Only the cars in the current data are added; any other ids already in the set stay there.
    for (const CarLine& line : m_content.data.cars) m_content.hidden.insert(line.key);
    rebuild();
    syncLegendChecks();
}

// Every car in the data is rewritten: all become hidden except car_id. If car_id is not in the
// data, every car ends up hidden.
void LapsChart::showOnlyCar(int car_id) {
    for (const CarLine& line : m_content.data.cars)
        if (line.key == car_id)
            m_content.hidden.remove(line.key);
        else
            m_content.hidden.insert(line.key);
    rebuild();
    syncLegendChecks();
}

void LapsChart::setMarksVisible(MarkKind kind, bool visible) {
    // kinds_shown is indexed by the kind's value, the same index that the legend recovers as -1 -
    // key.
    m_content.kinds_shown[static_cast<int>(kind)] = visible;
    rebuild();
    syncLegendChecks();
}

// Unlike the other setters, this keeps the zoom. The ranges are read before rebuild resets the
// view's home, then put back on both axes, and the labels and Reset Zoom are restored to match.
void LapsChart::highlightCar(int car_id, int lap) {
    m_content.highlighted = car_id;
    m_content.ringed.clear();
    // At most one lap is ringed; a car of -1 or a lap of 0 leaves none.
    if (car_id >= 0 && lap > 0) m_content.ringed << std::pair(car_id, lap);
    // Keep the zoom: only the pens change.
    const ChartRanges shown = m_view->ranges();
    const bool zoomed = m_view->isZoomed();
    rebuild();
    if (zoomed) {
        m_scene.lapAxis()->setRange(shown.x_min, shown.x_max);
        m_scene.valueAxis()->setRange(shown.y_min, shown.y_max);
        m_scene.relabel();
        m_resetZoom->setEnabled(true);
    }
    // The legend's selection follows the highlight under a signal blocker, so currentItemChanged
    // does not emit carPicked a second time. A car of -1 clears the selection.
    const QSignalBlocker block(m_legend);
    for (int row = 0; row < m_legend->count(); ++row)
        if (legendCar(m_legend->item(row)) == car_id) m_legend->setCurrentRow(row);
    if (car_id < 0) m_legend->setCurrentRow(-1);
}

void LapsChart::rebuild() {
    // Colours follow the widget's palette at build time, which is why a palette change calls
    // rebuild.
    m_scene.build(*m_view->chart(), m_content, chart_colours(is_dark_palette(palette())));
    // Every rebuild makes the new ranges the view's home and disables Reset Zoom. A caller that
    // wants to keep a zoom must restore it afterwards, as highlightCar does.
    m_view->setHome();
    m_resetZoom->setEnabled(false);
}

ChartPicture LapsChart::picture(const QString& title) const {
    // Ranges are passed only while the view is zoomed, so an unzoomed export shows the whole
    // chart.
    return lap_chart_picture(title, m_content, m_view->isZoomed() ? std::optional(m_view->ranges()) : std::nullopt);
}

void LapsChart::changeEvent(QEvent* event) {
    // A palette turned dark (or light) redraws the chart in its colours.
    if (event->type() == QEvent::PaletteChange) {
        rebuild();
        // The legend swatches are painted in the chart colours, so they are remade as well.
        fillLegend();
    }
    QWidget::changeEvent(event);
}

// Car rows come first, in data order, then one row for each mark kind the scene holds. The current
// row is put back on the highlighted car, and check states are set last by syncLegendChecks.
void LapsChart::fillLegend() {
    const QSignalBlocker block(m_legend);
    m_legend->clear();
    const ChartColours colours = chart_colours(is_dark_palette(palette()));
    for (const CarLine& line : m_content.data.cars) {
        // The label as the game names the car: plain text in a list row.
        auto* item = new QListWidgetItem(QIcon(line_swatch(car_pen(line))), line.label, m_legend);
        item->setData(legend_key_role, line.key);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        if (line.car.marked()) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        if (line.key == m_content.highlighted) m_legend->setCurrentItem(item);
    }
    // The icon size matches the swatch pixmaps.
    m_legend->setIconSize(swatch_size);
    for (const MarkKind kind : m_scene.kindsPresent()) {
        auto* item = new QListWidgetItem(QIcon(mark_swatch(kind, colours)), mark_kind_name(kind), m_legend);
        item->setData(legend_key_role, -1 - static_cast<int>(kind));
        // A mark row has no ItemIsSelectable, so it can never become the current row or be taken
        // for a car.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    syncLegendChecks();
}

void LapsChart::syncLegendChecks() {
    const QSignalBlocker block(m_legend);
    for (int row = 0; row < m_legend->count(); ++row) {
        QListWidgetItem* item = m_legend->item(row);
        const int key = item->data(legend_key_role).toInt();
        // A car row is checked unless its car is hidden. A mark row reads kinds_shown at index -1
        // - key, so key -2 reads kind 1.
        const bool shown = key >= 0 ? !m_content.hidden.contains(key) : m_content.kinds_shown[-1 - key];
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns the car id of a car row, and -1 for a null item or a mark row.
int LapsChart::legendCar(const QListWidgetItem* item) const {
    if (!item) return -1;
    const int key = item->data(legend_key_role).toInt();
    return key >= 0 ? key : -1;
}

void LapsChart::showLegendMenu(const QPoint& at) {
    // A right-click away from every row gives a null item and car -1, which leaves only the
    // show-all and hide-all actions enabled.
    const int car = legendCar(m_legend->itemAt(at));
    QMenu menu(this);
    QAction* only = menu.addAction(QStringLiteral("Show &Only This Car"));
    only->setEnabled(car >= 0);
    connect(only, &QAction::triggered, this, [this, car] { showOnlyCar(car); });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Show &All Cars")), &QAction::triggered, this, &LapsChart::showAllCars);
    connect(menu.addAction(QStringLiteral("&Hide All Cars")), &QAction::triggered, this, &LapsChart::hideAllCars);
    // exec runs the menu modally, so the menu on the stack and its actions still exist when a
    // triggered slot runs.
    menu.exec(m_legend->viewport()->mapToGlobal(at));
}

}  // namespace quelbixw
