// The league's one clock and its one form of time: UTC in ISO 8601 to the
// second ("2026-12-13T18:00:00Z"), which sorts as text in time order. The
// database keeps every time in this form, the pages show it, and windows and
// expiries compare it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelbix::server {

// The current time.
std::string utc_now();
// The time `seconds` from now (before it when negative).
std::string utc_in(long long seconds);
// Seconds since the epoch.
int64_t epoch_seconds();

// Whether `text` is such a time: "YYYY-MM-DDTHH:MM:SSZ", month 1–12, day
// 1–31, hour 0–23, minute 0–59, second 0–60.
bool is_utc_time(std::string_view text);

}  // namespace quelbix::server
