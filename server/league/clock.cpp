/*
 * Formats and checks the league's UTC times as "YYYY-MM-DDTHH:MM:SSZ" text. utc_in adds the offset
 * to the current epoch time and formats it with gmtime_r and strftime. is_utc_time checks the
 * shape character by character before it reads any two-digit field.
 */
#include "league/clock.h"

#include <ctime>

namespace quelbix::server {
namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count) {
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Reads two ASCII digits as a number, so "09" gives 9. Callers check them with digits() first.
int number(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

}  // namespace

std::string utc_in(long long seconds) {
    const std::time_t at = std::time(nullptr) + static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string utc_now() { return utc_in(0); }

int64_t epoch_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

bool is_utc_time(std::string_view t) {
    // The 20-character shape is tested first, so number() below never reads past the end or a
    // non-digit.
    if (!(t.size() == 20 && digits(t, 0, 4) && t[4] == '-' && digits(t, 5, 2) && t[7] == '-' && digits(t, 8, 2) &&
          t[10] == 'T' && digits(t, 11, 2) && t[13] == ':' && digits(t, 14, 2) && t[16] == ':' && digits(t, 17, 2) &&
          t[19] == 'Z'))
        return false;
    const int month = number(t, 5), day = number(t, 8);
    // A second of 60 admits a leap second. The day is checked only against 1–31, not against the
    // month.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number(t, 11) < 24 && number(t, 14) < 60 &&
           number(t, 17) <= 60;
}

}  // namespace quelbix::server
