#include "state/time_text.h"

#include <cstdio>

namespace quelbix {

bool split_time(unsigned* hours, unsigned* minutes, unsigned* seconds, unsigned* milliseconds, uint32_t ms) {
    if (ms > 0x0FFFFFFF) return false;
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

const char* lap_time_text(char* buffer, uint32_t ms) {
    thread_local char own[time_text_size];
    char* out = buffer ? buffer : own;
    unsigned m, s, t;
    if (split_time(nullptr, &m, &s, &t, ms))
        std::snprintf(out, time_text_size, "%u:%02u.%03u", m, s, t);
    else
        std::snprintf(out, time_text_size, "-:--.---");
    return out;
}

const char* race_time_text(char* buffer, uint32_t ms) {
    thread_local char own[time_text_size];
    char* out = buffer ? buffer : own;
    unsigned h, m, s, t;
    if (split_time(&h, &m, &s, &t, ms))
        std::snprintf(out, time_text_size, "%uh%02um%02u.%03us", h, m, s, t);
    else
        std::snprintf(out, time_text_size, "------------");
    return out;
}

}  // namespace quelbix
