#include "laps/laps_chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quelbixw {
namespace {

constexpr int mark_size = 13;
constexpr double marked_width = 3.5;
constexpr double plain_width = 1.6;

// Legend rows keep the car id, or -1 - kind for a kind of mark.
constexpr int legend_key_role = Qt::UserRole;

QPixmap line_swatch(const QColor& colour, Qt::PenStyle dash, double width) {
    QPixmap swatch(28, 14);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, width, dash);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(1, 7), QPointF(27, 7));
    return swatch;
}

}  // namespace

QImage mark_image(MarkKind kind, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(mark_colour(kind));
    const QRectF box(1, 1, size - 2, size - 2);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    switch (kind) {
        case MarkKind::pit_in: painter.drawEllipse(box); break;
        case MarkKind::pit_out: painter.drawRect(box.adjusted(1, 1, -1, -1)); break;
        case MarkKind::crash: {
            QPainterPath star;
            for (int i = 0; i < 10; ++i) {
                const double angle = -M_PI / 2 + i * M_PI / 5;
                const double radius = i % 2 ? r * 0.45 : r;
                const QPointF p(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
                i ? star.lineTo(p) : star.moveTo(p);
            }
            star.closeSubpath();
            painter.drawPath(star);
            break;
        }
        case MarkKind::off_scale: {
            // A wedge pointing off the edge the lap is drawn at.
            QPolygonF wedge;
            wedge << QPointF(c.x(), box.top()) << box.bottomRight() << box.bottomLeft();
            painter.drawPolygon(wedge);
            break;
        }
    }
    return image;
}

LapsChart::LapsChart(const quelbix::LapLog& log, QWidget* parent)
    : QWidget(parent),
      m_log(log),
      m_chart(new QChart),
      m_view(new QChartView(m_chart)),
      m_choice(new QComboBox),
      m_allLapsBox(new QCheckBox(QStringLiteral("Show &all laps"))),
      m_legend(new QListWidget),
      m_picture(new QWidget) {
    m_choice->addItem(QStringLiteral("Lap time"));
    m_choice->addItem(QStringLiteral("Position"));
    m_choice->addItem(QStringLiteral("Fuel"));
    m_choice->addItem(QStringLiteral("Tyre wear (average)"));
    connect(m_choice, &QComboBox::currentIndexChanged, this,
            [this](int index) { setQuantity(static_cast<ChartQuantity>(index)); });
    m_allLapsBox->setToolTip(
        QStringLiteral("Scale lap times to every lap, the opening lap, pit stops and crashes included"));
    connect(m_allLapsBox, &QCheckBox::toggled, this, &LapsChart::setShowAllLaps);

    auto* bar = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Plot:"));
    label->setBuddy(m_choice);
    bar->addWidget(label);
    bar->addWidget(m_choice);
    bar->addWidget(m_allLapsBox);
    bar->addStretch(1);

    // The chart's own legend cannot scroll: a field of 22 cars would not
    // fit. The list beside the chart is the legend.
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(160, 100);
    m_legend->setMaximumWidth(230);
    m_legend->setMinimumWidth(120);
    m_legend->setToolTip(QStringLiteral(
        "Tick a car to show its line, untick it to hide it; double-click a car, or use its menu, to show it alone"));
    m_legend->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_legend, &QListWidget::customContextMenuRequested, this, &LapsChart::showLegendMenu);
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

    auto* picture_row = new QHBoxLayout(m_picture);
    picture_row->setContentsMargins(0, 0, 0, 0);
    picture_row->addWidget(m_view, 1);
    picture_row->addLayout(legend_column);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(bar);
    layout->addWidget(m_picture, 1);
    rebuild();
}

void LapsChart::setQuantity(ChartQuantity quantity) {
    if (quantity == m_quantity) return;
    m_quantity = quantity;
    {
        const QSignalBlocker block(m_choice);
        m_choice->setCurrentIndex(static_cast<int>(quantity));
    }
    m_allLapsBox->setEnabled(quantity == ChartQuantity::lap_time);
    rebuild();
}

void LapsChart::setShowAllLaps(bool all) {
    if (all == m_allLaps) return;
    m_allLaps = all;
    {
        const QSignalBlocker block(m_allLapsBox);
        m_allLapsBox->setChecked(all);
    }
    rebuild();
}

QLineSeries* LapsChart::carSeries(int car_id) const {
    for (QAbstractSeries* s : m_chart->series())
        if (s->property("car_id").toInt() == car_id && !qobject_cast<QScatterSeries*>(s))
            return qobject_cast<QLineSeries*>(s);
    return nullptr;
}

