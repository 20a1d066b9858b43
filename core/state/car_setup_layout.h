// Where the car setups lie in the game data: per car a block of TrackSetups
// records (one per track slot), each holding four CarSetup records; and the
// per-wheel plank values of every car.
#pragma once

#include <cstdint>

#include "state/game_state_layout.h"

namespace quelbix::layout {
// clang-format off
namespace setup {

// Start of the setup area.                      GP3 early  GP3 2.00  GP4
constexpr VersionedPos setup_area               = {584,       700,      700};
// Per car: 4 unread bytes, then one TrackSetups per track slot.
constexpr int32_t car_block_head     = 4;
constexpr int32_t track_setups_size  = 228;
constexpr int32_t car_setup_size     = 56;
constexpr int32_t setup_count        = 4;

// TrackSetups, from its start.
constexpr int32_t selected           = 0;   // u8, number of the setup in use
constexpr int32_t auto_pit           = 1;   // u8, non-zero: automatic pit strategy
constexpr int32_t two_setups         = 2;   // u8, non-zero: only setups 0 and 1 selectable
constexpr int32_t in_track_file      = 3;   // u8, bit i: setup i's wings, balance, gears in track file
constexpr int32_t setups             = 4;   // four CarSetup records

// CarSetup, from its start.
constexpr int32_t front_wing         = 0;   // u8
constexpr int32_t rear_wing          = 1;   // u8
constexpr int32_t gear_bytes         = 2;   // 6 x u8: bits 0-6 gear 1-6, bit 7 seventh-gear code
constexpr int32_t brake_balance      = 9;   // u8, front share above 50 % in 1/8 %
constexpr int32_t stop_count         = 10;  // u8, manual strategy
constexpr int32_t stop_percent       = 12;  // 4 x u8, manual strategy
constexpr int32_t advanced           = 16;  // 7 x 4 x u8, value k of wheel w at 16 + 4(k-1) + w
constexpr int32_t rear_arb           = 44;  // u8, index 0 to 10
constexpr int32_t diff_b             = 45;  // u8
constexpr int32_t front_arb          = 46;  // u8, index 0 to 10
constexpr int32_t diff_a             = 47;  // u8
constexpr int32_t diff_level         = 48;  // u8, 0 Low 1 Medium 2 High
constexpr int32_t tyre_type          = 50;  // u8
constexpr int32_t auto_stop_count    = 51;  // u8, automatic strategy
constexpr int32_t auto_stop_percent  = 52;  // 4 x u8, automatic strategy

constexpr int32_t stop_points        = 4;
constexpr int32_t advanced_values    = 7;
constexpr int32_t wheels             = 4;   // 0 lr, 1 rr, 2 lf, 3 rf

// Plank values: per wheel an array of 22 u32 (car id - 1), in state block 0.
constexpr VersionedPos plank_values             = {95752,     99874,    99888};
constexpr int32_t plank_wheel_stride = 88;

}  // namespace setup
// clang-format on
}  // namespace quelbix::layout
