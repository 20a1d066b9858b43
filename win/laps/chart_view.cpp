/*
 * Turns mouse and key input on a Qt chart into hover tips, clicks, zooms and pans. Every zoom, pan
 * and reset ends in setRanges, which fits the requested ranges inside the home ranges taken by
 * setHome. setHome must therefore follow each rebuild of the axes; until it runs, home is 0 to 1.
 * valueAt and viewportPoint convert between viewport pixels and axis values through the plot area.
 * targetsAt asks the owner's source afresh on each call. Press, move and release share the press
 * point and the selecting and panning flags.
 */
#include "laps/chart_view.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QMouseEvent>
#include <QRubberBand>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace quelbixw {
namespace {

// Targets this close to the nearest one are drawn at its place.
constexpr double same_place = 3.0;
// Zooming in stops at this share of the whole chart.
constexpr double deepest_zoom = 1.0 / 64;

// The first axis of that orientation, or null when there is none or it isn't a QValueAxis; a
// QCategoryAxis passes, being derived from QValueAxis.
QValueAxis* value_axis(const QChart* chart, Qt::Orientation orientation) {
    return qobject_cast<QValueAxis*>(chart->axes(orientation).value(0));
}

}  // namespace

// Tracking on the viewport as well lets moves with no button held reach mouseMoveEvent for the
// tip; strong focus lets keys arrive. The band is a child of the viewport, so its geometry uses
// the mouse events' coordinates.
ChartView::ChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent), m_band(new QRubberBand(QRubberBand::Rectangle, viewport())) {
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setRenderHint(QPainter::Antialiasing);
}

QPoint ChartView::viewportPoint(QPointF value, QAbstractSeries* series) const {
    const QPointF in_chart = chart()->mapToPosition(value, series);
    return mapFromScene(chart()->mapToScene(in_chart));
}

QRectF ChartView::plotInViewport() const {
    const QRectF plot = chart()->mapToScene(chart()->plotArea()).boundingRect();
    return QRectF(mapFromScene(plot.topLeft()), mapFromScene(plot.bottomRight()));
}

// Linear between the plot's edges: with the plot from x 50 to 450 and the axis at 1 to 21, x 250
// gives tx 0.5 and value 11. The vertical share counts up from the bottom, and a reversed axis
// flips its share. A plot with no area gives (0, 0).
QPointF ChartView::valueAt(const QPointF& at) const {
    const QRectF plot = plotInViewport();
    const Range x = range(Qt::Horizontal), y = range(Qt::Vertical);
    if (plot.width() <= 0 || plot.height() <= 0) return {};
    double tx = (at.x() - plot.left()) / plot.width();
    double ty = (plot.bottom() - at.y()) / plot.height();
    if (const QAbstractAxis* a = chart()->axes(Qt::Horizontal).value(0); a && a->isReverse()) tx = 1 - tx;
    if (const QAbstractAxis* a = chart()->axes(Qt::Vertical).value(0); a && a->isReverse()) ty = 1 - ty;
    return {x.min + tx * (x.max - x.min), y.min + ty * (y.max - y.min)};
}

QList<ChartTarget> ChartView::targetsAt(const QPoint& at) const {
    if (!m_source) return {};
    // A pointer well outside the plot asks the source for nothing.
    if (!plotInViewport().adjusted(-reach, -reach, reach, reach).contains(at)) return {};
    struct Found {
        ChartTarget target;
        QPoint place;
        double distance;
    };
    QList<Found> found;
    const QRectF plot = plotInViewport().adjusted(-reach, -reach, reach, reach);
    for (ChartTarget& target : m_source()) {
        if (!target.series || !target.series->isVisible()) continue;
        const QPoint place = viewportPoint(target.at, target.series);
        if (!plot.contains(place)) continue;  // zoomed out of sight
        const double distance = std::hypot(place.x() - at.x(), place.y() - at.y());
        if (distance <= reach) found.push_back({std::move(target), place, distance});
    }
    if (found.isEmpty()) return {};
    // Distances within half a pixel count as equal, and then a mark is taken before a line point.
    const auto nearest = std::min_element(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (std::fabs(a.distance - b.distance) > 0.5) return a.distance < b.distance;
        return a.target.mark && !b.target.mark;
    });
    const QPoint place = nearest->place;
    QList<ChartTarget> targets;
    // Every target within same_place pixels of the nearest one's place joins it; the stable sort
    // puts marks first and keeps the source's order otherwise.
    for (const Found& f : found)
        if (std::hypot(f.place.x() - place.x(), f.place.y() - place.y()) <= same_place) targets << f.target;
    std::stable_sort(targets.begin(), targets.end(),
                     [](const ChartTarget& a, const ChartTarget& b) { return a.mark && !b.mark; });
    return targets;
}