void LapsChart::setCarVisible(int car_id, bool visible) {
    if (visible)
        m_hiddenCars.remove(car_id);
    else
        m_hiddenCars.insert(car_id);
    if (QLineSeries* line = carSeries(car_id)) line->setVisible(visible);
    updateMarks();
    syncLegendChecks();
}

void LapsChart::showAllCars() {
    m_hiddenCars.clear();
    for (const CarLine& line : m_data.cars) carSeries(line.car.car_id())->setVisible(true);
    updateMarks();
    syncLegendChecks();
}

void LapsChart::hideAllCars() {
    for (const CarLine& line : m_data.cars) {
        m_hiddenCars.insert(line.car.car_id());
        carSeries(line.car.car_id())->setVisible(false);
    }
    updateMarks();
    syncLegendChecks();
}

void LapsChart::showOnlyCar(int car_id) {
    for (const CarLine& line : m_data.cars) {
        const int id = line.car.car_id();
        if (id == car_id)
            m_hiddenCars.remove(id);
        else
            m_hiddenCars.insert(id);
        carSeries(id)->setVisible(id == car_id);
    }
    updateMarks();
    syncLegendChecks();
}

void LapsChart::setMarksVisible(MarkKind kind, bool visible) {
    m_kindShown[static_cast<int>(kind)] = visible;
    updateMarks();
    syncLegendChecks();
}

void LapsChart::updateMarks() {
    for (int k = 0; k < mark_kind_count; ++k) {
        QList<QPointF> points;
        QList<ChartMark>& shown = m_shownMarks[k];
        shown.clear();
        if (m_kindShown[k])
            for (const ChartMark& mark : m_allMarks)
                if (static_cast<int>(mark.kind) == k && !m_hiddenCars.contains(mark.car_id)) {
                    shown << mark;
                    points << QPointF(mark.at.x(), clamped(mark.at.y(), m_scale));
                }
        m_marks[k]->replace(points);
    }
}

void LapsChart::rebuild() {
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_data = lap_chart_data(m_log, m_quantity);
    m_scale = value_scale(m_data, m_allLaps);
    m_allMarks = off_scale_marks(m_data, m_scale) + m_data.marks;

    for (qsizetype index = 0; index < m_data.cars.size(); ++index) {
        const CarLine& line = m_data.cars[index];
        auto* series = new QLineSeries;
        // Chart labels are drawn as rich text: a name from a game file is
        // escaped so that it shows as the text it is.
        series->setName(line.label.toHtmlEscaped());
        series->setProperty("car_id", line.car.car_id());
        series->append(drawn_points(line, m_scale));
        series->setPointsVisible(line.points.size() < 40);
        m_chart->addSeries(series);
        QPen pen(car_colour(static_cast<int>(index)), line.car.marked() ? marked_width : plain_width,
                 car_dash(static_cast<int>(index)));
        pen.setCapStyle(Qt::FlatCap);
        series->setPen(pen);
        series->setVisible(!m_hiddenCars.contains(line.car.car_id()));
        connect(series, &QLineSeries::hovered, this, [this, index](const QPointF& at, bool entered) {
            const CarLine& line = m_data.cars[index];
            if (!entered || line.points.isEmpty()) return;
            const auto nearest = std::min_element(line.points.begin(), line.points.end(), [&at](QPointF a, QPointF b) {
                return std::fabs(a.x() - at.x()) < std::fabs(b.x() - at.x());
            });
            QToolTip::showText(QCursor::pos(), point_tool_tip(line, m_quantity, *nearest), m_view);
        });
    }
    // The off-scale wedges under the other marks: a pit-in lap is often
    // off the scale as well.
    for (const MarkKind kind : {MarkKind::off_scale, MarkKind::pit_in, MarkKind::pit_out, MarkKind::crash}) {
        auto* marks = new QScatterSeries;
        marks->setName(mark_kind_name(kind));
        marks->setLightMarker(mark_image(kind, mark_size));
        marks->setMarkerSize(mark_size);
        marks->setColor(mark_colour(kind));
        marks->setBorderColor(Qt::black);
        marks->setProperty("car_id", -1);
        m_chart->addSeries(marks);
        m_marks[static_cast<int>(kind)] = marks;
        connect(marks, &QScatterSeries::hovered, this, [this, kind](const QPointF& at, bool entered) {
            const QList<ChartMark>& shown = m_shownMarks[static_cast<int>(kind)];
            if (!entered || shown.isEmpty()) return;
            const auto distance = [this, &at](const ChartMark& m) {
                return std::hypot(m.at.x() - at.x(), clamped(m.at.y(), m_scale) - at.y());
            };
            const auto nearest = std::min_element(shown.begin(), shown.end(), [&](const ChartMark& a, const ChartMark& b) {
                return distance(a) < distance(b);
            });
            QToolTip::showText(QCursor::pos(), mark_tool_tip(*nearest, m_quantity), m_view);
        });
    }
    updateMarks();

    const ChartScale laps = lap_scale(m_data);
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("Lap"));
    x->setLabelFormat(QStringLiteral("%d"));
    x->setRange(laps.min, laps.max);
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(laps.ticks.isEmpty() ? 1 : laps.ticks.front().value);
    x->setTickInterval(laps.ticks.size() > 1 ? laps.ticks[1].value - laps.ticks[0].value : 1);
    // The value axis reads as its ticks say (m:ss for lap times), so its
    // labels are placed one by one.
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setStartValue(m_scale.min);
    for (const AxisTick& tick : m_scale.ticks) y->append(tick.label, tick.value);
    // Laps off the scale are drawn on its edge: a little room beyond it
    // keeps their marks whole.
    const bool clipped = std::any_of(m_allMarks.begin(), m_allMarks.end(),
                                     [](const ChartMark& m) { return m.kind == MarkKind::off_scale; });
    const double room = clipped ? (m_scale.max - m_scale.min) * 0.03 : 0;
    y->setRange(m_scale.min - (m_scale.reversed ? room : 0), m_scale.max + (m_scale.reversed ? 0 : room));
    y->setTitleText(m_data.axis_title);
    y->setReverse(m_scale.reversed);
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : m_chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    fillLegend();
}

