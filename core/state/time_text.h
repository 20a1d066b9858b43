// Text forms of the games' millisecond counts. Values above 0x0FFFFFFF are
// absent times and get their form's no-time text.
#pragma once

#include <cstdint>

namespace quelbix {

constexpr int time_text_size = 24;

// Splits `ms` into the units asked for (each output optional); a unit not
// asked for leaves its share to the next. Returns false, writing nothing,
// for an absent time.
bool split_time(unsigned* hours, unsigned* minutes, unsigned* seconds, unsigned* milliseconds, uint32_t ms);

// "m:ss.mmm" (minutes may exceed 59), or "-:--.---". Without a buffer the
// text lives in this form's own buffer until its next call.
const char* lap_time_text(char* buffer, uint32_t ms);
// Hours, minutes, seconds and milliseconds as "1h23m45.123s", or twelve dashes.
const char* race_time_text(char* buffer, uint32_t ms);

}  // namespace quelbix
