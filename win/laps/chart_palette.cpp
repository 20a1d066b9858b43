#include "laps/chart_palette.h"

#include <algorithm>
#include <cmath>

namespace quelbixw {
namespace {

// Picked by a farthest-point search over the sRGB colours whose contrast
// against both chart backgrounds is at least 2.5, the most distinct first:
// no two are closer than 0.13 in OKLab.
// clang-format off
constexpr unsigned car_rgb[palette_size] = {
    0x1C80CC, 0xFC0C00, 0x00BC00, 0xFC60FC, 0x7C6410, 0x7C30FC, 0xDC00AC, 0xFC8000, 0xCC90C8, 0x8C4CA4, 0xACA000,
    0x907CFC, 0x28A074, 0x3CB0D4, 0x0C7474, 0xC02858, 0xC400FC, 0x888494, 0x007C00, 0xFC5894, 0xC06840, 0x0054FC};
// clang-format on

int wrapped(int index) { return ((index % palette_size) + palette_size) % palette_size; }

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

QColor car_colour(int index) { return QColor::fromRgb(car_rgb[wrapped(index)]); }

Qt::PenStyle car_dash(int index) { return wrapped(index) < 11 ? Qt::SolidLine : Qt::DashLine; }

std::array<double, 3> oklab(const QColor& colour) {
    const double r = linear(colour.redF()), g = linear(colour.greenF()), b = linear(colour.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double oklab_distance(const QColor& a, const QColor& b) {
    const auto p = oklab(a), q = oklab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ChartColours chart_colours(bool dark) {
    if (dark)
        return {true,
                QColor(0x2A, 0x2A, 0x2E),
                QColor(0xE8, 0xE8, 0xE8),
                QColor(0x48, 0x48, 0x4E),
                QColor(0xF0, 0xF0, 0xF0),
                QColor(0xB0, 0xB0, 0xB0)};
    return {false, Qt::white, QColor(0x20, 0x20, 0x20), QColor(0xDD, 0xDD, 0xDD), Qt::black, QColor(0x90, 0x90, 0x90)};
}

bool is_dark_palette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

}  // namespace quelbixw