void LapsChart::fillLegend() {
    const QSignalBlocker block(m_legend);
    m_legend->clear();
    for (qsizetype index = 0; index < m_data.cars.size(); ++index) {
        const CarLine& line = m_data.cars[index];
        const int i = static_cast<int>(index);
        // The label as the game names the car: plain text in a list row.
        auto* item = new QListWidgetItem(
            QIcon(line_swatch(car_colour(i), car_dash(i), line.car.marked() ? marked_width : 2.0)), line.label,
            m_legend);
        item->setData(legend_key_role, line.car.car_id());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        if (line.car.marked()) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    m_legend->setIconSize(QSize(28, 14));
    for (const MarkKind kind : {MarkKind::pit_in, MarkKind::pit_out, MarkKind::crash, MarkKind::off_scale}) {
        const bool any = std::any_of(m_allMarks.begin(), m_allMarks.end(),
                                     [kind](const ChartMark& m) { return m.kind == kind; });
        if (!any) continue;
        QPixmap swatch(28, 14);
        swatch.fill(Qt::transparent);
        QPainter painter(&swatch);
        painter.drawImage(QPointF((28 - mark_size) / 2.0, (14 - mark_size) / 2.0), mark_image(kind, mark_size));
        painter.end();
        auto* item = new QListWidgetItem(QIcon(swatch), mark_kind_name(kind), m_legend);
        item->setData(legend_key_role, -1 - static_cast<int>(kind));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    syncLegendChecks();
}

void LapsChart::syncLegendChecks() {
    const QSignalBlocker block(m_legend);
    for (int row = 0; row < m_legend->count(); ++row) {
        QListWidgetItem* item = m_legend->item(row);
        const int key = item->data(legend_key_role).toInt();
        const bool shown = key >= 0 ? !m_hiddenCars.contains(key) : m_kindShown[-1 - key];
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
}

int LapsChart::legendCar(const QListWidgetItem* item) const {
    if (!item) return -1;
    const int key = item->data(legend_key_role).toInt();
    return key >= 0 ? key : -1;
}

void LapsChart::showLegendMenu(const QPoint& at) {
    const int car = legendCar(m_legend->itemAt(at));
    QMenu menu(this);
    QAction* only = menu.addAction(QStringLiteral("Show &Only This Car"));
    only->setEnabled(car >= 0);
    connect(only, &QAction::triggered, this, [this, car] { showOnlyCar(car); });
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Show &All Cars")), &QAction::triggered, this, &LapsChart::showAllCars);
    connect(menu.addAction(QStringLiteral("&Hide All Cars")), &QAction::triggered, this, &LapsChart::hideAllCars);
    menu.exec(m_legend->viewport()->mapToGlobal(at));
}

}  // namespace quelbixw
