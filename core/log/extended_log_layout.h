// Where each field of the extended lap log's records lies, from the record's
// first byte. All values are little-endian and packed; the first byte of
// every record is its type.
#pragma once

#include <cstdint>

namespace quelbix::log_layout {
// clang-format off

// Record types. A record's size follows from its type alone.
constexpr uint8_t type_header  = 1;
constexpr uint8_t type_track   = 2;
constexpr uint8_t type_session = 3;
constexpr uint8_t type_lap     = 4;
constexpr uint8_t type_pit_out = 5;
constexpr uint8_t type_crash   = 6;

constexpr int32_t record_sizes[7] = {
    0,   // 0: no record
    52,  // 1: header
    68,  // 2: track
    39,  // 3: session
    73,  // 4: lap
    22,  // 5: pit-out
    20,  // 6: crash
};

// Header record, type 1.
namespace header {
constexpr int32_t log_major        = 1;   // u8, log version
constexpr int32_t log_minor        = 2;   // u8
constexpr int32_t addon_major      = 3;   // u8, add-on version; 0 means 1.00
constexpr int32_t addon_minor      = 4;   // u8
constexpr int32_t start_time       = 6;   // 6 x u8: years since 1900, month, day, hour, minute, second
constexpr int32_t init_checksum    = 12;  // u32
constexpr int32_t car_checksum     = 16;  // u32
constexpr int32_t damage_checksum  = 20;  // u32
constexpr int32_t cc_checksum      = 24;  // u32, from log version 1.6 on
constexpr int32_t pit_speed_limit  = 28;  // u32 raw, 0 = disabled
constexpr int32_t settings         = 32;  // u8, bit 0: save/restore car state
constexpr int32_t free_practice    = 41;  // u8, free practice cars, from log version 1.11 on
}  // namespace header

// Track record, type 2.
namespace track {
constexpr int32_t number           = 1;   // u8, track number - 1
constexpr int32_t checksum         = 2;   // u32, unaligned
constexpr int32_t flags            = 8;   // u8: 0 custom track, 1 Sorvane used, 2 frame rate changed
constexpr int32_t frame_time       = 12;  // u32, 1/frame_time_scale s
constexpr int32_t name             = 28;  // text, NUL-terminated within the field
constexpr int32_t name_size        = 40;
}  // namespace track

// Session record, type 3.
namespace session {
constexpr int32_t flags            = 1;   // u32, see the session writer
constexpr int32_t failures         = 5;   // u32: 0 none, 255 all, else bit n = failure class n
constexpr int32_t random_seed      = 9;   // 6 x u16
constexpr int32_t incar_setup      = 21;  // u8, 0 disabled, else the feature's version
constexpr int32_t pitstop_time     = 25;  // u32 ms, from log version 1.14 on
}  // namespace session

// Lap record, type 4; pit-out (type 5) and crash (type 6) records share
// positions 0 to 12 (crash: 0 to 8).
namespace lap {
constexpr int32_t lap_byte         = 1;   // u8, bits 0-6 lap number
constexpr int32_t car_byte         = 2;   // u8, bits 0-5 car id, 0xC0 player flags
constexpr int32_t byte3            = 3;   // u8, RP
constexpr int32_t byte4            = 4;   // u8, FP
constexpr int32_t session_time     = 5;   // u32 ms at the end of the lap
constexpr int32_t weight           = 9;   // u16 raw, x 0.45359 = kg
constexpr int32_t fuel             = 11;  // u16 raw, / 64 = laps
constexpr int32_t split1           = 13;  // u32 ms
constexpr int32_t split2           = 17;  // u32 ms
constexpr int32_t lap_time         = 21;  // u32 ms
constexpr int32_t flags            = 25;  // u32, see lap_flag_*
constexpr int32_t counters         = 31;  // u32, eight 4-bit counters
constexpr int32_t tyre_wear        = 35;  // 4 x u32: lr, rr, lf, rf
constexpr int32_t avg_percent      = 59;  // u16, AvPO
constexpr int32_t max_percent      = 61;  // u16, MxPO
constexpr int32_t slowmo_duration  = 63;  // u16, hundredths, SDur
constexpr int32_t max_speed        = 65;  // u16 raw, x 0.036
constexpr int32_t min_speed        = 67;  // u16 raw, x 0.036
}  // namespace lap

namespace pit_out {
constexpr int32_t tyre_set         = 13;  // u8, 0-based
}  // namespace pit_out

namespace crash {
constexpr int32_t segment          = 10;  // u16, bits 0-10 the track segment
constexpr uint16_t segment_mask    = 0x7FF;
}  // namespace crash

// Lap flags.
constexpr uint32_t lap_flag_off_all    = 1u << 0;   // off track with all four wheels
constexpr uint32_t lap_flag_pit_in     = 1u << 1;   // the lap ended in the pits
constexpr uint32_t lap_flag_no_kerbs   = 1u << 2;   // off track without kerbs
constexpr uint32_t lap_flag_off_one    = 1u << 8;
constexpr uint32_t lap_flag_off_two    = 1u << 9;
constexpr uint32_t lap_flag_off_three  = 1u << 10;
// The flags a car's summary collects over all its laps.
constexpr uint32_t lap_flags_collected = 0x705;

// clang-format on
}  // namespace quelbix::log_layout
