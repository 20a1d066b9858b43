// Shared state and records of the extended lap log's report: the fixed
// records' writers, the lap table and the per-car summaries work from one
// module-level state that each report of a file with a log sets up afresh.
// Private to the log's report files.
#pragma once

#include <array>
#include <cstdint>

#include "container/byte_view.h"
#include "container/game_file.h"
#include "log/extended_log_layout.h"
#include "output/value.h"
#include "state/game_state.h"

namespace quelbix {

// The fields every stream record begins with, behind its type byte.
struct RecordHead {
    uint8_t lap_byte = 0;  // bits 0-6 the lap number
    uint8_t car_byte = 0;  // bits 0-5 car id, 0xC0 player flags
    uint8_t byte3 = 0;     // RP
    uint8_t byte4 = 0;     // FP
    uint32_t session_time = 0;

    int lap_number() const { return lap_byte & 0x7F; }
};

// One lap of one car as the stream records it; a car's summary keeps its
// totals in the same form so that one row writer serves both.
struct LapRecord : RecordHead {
    uint8_t type = log_layout::type_lap;
    uint16_t weight = 0;
    uint16_t fuel = 0;
    uint32_t split1 = 0;
    uint32_t split2 = 0;
    uint32_t lap_time = 0;
    uint32_t flags = 0;
    uint32_t counters = 0;
    std::array<uint32_t, 4> tyre_wear{};  // lr, rr, lf, rf
    uint16_t avg_percent = 0;             // AvPO
    uint16_t max_percent = 0;             // MxPO
    uint16_t slowmo_duration = 0;         // SDur, hundredths
    uint16_t max_speed = 0;
    uint16_t min_speed = 0;
};

struct PitOutRecord : RecordHead {
    uint16_t weight = 0;
    uint16_t fuel = 0;
    uint8_t tyre_set = 0;  // 0-based
};

struct CrashRecord : RecordHead {
    uint16_t segment = 0;
};

LapRecord read_lap_record(const ByteView& block, int64_t pos);
PitOutRecord read_pit_out_record(const ByteView& block, int64_t pos);
CrashRecord read_crash_record(const ByteView& block, int64_t pos);

constexpr int max_stored_pit_stops = 100;
constexpr int summary_count = 64;  // one per car id - 1; ids 1 to 63

// A car's totals over the laps of the stream. `lap` holds the latest lap's
// position, weight, fuel and time, the fastest lap's splits and time, and
// the collected flags, counters, tyre wear, percentages and speeds.
struct CarSummary {
    LapRecord lap;
    uint32_t counted_laps = 0;   // laps other than a race's opening lap
    uint32_t sampled_laps = 0;   // counted laps with an AvPO
    uint8_t pit_stop_count = 0;  // saturates at 255
    std::array<uint8_t, max_stored_pit_stops> pit_stop_laps{};  // lap byte - 1, first 100 stops
    uint8_t fastest_lap = 0;     // lap byte - 1
    bool written = false;

    bool used() const { return lap.car_byte != 0xFF; }
};

// The log's and the add-on's versions from the header record.
struct LogVersions {
    uint8_t log_major = 0, log_minor = 0;
    uint8_t addon_major = 0, addon_minor = 0;

    bool log_at_least(int major, int minor) const {
        return log_major > major || (log_major == major && log_minor >= minor);
    }
    bool log_is(int major, int minor) const { return log_major == major && log_minor == minor; }
    bool addon_at_least(int major, int minor) const {
        return addon_major > major || (addon_major == major && addon_minor >= minor);
    }
    bool addon_is(int major, int minor) const { return addon_major == major && addon_minor == minor; }

    // Columns that only later versions record.
    bool has_tyre_wear() const { return addon_at_least(3, 31); }
    bool has_speeds() const { return log_at_least(1, 15); }
    bool has_no_kerbs() const { return addon_at_least(4, 30); }
};

using CarSummaries = std::array<CarSummary, summary_count>;

struct LogReportState {
    int log_keyed = 0;           // 0 text, 1 keyed values, else silent
    uint8_t log_verbosity = 0;
    uint8_t log_session_code = 0;  // bit 7 set only for the race
    LogVersions versions;
    ByteView block;              // the whole expanded data block
    uint8_t current_type = 0;
    uint8_t previous_type = 0;
    bool summary_mode = false;
    uint8_t summary_car = 0;

