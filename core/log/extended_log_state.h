// Shared state and records of the extended lap log's report: the fixed
// records' writers, the lap table and the per-car summaries work from one
// module-level state that each report of a file with a log sets up afresh.
// Private to the log's report files.
#pragma once

#include <array>
#include <cstdint>

#include "container/byte_view.h"
#include "log/extended_log_layout.h"
#include "container/game_file.h"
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

struct LogReportState {
    int log_keyed = 0;           // 0 text, 1 keyed values, else silent
    uint8_t log_verbosity = 0;
    uint8_t log_session_code = 0;  // bit 7 set only for the race
    LogVersions versions;
    ByteView block;              // the whole expanded data block
    int64_t stream_cursor = 0;   // position of the record being walked in `block`
    int32_t stream_length = 0;
    int32_t stream_processed = 0;
    int32_t record_type = 0;
    int32_t record_length = 0;
    uint8_t current_type = 0;
    uint8_t previous_type = 0;
    bool summary_mode = false;
    uint8_t summary_car = 0;

    bool is_race() const { return (log_session_code & 0x80) != 0; }
    bool text() const { return log_keyed == 0; }
    bool keyed() const { return log_keyed == 1; }
};

extern LogReportState log_state;
extern std::array<CarSummary, summary_count> car_summaries;

// Position of `p` (a pointer into the file's data) in the whole block.
inline int64_t block_pos(const GameFile& file, const uint8_t* p) { return p - file.data; }

// Size of a record of `type`, 0 for an unknown type.
int record_size(unsigned type);

// Fixed records.
const char* format_start_time(const ByteView& block, int64_t pos);
int pit_lane_speed_limit(uint32_t raw);
void report_log_header(const GameFile& file, int64_t pos);
void report_log_track(const GameFile& file, int64_t pos);
void report_log_session(const GameFile& file, int64_t pos);

// The lap table.
double tyre_wear(uint32_t count);
int off_track_wheels(uint32_t flags);
// The driver column's text: the name cut to 23 characters, then, when still
// 18 or longer, only what follows its first blank, cut to 18.
FieldText driver_column(FieldText name);
void write_driver(const GameFile& file, uint8_t car_byte, int lap_number, bool lap_row);
void report_lap(const GameFile& file, const LapRecord& lap);
void report_pit_out(const GameFile& file, const PitOutRecord& record);
void report_crash(const GameFile& file, const CrashRecord& record);

// The summary.
void reset_car_summaries();
int add_counters(uint32_t addend, uint32_t* counters);
void accumulate_lap(const LapRecord& lap);
// Index of the entry the next summary row is for, or -1.
int next_summary_entry();
void report_summary(const GameFile& file);

}  // namespace quelbix
