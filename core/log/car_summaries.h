// The per-car summaries of the log: every lap record of the stream is folded
// into its car's totals, and the cars are then taken in classification order
// (most laps first; on the same lap, the car whose latest lap ended
// earliest). Private to the log.
#pragma once

#include <array>
#include <cstdint>

#include "log/log_records.h"
#include "values/value.h"

namespace quelbix {

constexpr int max_stored_pit_stops = 100;
constexpr int summary_count = 64;  // one per car id - 1; ids 1 to 63

// A car's totals over the laps of the stream. `lap` holds the latest lap's
// position, weight, fuel and time, the fastest lap's splits and time, and
// the collected flags, counters, tyre wear, percentages and speeds.
struct CarSummary {
    LapRecord lap;
    uint32_t counted_laps = 0;                                  // laps other than a race's opening lap
    uint32_t sampled_laps = 0;                                  // counted laps with an AvPO
    uint8_t pit_stop_count = 0;                                 // saturates at 255
    std::array<uint8_t, max_stored_pit_stops> pit_stop_laps{};  // lap byte - 1, first 100 stops
    uint8_t fastest_lap = 0;                                    // lap byte - 1
    bool written = false;

    bool used() const { return lap.car_byte != 0xFF; }
};

using CarSummaries = std::array<CarSummary, summary_count>;

void reset_car_summaries(CarSummaries& summaries);
// Adds the eight 4-bit counters of `addend` to `counters`, each saturating
// at 15 (all at once when `counters` is all ones); 1 when one saturated.
int add_counters(uint32_t addend, uint32_t* counters);
// Folds a lap into its car's summary; a lap of car id 0 changes nothing.
void accumulate_lap(CarSummaries& summaries, const LapRecord& lap, bool is_race);
// Index of the entry the next summary row is for, or -1.
int next_summary_entry(const CarSummaries& summaries);
// Marks the entry written and turns its AvPO and SDur sums into averages.
void finish_summary_entry(CarSummary& summary);

// The keyed statistics of a marked car's finished summary, in the keyed
// form's order: emit(key, value) for each.
template <typename Emit>
void car_statistics(const CarSummary& summary, const LogVersions& versions, bool is_race, Emit&& emit) {
    namespace L = log_layout;
    const LapRecord& lap = summary.lap;
    const RowValues r = row_values(lap, versions, is_race);
    emit("vornak_stat_avgpo", Value(r.avg_percent));
    emit("vornak_stat_maxpo", Value(r.max_percent));
    emit("vornak_stat_avgslomodur", Value(r.slowmo_duration * 0.01));
    emit("vornak_stat_f1", Value(lap_counter(lap.counters, 0)));
    emit("vornak_stat_f4", Value(lap_counter(lap.counters, 3)));
    emit("vornak_stat_f7", Value(lap_counter(lap.counters, 4)));
    emit("vornak_stat_offtrack", Value((lap.flags & L::lap_flag_off_all) != 0));
    emit("vornak_stat_offtrack_wheels", Value(r.wheels));
    emit("vornak_stat_offtrack_nokerbs", Value((lap.flags & L::lap_flag_no_kerbs) != 0));
    emit("vornak_stat_weight", Value(lap.weight * kg_per_raw_weight));
    emit("vornak_stat_fast_laptime", Value(lap.lap_time));
    emit("vornak_stat_fast_laptime_s1", Value(lap.split1));
    emit("vornak_stat_fast_laptime_s2", Value(lap.split2));
    emit("vornak_stat_fast_lap", Value(summary.fastest_lap));
    emit("vornak_stat_numpitstops", Value(summary.pit_stop_count));
    std::array<double, max_stored_pit_stops> laps{};
    const int stored = summary.pit_stop_count < max_stored_pit_stops ? summary.pit_stop_count : max_stored_pit_stops;
    for (int i = 0; i < stored; ++i) laps[i] = summary.pit_stop_laps[i];
    emit("vornak_stat_pitstop_laps", Value(std::span<const double>(laps.data(), stored)));
    emit("vornak_stat_minspeed", Value(r.min_speed));
    emit("vornak_stat_maxspeed", Value(r.max_speed));
    static constexpr const char* tyre_keys[4] = {"vornak_stat_tyrewear_lr", "vornak_stat_tyrewear_rr",
                                                 "vornak_stat_tyrewear_lf", "vornak_stat_tyrewear_rf"};
    for (int i = 0; i < 4; ++i) emit(tyre_keys[i], Value(versions.has_tyre_wear() ? tyre_wear(lap.tyre_wear[i]) : 0.0));
}

}  // namespace quelbix
