#include "laps/chart_picture.h"

#include <QAbstractAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace quelbixw {
namespace {

constexpr double swatch_width = 30;
constexpr double swatch_gap = 7;
constexpr double column_gap = 18;

// Fonts in pixels: they keep their size on every device, whatever its
// resolution, once the painter is scaled to it.
QFont pixel_font(int pixels, bool bold = false) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont title_font() { return pixel_font(17, true); }
QFont legend_font() { return pixel_font(12); }

struct PictureLayout {
    QRectF title, chart, legend;
    int columns = 1;
    qreal column_width = 0, row_height = 0;
};

PictureLayout lay_out(const ChartPicture& picture, const QRectF& area) {
    PictureLayout layout;
    const QFontMetricsF title(title_font()), legend(legend_font());
    const qreal title_height = picture.title.isEmpty() ? 6 : title.height() * 1.8;
    layout.title = QRectF(area.left() + 8, area.top(), area.width() - 16, title_height);
    qreal widest = 0;
    for (const LegendEntry& e : picture.legend) widest = std::max(widest, legend.horizontalAdvance(e.label));
    layout.column_width = swatch_width + swatch_gap + widest + column_gap;
    layout.row_height = legend.height() * 1.35;
    const qreal legend_width = area.width() - 24;
    layout.columns = std::max(1, static_cast<int>(legend_width / layout.column_width));
    const int entries = static_cast<int>(picture.legend.size());
    const int rows = (entries + layout.columns - 1) / layout.columns;
    const qreal legend_height = rows ? rows * layout.row_height + 12 : 0;
    layout.legend = QRectF(area.left() + 12, area.bottom() - legend_height, legend_width, legend_height);
    layout.chart = QRectF(area.left(), area.top() + title_height, area.width(),
                          std::max<qreal>(40, area.height() - title_height - legend_height));
    return layout;
}

void paint_legend(QPainter& painter, const PictureLayout& layout, const QList<LegendEntry>& legend) {
    painter.save();
    painter.setFont(legend_font());
    const QFontMetricsF metrics(legend_font());
    const ChartColours light = chart_colours(false);
    for (qsizetype i = 0; i < legend.size(); ++i) {
        const LegendEntry& e = legend[i];
        // Down the columns, as a list is read.
        const int rows = std::max(1, static_cast<int>(std::ceil(double(legend.size()) / layout.columns)));
        const int column = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
        const QPointF at(layout.legend.left() + column * layout.column_width,
                         layout.legend.top() + 6 + row * layout.row_height);
        const qreal middle = at.y() + layout.row_height / 2;
        if (e.mark) {
            paint_mark(painter, *e.mark, QPointF(at.x() + swatch_width / 2, middle), 11, light.neutral,
                       light.mark_border);
        } else {
            painter.setPen(e.pen);
            painter.drawLine(QPointF(at.x() + 1, middle), QPointF(at.x() + swatch_width - 1, middle));
        }
        painter.setPen(light.text);
        const QString label =
            metrics.elidedText(e.label, Qt::ElideRight, layout.column_width - swatch_width - swatch_gap);
        painter.drawText(
            QPointF(at.x() + swatch_width + swatch_gap, middle + metrics.ascent() / 2 - metrics.descent() / 2), label);
    }
    painter.restore();
}

}  // namespace

QString chart_title(const QString& file, const QString& track, const QString& session) {
    QStringList parts{file};
    if (!track.isEmpty()) parts << track;
    if (!session.isEmpty()) parts << session;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QList<LegendEntry> lap_chart_legend(const LapChartScene& scene) {
    QList<LegendEntry> legend;
    for (const CarLine& line : scene.shown().cars) legend << LegendEntry{line.label, car_pen(line), std::nullopt};
    for (const MarkKind kind : scene.kindsPresent())
        if (scene.content().kinds_shown[static_cast<int>(kind)]) legend << LegendEntry{mark_kind_name(kind), {}, kind};
    return legend;
}

ChartPicture lap_chart_picture(const QString& title, LapChartContent content, std::optional<ChartRanges> shown) {
    content.highlighted = -1;
    content.ringed.clear();
    auto scene = std::make_shared<LapChartScene>();
    ChartPicture picture;
    picture.title = title;
    picture.draw = [scene, content, shown](QChart& chart) {
        scene->build(chart, content, chart_colours(false));
        if (shown) {
            scene->lapAxis()->setRange(shown->x_min, shown->x_max);
            scene->valueAxis()->setRange(shown->y_min, shown->y_max);
            scene->relabel();
        }
    };
    // The legend needs the lines the chart will draw.
    QChart probe;
    picture.draw(probe);
    picture.legend = lap_chart_legend(*scene);
    return picture;
}

QSize picture_size(const ChartPicture& picture, int width) {
    const int chart_height = std::max(360, width * 9 / 16);
    const PictureLayout layout = lay_out(picture, QRectF(0, 0, width, 100000));
    return QSize(width, static_cast<int>(std::ceil(layout.title.height() + chart_height + layout.legend.height())));
}

void paint_chart_picture(QPainter& painter, const QRectF& area, const ChartPicture& picture) {
    const PictureLayout layout = lay_out(picture, area);
    const ChartColours light = chart_colours(false);
    painter.save();
    painter.fillRect(area, light.background);
    if (!picture.title.isEmpty()) {
        painter.setFont(title_font());
        painter.setPen(light.text);
        const QFontMetricsF metrics(title_font());
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(picture.title, Qt::ElideMiddle, layout.title.width()));
    }

    QGraphicsScene scene;
    auto* chart = new QChart;
    scene.addItem(chart);
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 14, 2));
    if (picture.draw) picture.draw(*chart);
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsFont(pixel_font(12));
        axis->setTitleFont(pixel_font(13));
    }
    chart->resize(layout.chart.size());
    scene.setSceneRect(QRectF(QPointF(0, 0), layout.chart.size()));
    scene.render(&painter, layout.chart, QRectF(QPointF(0, 0), layout.chart.size()));
    paint_legend(painter, layout, picture.legend);
    painter.restore();
}

QString write_chart_picture(const ChartPicture& picture, const QString& path, const QSize& size) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QStringLiteral("svg") && suffix != QStringLiteral("png"))
        return QStringLiteral("Charts are saved as .png or .svg files.");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    const QRectF area(QPointF(0, 0), size);
    if (suffix == QStringLiteral("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(area);
        svg.setResolution(96);
        svg.setTitle(picture.title);
        svg.setDescription(QStringLiteral("Lap chart"));
        QPainter painter;
        if (!painter.begin(&svg)) return QStringLiteral("Cannot write %1.").arg(path);
        paint_chart_picture(painter, area, picture);
        painter.end();
    } else {
        // Twice the pixels: sharp when printed or zoomed.
        QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter painter(&image);
        paint_chart_picture(painter, area, picture);
        painter.end();
        if (!image.save(&file, "PNG")) return QStringLiteral("Cannot write %1.").arg(path);
    }
    if (!file.commit()) return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

}  // namespace quelbixw
