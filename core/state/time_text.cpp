/*
 * Splits millisecond counts into units and formats them as lap or race time text, writing a
 * placeholder of dashes and separators for absent times.
 */
#include "state/time_text.h"

#include <cstdio>

namespace quelbix {

// Each requested unit takes its share and the remainder passes on. With hours not requested,
// 3723456 ms gives 62 minutes, 3 seconds and 456 ms.
bool split_time(unsigned* hours, unsigned* minutes, unsigned* seconds, unsigned* milliseconds, uint32_t ms) {
    if (!is_time(ms)) return false;
    if (hours) {
        *hours = ms / 3600000;
        ms %= 3600000;
    }
    if (minutes) {
        *minutes = ms / 60000;
        ms %= 60000;
    }
    if (seconds) {
        *seconds = ms / 1000;
        ms %= 1000;
    }
    if (milliseconds) *milliseconds = ms;
    return true;
}

TimeText lap_time_text(uint32_t ms) {
    TimeText out;
    unsigned m, s, t;
    // Hours are not requested, so minutes absorb them: 3723456 ms prints as "62:03.456".
    if (split_time(nullptr, &m, &s, &t, ms))
        std::snprintf(out.text, sizeof out.text, "%u:%02u.%03u", m, s, t);
    else
        std::snprintf(out.text, sizeof out.text, "-:--.---");
    return out;
}

TimeText race_time_text(uint32_t ms) {
    TimeText out;
    unsigned h, m, s, t;
    if (split_time(&h, &m, &s, &t, ms))
        std::snprintf(out.text, sizeof out.text, "%uh%02um%02u.%03us", h, m, s, t);
    else
        std::snprintf(out.text, sizeof out.text, "------------");
    return out;
}

}  // namespace quelbix
