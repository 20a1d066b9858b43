/*
 * Folds each lap record into a per-car summary, then hands the cars out in classification order.
 * reset_car_summaries must run first, marking every entry unused (car byte 0xFF) with no times.
 * accumulate_lap follows once per lap record. Then next_summary_entry and finish_summary_entry
 * alternate: the second marks the picked entry written, so the next pick moves on, and turns its
 * sums into averages.
 */
#include "log/car_summaries.h"

#include "state/time_text.h"

namespace quelbix {
namespace {

namespace L = log_layout;

// The 0xFF that CarSummary::used() tests to tell an untouched entry.
constexpr uint8_t unused_car = 0xFF;

CarSummary fresh_summary() {
    CarSummary c;
    c.lap.car_byte = unused_car;
    c.lap.split1 = NO_TIME;
    c.lap.split2 = NO_TIME;
    c.lap.lap_time = NO_TIME;
    return c;
}

}  // namespace

void reset_car_summaries(CarSummaries& summaries) { summaries.fill(fresh_summary()); }

// Nibbles are added separately and clamped, so nothing carries into the next counter: 0x0E plus
// 0x13 gives 14+3 clamped to 15 in nibble 0 and 0+1 in nibble 1, so 0x1F, returning 1.
int add_counters(uint32_t addend, uint32_t* counters) {
    if (addend == 0 || !counters) return 0;
    if (*counters == 0xFFFFFFFF) return 1;
    int saturated = 0;
    uint32_t result = *counters;
    for (int n = 0; n < 8; ++n) {
        const int shift = 4 * n;
        const uint32_t add = (addend >> shift) & 0xF;
        if (add == 0) continue;
        uint32_t sum = ((result >> shift) & 0xF) + add;
        if (sum > 15) {
            sum = 15;
            saturated = 1;
        }
        result = (result & ~(0xFu << shift)) | (sum << shift);
    }
    *counters = result;
    return saturated;
}

void accumulate_lap(CarSummaries& summaries, const LapRecord& lap, bool is_race) {
    // Car ids 1 to 63 map to indexes 0 to 62; id 0 wraps through uint8_t to 255 and is rejected
    // below.
    const unsigned index = static_cast<uint8_t>((lap.car_byte & 0x3F) - 1);
    if (index >= summary_count) return;
    CarSummary& c = summaries[index];
    LapRecord& e = c.lap;
    const uint8_t lap_minus_one = static_cast<uint8_t>(lap.lap_byte - 1);

    e.lap_byte = lap.lap_byte;
    e.car_byte = lap.car_byte;
    e.byte3 = lap.byte3;
    e.byte4 = lap.byte4;
    e.session_time = lap.session_time;
    e.weight = lap.weight;
    e.fuel = lap.fuel;
    // Only the collected off-track bits are OR-ed in, so each stays set once any lap had it.
    e.flags |= lap.flags & L::lap_flags_collected;

    // A lap ending in the pits never competes for fastest lap.
    if (lap.flags & L::lap_flag_pit_in) {
        // The list keeps the first 100 stops; later ones are only counted.
        if (c.pit_stop_count < max_stored_pit_stops) c.pit_stop_laps[c.pit_stop_count] = lap_minus_one;
        if (c.pit_stop_count < 255) ++c.pit_stop_count;
    } else if (lap.lap_time < e.lap_time) {
        e.split1 = lap.split1;
        e.split2 = lap.split2;
        e.lap_time = lap.lap_time;
        c.fastest_lap = lap_minus_one;
    }
    add_counters(lap.counters, &e.counters);
    for (int i = 0; i < 4; ++i)
        if (lap.tyre_wear[i] > e.tyre_wear[i]) e.tyre_wear[i] = lap.tyre_wear[i];

    // A race's opening lap starts from the grid: it is not counted.
    if (lap.lap_number() >= 2 || !is_race) {
        ++c.counted_laps;
        if (lap.avg_percent != 0) {
            ++c.sampled_laps;
            e.avg_percent = static_cast<uint16_t>(e.avg_percent + lap.avg_percent);
            e.slowmo_duration = static_cast<uint16_t>(e.slowmo_duration + lap.slowmo_duration);
        }
        if (lap.max_percent > e.max_percent) e.max_percent = lap.max_percent;
    }
    if (lap.max_speed > e.max_speed) e.max_speed = lap.max_speed;
}

int next_summary_entry(const CarSummaries& summaries) {
    int best = -1;
    for (int i = 0; i < summary_count; ++i) {
        const CarSummary& c = summaries[i];
        if (!c.used() || c.written) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const LapRecord& b = summaries[best].lap;
        // Most laps first, then earliest session time; exact ties keep the lower index because the
        // test is strict.
        if (c.lap.lap_byte > b.lap_byte || (c.lap.lap_byte == b.lap_byte && c.lap.session_time < b.session_time))
            best = i;
    }
    return best;
}

void finish_summary_entry(CarSummary& c) {
    c.written = true;
    // For example, AvPO sums of 270 over 3 sampled laps become 90; with no sampled lap both fields
    // become 0 instead of dividing by zero.
    if (c.sampled_laps != 0 && c.counted_laps > 0) {
        c.lap.avg_percent = static_cast<uint16_t>(c.lap.avg_percent / c.sampled_laps);
        c.lap.slowmo_duration = static_cast<uint16_t>(c.lap.slowmo_duration / c.sampled_laps);
    } else {
        c.lap.avg_percent = 0;
        c.lap.slowmo_duration = 0;
    }
}

}  // namespace quelbix
