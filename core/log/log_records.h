// The extended lap log's records as the add-on writes them: the versions of
// the header record, the start time, the lap, pit-out and crash records of
// the stream, the walk over the stream, and the units the lap table shows.
// Private to the log and to the report sections that write it.
#pragma once

#include <array>
#include <cstdint>

#include "container/byte_view.h"
#include "container/game_file.h"
#include "log/extended_log_layout.h"
#include "log/lap_log.h"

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
// totals in the same form.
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

LogVersions read_log_versions(const ByteView& block, int64_t header_pos);

// The whole expanded data block, log and trailer included: every read of
// the log is checked against it.
inline ByteView log_block(const GameFile& file) { return ByteView{file.data, file.expanded_length}; }
// Position of `p` (a pointer into the file's data) in the whole block.
inline int64_t block_pos(const GameFile& file, const uint8_t* p) { return p - file.data; }

// Size of a record of `type`, 0 for an unknown type.
int record_size(unsigned type);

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

// The six start-time bytes of the header record: years since 1900, month,
// day, hour, minute, second.
std::array<double, 6> read_start_time(const ByteView& block, int64_t header_pos);
// The pit lane speed limit of the header's raw value, in km/h.
int pit_lane_speed_limit(uint32_t raw);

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

}  // namespace quelbix
