// The games' millisecond counts: which are absent, and their text forms.
#pragma once

#include <cstdint>

namespace quelbix {

// Lap, split and race times above this are absent.
constexpr uint32_t last_time_ms = 0x0FFFFFFF;
// The absent values the game writes and the report substitutes.
constexpr uint32_t NO_TIME = 0x10000000;
constexpr uint32_t NO_RACE_TIME = 0xC0000000;
constexpr bool is_time(uint32_t ms) { return ms <= last_time_ms; }

constexpr int time_text_size = 24;

// A time's text, held by value.
struct TimeText {
    char text[time_text_size] = {};
    const char* c_str() const { return text; }
};

// Splits `ms` into the units asked for (each output optional); a unit not
// asked for leaves its share to the next. Returns false, writing nothing,
// for an absent time.
bool split_time(unsigned* hours, unsigned* minutes, unsigned* seconds, unsigned* milliseconds, uint32_t ms);

// "m:ss.mmm" (minutes may exceed 59), or "-:--.---".
TimeText lap_time_text(uint32_t ms);
// Hours, minutes, seconds and milliseconds as "1h23m45.123s", or twelve dashes.
TimeText race_time_text(uint32_t ms);

}  // namespace quelbix
