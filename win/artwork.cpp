/*
 * Draws every icon in code rather than loading images. Each paint function draws in grid units, 16
 * for toolbar buttons and 32 for the application and document icons, and render scales it to five
 * pixel sizes collected in one QIcon, so each size is drawn sharp rather than scaled from another.
 * The helpers page, text_lines, checkers and glyph are the shapes several icons share.
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace quelbixw {
namespace {

using Painter = std::function<void(QPainter&)>;

// Renders `paint`, drawn on a grid of `grid` units, at several pixel sizes.
QIcon render(int grid, const Painter& paint) {
    // The scale maps the grid onto the pixmap: a 24-pixel icon on grid 16 scales by 1.5, so a
    // 0.8-unit pen draws 1.2 pixels wide.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // Transparent, so whatever a picture leaves undrawn shows the background.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(double(size) / grid, double(size) / grid);
        paint(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor outline(40, 40, 48);

// A page outline whose top right corner is cut by fold units, with the crease drawn as two lines;
// fold 0 gives a plain rectangle, as the printer's sheets use.
void page(QPainter& p, const QRectF& r, double fold) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(outline, 0.8));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// count horizontal strokes, step apart from top: paint_copy's first page gets lines at 5, 7 and 9.
void text_lines(QPainter& p, double left, double right, double top, int count, double step) {
    p.setPen(QPen(QColor(120, 130, 150), 0.7));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

void checkers(QPainter& p, const QRectF& r, int columns, int rows) {
    const double w = r.width() / columns, h = r.height() / rows;
    p.setPen(Qt::NoPen);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // The top left cell, x + y = 0, is dark, and cells alternate from there.
            p.setBrush((x + y) % 2 ? Qt::white : QColor(20, 20, 20));
            p.drawRect(QRectF(r.left() + x * w, r.top() + y * h, w, h));
        }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(outline, 0.6));
    p.drawRect(r);
}

void glyph(QPainter& p, const QRectF& r, const QString& text, const QColor& color, int pixel_size, bool serif) {
    // Generic family names with a style hint let font matching fall back to any serif or sans font
    // installed.
    QFont font(serif ? QStringLiteral("Serif") : QStringLiteral("Sans"));
    font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    font.setBold(true);
    // The pixel size is in grid units, since the painter is already scaled.
    font.setPixelSize(pixel_size);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

void paint_open(QPainter& p) {
    p.setPen(QPen(QColor(130, 90, 10), 0.8));
    p.setBrush(QColor(222, 170, 50));
    // The back of the folder with its tab, then a lighter front flap over it.
    p.drawPolygon(QPolygonF({{1.5, 3}, {6, 3}, {7.5, 4.5}, {13, 4.5}, {13, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(250, 210, 90));
    p.drawPolygon(QPolygonF({{1.5, 13.5}, {4, 7}, {15.2, 7}, {13, 13.5}}));
}

void paint_save(QPainter& p) {
    p.setPen(QPen(QColor(20, 40, 90), 0.8));
    p.setBrush(QColor(50, 90, 170));
    // A body with one cut corner, then a white label, a grey lower panel with a blue slot, and a
    // red line on the label.
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {13, 1.5}, {14.5, 3}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 5.5));
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 90, 170));
    p.drawRect(QRectF(9, 10.5, 1.6, 3));
    p.setPen(QPen(QColor(200, 40, 40), 0.9));
    p.drawLine(QPointF(5, 4.2), QPointF(11, 4.2));
}

void paint_print(QPainter& p) {
    // Paper above, the printer's body and slot, paper coming out below, and a green light.
    page(p, QRectF(4, 1.5, 8, 6), 0);
    p.setPen(QPen(outline, 0.8));
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(QColor(90, 95, 105));
    p.drawRect(QRectF(3.5, 10, 9, 1.2));
    page(p, QRectF(4, 11, 8, 3.8), 0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 80));
    p.drawEllipse(QPointF(12.5, 8.3), 0.8, 0.8);
}

void paint_cut(QPainter& p) {
    // Two crossed blades, then two open rings below them.
    p.setPen(QPen(QColor(110, 115, 125), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 10), QPointF(10.5, 1.5));
    p.drawLine(QPointF(10.5, 10), QPointF(5.5, 1.5));
    p.setPen(QPen(QColor(30, 30, 120), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12), 2.2, 2.2);
    p.drawEllipse(QPointF(11.5, 12), 2.2, 2.2);
}

void paint_copy(QPainter& p) {
    page(p, QRectF(1.5, 1.5, 8, 10), 2.5);
    text_lines(p, 3, 7, 5, 3, 2);
    page(p, QRectF(6.5, 4.5, 8, 10), 2.5);
    text_lines(p, 8, 12.5, 8, 3, 2);
}

void paint_paste(QPainter& p) {
    p.setPen(QPen(QColor(90, 60, 20), 0.8));
    p.setBrush(QColor(180, 130, 60));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
    p.setBrush(QColor(200, 205, 215));
    p.drawRoundedRect(QRectF(4, 1, 5, 3), 0.8, 0.8);
    page(p, QRectF(6.5, 6, 8, 9), 2.5);
    text_lines(p, 8, 12.5, 9.5, 3, 1.8);
}

void paint_font(QPainter& p) {
    // A large A with a smaller, overlapping a at its lower right.
    glyph(p, QRectF(0, 0, 11, 16), QStringLiteral("A"), QColor(30, 50, 140), 15, true);
    glyph(p, QRectF(8, 5, 8, 11), QStringLiteral("a"), QColor(190, 30, 30), 10, true);
}

void paint_about(QPainter& p) {
    // The gradient's centre sits up and left of the circle's centre, lighting it from that side.
    QRadialGradient g(QPointF(6.5, 5.5), 8);
    g.setColorAt(0, QColor(110, 160, 240));
    g.setColorAt(1, QColor(30, 70, 170));
    p.setPen(QPen(QColor(20, 40, 110), 0.8));
    p.setBrush(g);
    p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
    glyph(p, QRectF(1, 1, 14, 14), QStringLiteral("?"), Qt::white, 11, false);
}

void paint_application(QPainter& p) {
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(205, 40, 40));
    g.setColorAt(1, QColor(120, 10, 10));
    p.setPen(QPen(QColor(80, 0, 0), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    // Finish flag on its pole.
    p.setPen(QPen(QColor(230, 230, 230), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 5), QPointF(7, 27));
    checkers(p, QRectF(7.8, 5.5, 18, 12), 6, 4);
    // Lap time trace beneath it.
    p.setPen(QPen(QColor(255, 215, 60), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{10, 26}, {14, 21}, {18, 24}, {22, 20}, {26, 22}}));
}

void paint_document(QPainter& p) {
    // A folded page with a small checkered band and six text lines.
    page(p, QRectF(5, 2, 22, 28), 6);
    checkers(p, QRectF(8, 6, 12, 4), 6, 2);
    text_lines(p, 8, 24, 14, 6, 2.6);
}

}  // namespace

// All toolbar images use the 16-unit grid; a value outside the cases gets an empty icon.
QIcon toolbar_icon(ToolbarImage image) {
    switch (image) {
        case ToolbarImage::open: return render(16, paint_open);
        case ToolbarImage::save_car_setup: return render(16, paint_save);
        case ToolbarImage::print: return render(16, paint_print);
        case ToolbarImage::cut: return render(16, paint_cut);
        case ToolbarImage::copy: return render(16, paint_copy);
        case ToolbarImage::paste: return render(16, paint_paste);
        case ToolbarImage::set_font: return render(16, paint_font);
        case ToolbarImage::about: return render(16, paint_about);
    }
    return {};
}

QIcon application_icon() { return render(32, paint_application); }

QIcon document_icon() { return render(32, paint_document); }

}  // namespace quelbixw
