// Where each value the report reads lies in the expanded game data, per game
// version. One row per field, one column per version group.
#pragma once

#include <cstdint>

namespace quelbix {

// Versions 0 and 1 share one layout ("GP3 early"); 3 and 4 another.
enum class VersionGroup { gp3_early = 0, gp3_200 = 1, gp4 = 2 };

constexpr VersionGroup version_group(int32_t version) {
    return version <= 1 ? VersionGroup::gp3_early : (version == 2 ? VersionGroup::gp3_200 : VersionGroup::gp4);
}

struct VersionedPos {
    int32_t gp3_early, gp3_200, gp4;
    constexpr int32_t at(VersionGroup group) const {
        return group == VersionGroup::gp3_early ? gp3_early : (group == VersionGroup::gp3_200 ? gp3_200 : gp4);
    }
};

namespace layout {
// clang-format off

// Leading fields, the same in every version.
constexpr int32_t version_word              = 0;   // u16, tells the version
constexpr int32_t track_index               = 4;   // u32, 0-based track number
constexpr int32_t race_type                 = 8;   // s32, 0 to 5
constexpr int32_t level                     = 14;  // u16, difficulty level
constexpr int32_t spread                    = 16;  // u16, low two bits used
constexpr int32_t race_distance_percent     = 18;  // u16
constexpr int32_t qualify_minutes           = 20;  // u16
constexpr int32_t practice_friday_minutes   = 22;  // u16
constexpr int32_t practice_saturday_minutes = 24;  // u16
constexpr int32_t warmup_minutes            = 26;  // u16
constexpr int32_t weather_custom            = 36;  // u8, non-zero = custom weather
constexpr int32_t rain_probability          = 37;  // u8, percent
constexpr int32_t frame_time                = 40;  // u32, 1/frame_time_scale s

// Session fields in the fixed game area.        GP3 early  GP3 2.00  GP4
constexpr VersionedPos hotlap_flag          = {0x141B8, 0x155DE, 0x155E2};  // u8
constexpr VersionedPos race_laps            = {0x141CE, 0x155FE, 0x15606};  // u16
constexpr VersionedPos race_laps_done       = {0x141D4, 0x15604, 0x1560C};  // u16
constexpr VersionedPos session_minutes_left = {0x141D6, 0x15606, 0x1560E};  // u16
constexpr VersionedPos session_minutes      = {0x141D8, 0x15608, 0x15610};  // u16
constexpr VersionedPos session_code         = {0x141E0, 0x15611, 0x15619};  // u8
constexpr VersionedPos session_started      = {0x141E5, 0x15616, 0x1561E};  // u8

// Per-car tables in the fixed game area, indexed by car id - 1 or team index.
constexpr VersionedPos car_number_table     = {0x13DC2, 0x151CE, 0x151CE};  // u8 each
constexpr VersionedPos driver_name_table    = {0x13E88, 0x152AC, 0x152AC};  // 24 bytes each
constexpr VersionedPos team_name_table      = {0x14098, 0x154BC, 0x154BC};  // 13 bytes each
constexpr VersionedPos engine_name_table    = {0x14127, 0x1554B, 0x1554B};  // 13 bytes each
constexpr VersionedPos qualify_lap_time     = {0x14512, 0x1583C, 0x15844};  // u32 ms, 0 = none
constexpr VersionedPos race_order           = {0x1461A, 0x15944, 0x1594C};  // 22 id bytes
constexpr VersionedPos grid_order           = {0x14630, 0x1595A, 0x15962};  // 22 id bytes
// GP3 early keeps it in the fixed area; later versions in a state block,
// right behind the car table.
constexpr VersionedPos fastest_lap_order    = {0x143C8, 0x1E0E2, 0x1E408};  // 22 id bytes

constexpr int32_t driver_name_size = 24;
constexpr int32_t team_name_size   = 13;
constexpr int32_t engine_name_size = 13;
constexpr int32_t car_slots        = 22;
constexpr int32_t team_count       = 11;

// Fields inside a state block, at their block-0 positions.
constexpr VersionedPos player_car_offset    = {0x14F94, 0x162C6, 0x162D0};  // u32, 4 + record distance
constexpr VersionedPos race_time_origin     = {0x14FA8, 0x162DA, 0x162E8};  // u32 ms
constexpr VersionedPos car_table            = {0x17978, 0x18992, 0x189A0};  // 22 car records

constexpr VersionedPos car_record_size      = {932, 1016, 1052};

// Start of state blocks 0, 1 and 2, per game version (0 to 4).
constexpr int32_t block_offsets[5][3] = {
    {85900, 228648, 276484},  // GP3 1.00
    {85900, 228824, 276836},  // GP3 1.13
    {90806, 244754, 303562},  // GP3 2.00
    {90816, 319444, 379964},  // GP4 1.00
    {90816, 319444, 379964},  // GP4 1.02
};

// Car record fields, from the record's start.
namespace car {
constexpr int32_t last_split1   = 0x20;  // u32 ms
constexpr int32_t last_split2   = 0x24;  // u32 ms
constexpr int32_t last_lap_time = 0x28;  // u32 ms, top four bits set = none
constexpr int32_t best_split1   = 0x2C;  // u32 ms, 0 = none
constexpr int32_t best_split2   = 0x30;  // u32 ms
constexpr int32_t best_lap_time = 0x34;  // u32 ms
constexpr int32_t fuel          = 0x60;  // u16, 1/64 lap
constexpr int32_t lap_counter   = 0x70;  // u8, laps completed + 1
constexpr int32_t sector_phase  = 0x74;  // u8, modulo 3
constexpr int32_t failure_wheel = 0x75;  // u8, 0 lr 1 rr 2 lf 3 rf
constexpr int32_t state_flags_a = 0x7A;  // u8, 0x20: out-of-race test
constexpr int32_t car_id        = 0x7C;  // u8, bits 0-5 id, 0xC0 player flags
constexpr int32_t tyre_type     = 0x7F;  // u8
constexpr int32_t failure_type  = 0x84;  // u8
constexpr int32_t state_flags_b = 0x8D;  // u8, 0x04 out-of-race test, 0x10 failure
constexpr int32_t failure_lap   = 0x9E;  // u8
constexpr int32_t weight        = 0xB2;  // u16, pounds
constexpr int32_t race_time     = 0xC0;  // u32 ms, 0xC0000000 = none
constexpr int32_t power         = 0xF6;  // u16, game units
constexpr VersionedPos position_byte = {925, 1009, 1045};  // u8, 2 x 0-based position
}  // namespace car

// clang-format on
}  // namespace layout
}  // namespace quelbix
