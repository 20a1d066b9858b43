/*
 * Decodes the lap log's fixed-layout records from a ByteView, reading each field at its offset
 * from the record's start, and turns raw fields into the units the lap table shows. The lap,
 * pit-out and crash readers each fill the shared RecordHead through one helper, then add their own
 * fields. read_log_versions and read_start_time read the header record the same way. record_size
 * backs the stream walk, and row_values combines the speed, statistic and off-track conversions
 * for one row.
 */
#include "log/log_records.h"

#include <cstdio>
#include <iterator>

namespace quelbix {
namespace {

namespace L = log_layout;

// Pit-out and crash records share the lap record's leading fields.
RecordHead read_record_head(const ByteView& b, int64_t pos) {
    namespace P = L::lap;
    RecordHead h;
    h.lap_byte = b.u8(pos + P::lap_byte);
    h.car_byte = b.u8(pos + P::car_byte);
    h.byte3 = b.u8(pos + P::byte3);
    h.byte4 = b.u8(pos + P::byte4);
    h.session_time = b.u32(pos + P::session_time);
    return h;
}

}  // namespace

LapRecord read_lap_record(const ByteView& b, int64_t pos) {
    namespace P = L::lap;
    LapRecord r;
    // Assigning through the base reference fills only the RecordHead part; the lines below add the
    // lap fields.
    static_cast<RecordHead&>(r) = read_record_head(b, pos);
    // The type is the record's first byte, at pos itself.
    r.type = b.u8(pos);
    r.weight = b.u16(pos + P::weight);
    r.fuel = b.u16(pos + P::fuel);
    r.split1 = b.u32(pos + P::split1);
    r.split2 = b.u32(pos + P::split2);
    r.lap_time = b.u32(pos + P::lap_time);
    r.flags = b.u32(pos + P::flags);
    r.counters = b.u32(pos + P::counters);
    // Four u32 counters, four bytes apart, in the header's order lr, rr, lf, rf.
    for (int i = 0; i < 4; ++i) r.tyre_wear[i] = b.u32(pos + P::tyre_wear + 4 * i);
    r.avg_percent = b.u16(pos + P::avg_percent);
    r.max_percent = b.u16(pos + P::max_percent);
    r.slowmo_duration = b.u16(pos + P::slowmo_duration);
    r.max_speed = b.u16(pos + P::max_speed);
    r.min_speed = b.u16(pos + P::min_speed);
    return r;
}

PitOutRecord read_pit_out_record(const ByteView& b, int64_t pos) {
    namespace P = L::lap;
    PitOutRecord r;
    static_cast<RecordHead&>(r) = read_record_head(b, pos);
    r.weight = b.u16(pos + P::weight);
    r.fuel = b.u16(pos + P::fuel);
    r.tyre_set = b.u8(pos + L::pit_out::tyre_set);
    return r;
}

CrashRecord read_crash_record(const ByteView& b, int64_t pos) {
    CrashRecord r;
    static_cast<RecordHead&>(r) = read_record_head(b, pos);
    r.segment = b.u16(pos + L::crash::segment) & L::crash::segment_mask;
    return r;
}

LogVersions read_log_versions(const ByteView& block, int64_t header) {
    LogVersions v;
    v.log_major = block.u8(header + L::header::log_major);
    v.log_minor = block.u8(header + L::header::log_minor);
    v.addon_major = block.u8(header + L::header::addon_major);
    v.addon_minor = block.u8(header + L::header::addon_minor);
    return v;
}

// Any type at or past the table's end gives 0, which walk_log_stream treats as an unknown type and
// stops on.
int record_size(unsigned type) { return type < std::size(L::record_sizes) ? L::record_sizes[type] : 0; }

std::array<double, 6> read_start_time(const ByteView& block, int64_t pos) {
    std::array<double, 6> fields{};
    for (int i = 0; i < 6; ++i) fields[i] = block.u8(pos + L::header::start_time + i);
    return fields;
}

int pit_lane_speed_limit(uint32_t raw) {
    // Unsigned division truncates: for raw 16592, q is 50, and 50 * 1.609 = 80.45 truncates to 80.
    const uint32_t q = (raw - 392u) / 324u;
    return static_cast<int>(q * 1.609);
}

double tyre_wear(uint32_t count) { return count * 24.0 * 2.772309059320494e-10; }

int off_track_wheels(uint32_t flags) {
    // The widest case is tested first, so a flags word with several of these bits set counts the
    // most wheels.
    if (flags & L::lap_flag_off_all) return 4;
    if (flags & L::lap_flag_off_three) return 3;
    if (flags & L::lap_flag_off_two) return 2;
    if (flags & L::lap_flag_off_one) return 1;
    return 0;
}

RowValues row_values(const LapRecord& lap, const LogVersions& versions, bool is_race) {
    RowValues r;
    // Raw 5000 becomes 5000 * 0.036 = 180 km/h.
    r.max_speed = lap.max_speed * kmh_per_raw_speed;
    r.min_speed = lap.min_speed * kmh_per_raw_speed;
    if (r.min_speed > r.max_speed) r.min_speed = 0;
    // Add-on 3.30 recorded these wrongly, and a race's opening lap has none.
    const bool no_statistics = versions.addon_is(3, 30) || (lap.lap_number() < 2 && is_race);
    // When the statistics are skipped, the three fields stay at RowValues' zeros.
    if (!no_statistics) {
        r.avg_percent = lap.avg_percent;
        r.max_percent = lap.max_percent;
        r.slowmo_duration = lap.slowmo_duration;
    }
    r.wheels = off_track_wheels(lap.flags);
    return r;
}

}  // namespace quelbix
