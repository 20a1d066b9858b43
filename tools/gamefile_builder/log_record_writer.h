// Records of the extended lap log with named fields: the stream's lap,
// pit-out and crash records, and the fields of the header, track and session
// records beyond their type bytes. Positions are written down here from the
// log format, independently of the analyser.
//
//   ExtendedLog log;
//   set_header(log, {.addon_major = 4, .addon_minor = 30});
//   log.append_record(lap_record({.lap = 2, .car = 0x45, .lap_time = 83456}));
//   log.append_record(pit_out_record({.lap = 3, .car = 0x45, .tyre_set = 1}));
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamefile_builder.h"

namespace quelbix::builder {

// Flags of a lap record.
constexpr uint32_t lap_off_track_all = 0x001;  // all four wheels off
constexpr uint32_t lap_pit_in = 0x002;         // the lap ended in the pits
constexpr uint32_t lap_off_track_no_kerbs = 0x004;
constexpr uint32_t lap_off_one_wheel = 0x100;
constexpr uint32_t lap_off_two_wheels = 0x200;
constexpr uint32_t lap_off_three_wheels = 0x400;

// Eight 4-bit counters packed as a lap record keeps them (counter 0 lowest).
constexpr uint32_t counters(std::array<uint8_t, 8> c) {
    uint32_t v = 0;
    for (int n = 0; n < 8; ++n) v |= uint32_t(c[n] & 0xF) << (4 * n);
    return v;
}

// Lap record, type 4, 73 bytes.
struct LapFields {
    uint8_t lap = 1;            // lap byte (bits 0-6 the lap number)
    uint8_t car = 1;            // car byte: id in bits 0-5, player flags 0xC0
    uint8_t rp = 0;             // byte 3
    uint8_t fp = 0;             // byte 4
    uint32_t session_time = 0;  // ms at the end of the lap
    uint16_t weight = 0;        // raw, x 0.45359 = kg
    uint16_t fuel = 0;          // 1/64 lap
    uint32_t split1 = 0, split2 = 0, lap_time = 0;
    uint32_t flags = 0;
    uint32_t counters = 0;
    std::array<uint32_t, 4> tyre_wear{};  // lr, rr, lf, rf
    uint16_t avg_percent = 0;             // AvPO
    uint16_t max_percent = 0;             // MxPO
    uint16_t slowmo = 0;                  // SDur in hundredths
    uint16_t max_speed = 0;               // raw, x 0.036
    uint16_t min_speed = 0;
};

// Pit-out record, type 5, 22 bytes.
struct PitOutFields {
    uint8_t lap = 1, car = 1, rp = 0, fp = 0;
    uint32_t session_time = 0;
    uint16_t weight = 0, fuel = 0;
    uint8_t tyre_set = 0;  // 0-based
};

// Crash record, type 6, 20 bytes.
struct CrashFields {
    uint8_t lap = 1, car = 1, rp = 0, fp = 0;
    uint32_t session_time = 0;
    uint16_t segment = 0;  // bits 0-10; the rest is stored as given
};

std::vector<uint8_t> lap_record(const LapFields& f);
std::vector<uint8_t> pit_out_record(const PitOutFields& f);
std::vector<uint8_t> crash_record(const CrashFields& f);

// Header record fields other than type, log version and the game-data
// checksum (ExtendedLog keeps those).
struct HeaderFields {
    uint8_t addon_major = 3, addon_minor = 30;
    std::array<uint8_t, 6> start{105, 3, 7, 9, 5, 0};  // years since 1900, month, day, h, m, s
    uint32_t init_checksum = 0, car_checksum = 0, damage_checksum = 0, cc_checksum = 0;
    uint32_t pit_speed_raw = 0;  // 0 = disabled
    uint8_t settings = 0;        // bit 0: save/restore car state
    uint8_t free_practice_cars = 0;
};

// Track record fields.
struct TrackFields {
    uint8_t number = 0;  // track number - 1
    uint32_t checksum = 0;
    uint8_t flags = 0;  // bit 0 custom, bit 1 Sorvane used, bit 2 frame rate changed
    uint32_t frame_time = 0;
    std::string name;  // 40-byte field; 40 characters leave no zero
};

// Session record fields.
struct SessionFields {
    uint32_t flags = 0;
    uint32_t failures = 0;
    std::array<uint16_t, 6> seed{};
    uint8_t incar_setup = 0;
    uint32_t pitstop_ms = 0;
};

void set_header(ExtendedLog& log, const HeaderFields& f);
void set_track(ExtendedLog& log, const TrackFields& f);
void set_session(ExtendedLog& log, const SessionFields& f);

}  // namespace quelbix::builder
