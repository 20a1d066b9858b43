/*
 * Text forms shared by the results writers: a rank value as a lap time, a number without needless
 * decimals, and a comma-joined list of file names.
 */
#include "round/results_text.h"

#include <cmath>
#include <cstdio>

#include "state/time_text.h"
#include "values/value.h"

namespace quelbix {

std::string laptime_text(double ms) {
    // Negative values become 0 and values past last_time_ms become NO_TIME before rounding to
    // whole milliseconds.
    const double clamped = ms < 0 ? 0 : ms > last_time_ms ? double(NO_TIME) : ms;
    return lap_time_text(static_cast<uint32_t>(std::llround(clamped))).c_str();
}

std::string number_text(double value) {
    char text[64];
    if (is_whole_number(value))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string file_list(const std::vector<const RoundEntry*>& entries) {
    std::string text;
    for (const RoundEntry* e : entries) text += (text.empty() ? "" : ", ") + e->file;
    return text;
}

}  // namespace quelbix