QString ChartView::toolTipAt(const QPoint& at) const {
    QStringList tips;
    for (const ChartTarget& target : targetsAt(at))
        if (!tips.contains(target.tip)) tips << target.tip;
    return tips.join(QString());
}

void ChartView::hover(const QPoint& at) {
    const QString tip = toolTipAt(at);
    // Hidden only when a tip was up and none is now; the 9 by 9 box round the pointer is where Qt
    // keeps the tip before hiding it.
    if (tip.isEmpty() && !m_shown.isEmpty()) QToolTip::hideText();
    m_shown = tip;
    // Shown again on every move over a target: the tip follows the pointer,
    // and comes back after the pointer left the view.
    if (!tip.isEmpty())
        QToolTip::showText(viewport()->mapToGlobal(at), tip, viewport(), QRect(at - QPoint(4, 4), QSize(9, 9)));
}

ChartView::Range ChartView::range(Qt::Orientation orientation) const {
    if (const QValueAxis* axis = value_axis(chart(), orientation)) return {axis->min(), axis->max()};
    return {};
}

void ChartView::setRanges(Range x, Range y) {
    QValueAxis* ax = value_axis(chart(), Qt::Horizontal);
    QValueAxis* ay = value_axis(chart(), Qt::Vertical);
    if (!ax || !ay) return;
    // Never further out than the whole chart, nor deeper than a sliver of it.
    const auto fit = [](Range r, const Range& home) {
        const double whole = home.max - home.min;
        if (!(whole > 0)) return r;
        // The span is held between a sixty-fourth of home and the whole, centred on the request,
        // then slid inside home. With home 0 to 100, -10 to 30 slides to 0 to 40, and 10 to 11
        // widens to 9.71875 to 11.28125. A home of no width passes the request unchanged.
        double span = std::clamp(r.max - r.min, whole * deepest_zoom, whole);
        double min = std::clamp(r.min + (r.max - r.min - span) / 2, home.min, home.max - span);
        return Range{min, min + span};
    };
    x = fit(x, m_homeX);
    y = fit(y, m_homeY);
    ax->setRange(x.min, x.max);
    ay->setRange(y.min, y.max);
    // Targets have moved under the pointer, so the tip goes; rangesChanged is emitted even when
    // nothing changed.
    m_shown.clear();
    QToolTip::hideText();
    emit rangesChanged();
}

ChartRanges ChartView::ranges() const {
    const Range x = range(Qt::Horizontal), y = range(Qt::Vertical);
    return {x.min, x.max, y.min, y.max};
}

// Must follow setting the axes to the whole chart; every later zoom is fitted inside these.
void ChartView::setHome() {
    m_homeX = range(Qt::Horizontal);
    m_homeY = range(Qt::Vertical);
}

bool ChartView::isZoomed() const {
    const auto near = [](const Range& a, const Range& b) {
        const double tolerance = (b.max - b.min) * 1e-6;
        return std::fabs(a.min - b.min) <= tolerance && std::fabs(a.max - b.max) <= tolerance;
    };
    return !near(range(Qt::Horizontal), m_homeX) || !near(range(Qt::Vertical), m_homeY);
}

void ChartView::resetZoom() { setRanges(m_homeX, m_homeY); }