    bool is_race() const { return (log_session_code & 0x80) != 0; }
    bool text() const { return log_keyed == 0; }
    bool keyed() const { return log_keyed == 1; }
};

// The report of one file at a time on each thread.
extern thread_local LogReportState log_state;
extern thread_local CarSummaries car_summaries;

LogVersions read_log_versions(const ByteView& block, int64_t header_pos);

// Position of `p` (a pointer into the file's data) in the whole block.
inline int64_t block_pos(const GameFile& file, const uint8_t* p) { return p - file.data; }

// Size of a record of `type`, 0 for an unknown type.
int record_size(unsigned type);

// How a walk over the record stream ended; anything but `complete` is
// damage the report names.
struct StreamEnd {
    enum Kind : uint8_t { complete, invalid_type, unknown_type, incorrect_size };
    Kind kind = complete;
    int type = 0;            // the unknown type
    int32_t processed = 0;   // bytes walked
    int32_t length = 0;      // bytes in the stream
};

// Walks the stream of `length` bytes from `start` in `block`, calling
// visit(type, position) for each record that lies inside the block, in
// order. A record that reaches into the trailer is still visited; one that
// would run past the end of the data is not, and ends the walk as
// incorrect_size.
template <typename Visit>
StreamEnd walk_log_stream(const ByteView& block, int64_t start, int32_t length, Visit&& visit) {
    StreamEnd end;
    end.length = length;
    int64_t cursor = start;
    while (end.processed < length) {
        const int type = block.u8(cursor);
        if (type == 0) {
            end.kind = StreamEnd::invalid_type;
            return end;
        }
        const int32_t size = record_size(static_cast<unsigned>(type));
        if (size == 0) {
            end.kind = StreamEnd::unknown_type;
            end.type = type;
            return end;
        }
        if (block.contains(cursor, size)) visit(static_cast<uint8_t>(type), cursor);
        cursor += size;
        end.processed += size;
        if (end.processed > length) {
            end.kind = StreamEnd::incorrect_size;
            return end;
        }
    }
    return end;
}

// The report's line for a damaged stream ("*** ...\n"); empty when complete.
struct StreamEndText {
    char text[96] = {};
};
StreamEndText stream_end_text(const StreamEnd& end);

// Fixed records.
struct StartTime {
    std::array<double, 6> fields{};  // years since 1900, month, day, hour, minute, second
    Value value() const { return Value(std::span<const double>(fields)); }
};
StartTime read_start_time(const ByteView& block, int64_t header_pos);
// "%2d-%02d-%04d %2d:%02d:%02d" of the header's start time; the text lives
// in this thread's buffer until the next call.
const char* format_start_time(const ByteView& block, int64_t pos);
int pit_lane_speed_limit(uint32_t raw);
void report_log_header(const GameFile& file, int64_t pos);
void report_log_track(const GameFile& file, int64_t pos);
void report_log_session(const GameFile& file, int64_t pos);

// Unit conversions of the lap table.
constexpr double kg_per_raw_weight = 0.45359;
constexpr double kmh_per_raw_speed = 0.036;
constexpr double laps_per_raw_fuel = 1.0 / 64;

inline bool is_marked(uint8_t car_byte) { return (car_byte & 0xC0) != 0; }
inline int lap_counter(uint32_t counters, int n) { return (counters >> (4 * n)) & 0xF; }
double tyre_wear(uint32_t count);
int off_track_wheels(uint32_t flags);

// What a row shows of a lap record (or of a summary in its form).
struct RowValues {
    double max_speed = 0, min_speed = 0;
    int avg_percent = 0, max_percent = 0, slowmo_duration = 0;
    int wheels = 0;
};
RowValues row_values(const LapRecord& lap, const LogVersions& versions, bool is_race);

// The driver column's text: the name cut to 23 characters, then, when still
// 18 or longer, only what follows its first blank, cut to 18.
FieldText driver_column(FieldText name);
void write_driver(const GameFile& file, uint8_t car_byte, int lap_number, bool lap_row);
void report_lap(const GameFile& file, const LapRecord& lap);
void report_pit_out(const GameFile& file, const PitOutRecord& record);
void report_crash(const GameFile& file, const CrashRecord& record);

// The summary.
void reset_car_summaries(CarSummaries& summaries);
int add_counters(uint32_t addend, uint32_t* counters);
// Folds a lap into its car's summary; a lap of car id 0 changes nothing.
void accumulate_lap(CarSummaries& summaries, const LapRecord& lap, bool is_race);
// Index of the entry the next summary row is for, or -1.
int next_summary_entry(const CarSummaries& summaries);
// Marks the entry written and turns its AvPO and SDur sums into averages.
void finish_summary_entry(CarSummary& summary);
void report_summary(const GameFile& file);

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
    for (int i = 0; i < 4; ++i)
        emit(tyre_keys[i], Value(versions.has_tyre_wear() ? tyre_wear(lap.tyre_wear[i]) : 0.0));
}

}  // namespace quelbix
