// A chart view that answers the mouse by itself: it finds the point or mark
// nearest the pointer among the targets its owner gives (in pixels, marks
// before the line points drawn at the same place) and shows what they say
// in a tool tip; a click reports the target under the pointer. The wheel
// zooms about the pointer, dragging with the left button zooms into the
// rectangle drawn, dragging with the middle or right button (or the arrow
// keys) pans, and a double-click, Escape or Home shows the whole chart again.
#pragma once

#include <QChartView>
#include <functional>

class QRubberBand;

namespace quelbixw {

// A point of the chart the mouse can rest on.
struct ChartTarget {
    QPointF at;                         // in the values of the series' axes, as drawn
    QAbstractSeries* series = nullptr;  // whose axes place it
    QString tip;                        // rich text
    int key = -1;                       // the line it belongs to
    int lap = 0;
    bool mark = false;  // a mark: named before a line point at the same place
};

// What part of a chart is shown: the ranges of its two axes.
struct ChartRanges {
    double x_min = 0, x_max = 1, y_min = 0, y_max = 1;
};

class ChartView : public QChartView {
    Q_OBJECT
public:
    explicit ChartView(QChart* chart, QWidget* parent = nullptr);

    // Asked for the targets on every move, so that they follow what is shown.
    void setTargetSource(std::function<QList<ChartTarget>()> source) { m_source = std::move(source); }
    // The targets at `at` (the viewport's coordinates): the nearest within
    // reach and every other one drawn at its place, marks first.
    QList<ChartTarget> targetsAt(const QPoint& at) const;
    QString toolTipAt(const QPoint& at) const;
    // The tool tip shown for the last mouse move; empty off every target.
    const QString& shownToolTip() const { return m_shown; }
    // Where a value is drawn, in the viewport's coordinates.
    QPoint viewportPoint(QPointF value, QAbstractSeries* series) const;
    // The values under a point of the viewport.
    QPointF valueAt(const QPointF& at) const;

    ChartRanges ranges() const;
    // The axes' present ranges become the whole chart (after a rebuild).
    void setHome();
    bool isZoomed() const;
    void resetZoom();
    // `factor` below 1 zooms in; the value under `at` stays where it is.
    void zoomBy(double factor, const QPointF& at);
    void zoomTo(const QRectF& area);  // viewport coordinates
    void pan(const QPointF& by);      // pixels

    static constexpr int reach = 14;  // pixels from a target that still find it

signals:
    // A click: the target under the pointer (its key and lap), or key -1.
    void targetClicked(int key, int lap);
    // After every zoom, pan or reset.
    void rangesChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Range {
        double min = 0, max = 1;
        bool operator==(const Range&) const = default;
    };
    Range range(Qt::Orientation orientation) const;
    void setRanges(Range x, Range y);
    QRectF plotInViewport() const;
    void hover(const QPoint& at);

    std::function<QList<ChartTarget>()> m_source;
    QString m_shown;
    Range m_homeX, m_homeY;
    QPoint m_pressAt;
    QPoint m_lastPan;
    bool m_panning = false;
    bool m_selecting = false;
    QRubberBand* m_band;
};

}  // namespace quelbixw