void ChartView::zoomBy(double factor, const QPointF& at) {
    const QPointF centre = valueAt(at);
    const Range x = range(Qt::Horizontal), y = range(Qt::Vertical);
    // The distances from the centre to each edge scale by factor, so the value under the pointer
    // stays put: x 0 to 100 with the pointer at 40 and factor 0.8 gives 8 to 88.
    setRanges({centre.x() - (centre.x() - x.min) * factor, centre.x() + (x.max - centre.x()) * factor},
              {centre.y() - (centre.y() - y.min) * factor, centre.y() + (y.max - centre.y()) * factor});
}

void ChartView::zoomTo(const QRectF& area) {
    const QRectF plot = plotInViewport();
    const QRectF inside = area.normalized().intersected(plot);
    // The rectangle is clipped to the plot; one under 4 pixels either way is ignored. Its corners
    // are reordered after mapping, as pixel y runs against values.
    if (inside.width() < 4 || inside.height() < 4) return;
    const QPointF a = valueAt(inside.topLeft()), b = valueAt(inside.bottomRight());
    setRanges({std::min(a.x(), b.x()), std::max(a.x(), b.x())}, {std::min(a.y(), b.y()), std::max(a.y(), b.y())});
}

void ChartView::pan(const QPointF& by) {
    // The values at the origin and at `by` differ by what `by` pixels cover; the ranges move the
    // other way, so the content follows the drag, and setRanges stops it at home's edges.
    const QPointF a = valueAt(QPointF(0, 0)), b = valueAt(by);
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    const Range x = range(Qt::Horizontal), y = range(Qt::Vertical);
    setRanges({x.min + dx, x.max + dx}, {y.min + dy, y.max + dy});
}

void ChartView::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_selecting = true;
    } else if (event->button() == Qt::MiddleButton || event->button() == Qt::RightButton) {
        m_panning = true;
        m_lastPan = m_pressAt;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_panning) {
        pan(at - m_lastPan);
        m_lastPan = at;
    } else if (m_selecting) {
        // The band shows only past the drag distance, so a press that barely moves stays a click.
        if ((at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_band->setGeometry(QRect(m_pressAt, at).normalized());
            m_band->show();
        }
    } else {
        hover(at);
    }
    event->accept();
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_panning && event->button() != Qt::LeftButton) {
        m_panning = false;
        viewport()->unsetCursor();
    } else if (m_selecting && event->button() == Qt::LeftButton) {
        m_selecting = false;
        // With no band the release is a click: the nearest target's key and lap, or key -1 and lap
        // 0 off every target.
        if (m_band->isVisible()) {
            m_band->hide();
            zoomTo(QRect(m_pressAt, at).normalized());
        } else {
            const QList<ChartTarget> targets = targetsAt(at);
            if (targets.isEmpty())
                emit targetClicked(-1, 0);
            else
                emit targetClicked(targets.front().key, targets.front().lap);
        }
    }
    event->accept();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) resetZoom();
    event->accept();
}

void ChartView::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units: forward zooms by 0.8, back by 1.25; smaller touchpad deltas
    // give fractional steps.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) zoomBy(std::pow(0.8, steps), event->position());
    event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
    const QPointF centre = plotInViewport().center();
    // Plus and minus zoom by 0.8 and 1.25 about the plot's centre, undoing each other; an arrow
    // pans a tenth of the plot. Other keys go to QChartView unaccepted.
    const QSizeF step = plotInViewport().size() / 10;
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Home: resetZoom(); break;
        case Qt::Key_Plus:
        case Qt::Key_Equal: zoomBy(0.8, centre); break;
        case Qt::Key_Minus: zoomBy(1.25, centre); break;
        case Qt::Key_Left: pan(QPointF(step.width(), 0)); break;
        case Qt::Key_Right: pan(QPointF(-step.width(), 0)); break;
        case Qt::Key_Up: pan(QPointF(0, step.height())); break;
        case Qt::Key_Down: pan(QPointF(0, -step.height())); break;
        default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
}

}  // namespace quelbixw
