/*
 * Formats results values: lap times through lap_time_text, other numbers plainly.
 */
#include "league/results_text.h"

#include <cmath>
#include <cstdio>

#include "state/time_text.h"

namespace quelbix {

std::string laptime_text(double ms) {
    char text[time_text_size];
    // Negatives become 0, and anything above 0x0FFFFFFF ms becomes 0x10000000, so the rounded
    // value fits uint32_t.
    const double clamped = ms < 0 ? 0 : ms > 0x0FFFFFFF ? double(0x10000000) : ms;
    return lap_time_text(text, static_cast<uint32_t>(std::llround(clamped)));
}

std::string number_text(double value) {
    char text[64];
    // Whole values under 9e15 print without decimals: 1234.0 gives "1234", 1234.5 gives
    // "1234.500".
    if (value == std::trunc(value) && std::fabs(value) < 9e15)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace quelbix
