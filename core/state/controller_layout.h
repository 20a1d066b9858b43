// Where the driver aids and the controller configuration lie in the game
// data: the two aid words, the array of aid records and the controller
// fields of a car record.
#pragma once

#include <cstdint>

#include "state/game_state_layout.h"

namespace quelbix::layout {
// clang-format off
namespace aids {

// Aid words, one bit per aid.                 GP3 early  GP3 2.00  GP4
// u16, a state-block field: block 1 for hotlaps, block 0 for saved games.
constexpr VersionedPos aids_on        = {0x15028, 0x16356, 0x16364};
// u16, in the fixed game area.
constexpr VersionedPos aids_confirmed = {0x20A66, 0x222E4, 0x2260A};

// A hotlap's aid records lie at the start of state block 2: u32 lo and u32
// hi, then hi - lo bytes of records. Per game version (0 to 4).
constexpr int32_t hotlap_records_at[5] = {276484, 276836, 303562, 379964, 379964};
constexpr int32_t hotlap_records_skip  = 8;   // the two u32 bounds
// A GP3 1.00 or 1.13 saved game keeps them at a fixed position; later
// versions keep none in their saved games. -1: none.
constexpr int32_t saved_game_records_at[5] = {324320, 324848, -1, -1, -1};
constexpr int32_t saved_game_records_length = 3920;
// Each record holds the aid bits of one moment at byte 1.
constexpr int32_t record_aid_byte = 1;

}  // namespace aids

// Controller fields of a car record, from the record's start (all versions).
namespace controller {
constexpr int32_t aid_flags       = 120;  // u8, 0x20: aid F8 (steering help) on
constexpr int32_t modes           = 230;  // u8, bit k: control k in analog mode; bit 4+k: analog device
constexpr int32_t sh_percentage   = 376;  // u8
constexpr int32_t lsz_steering    = 378;  // u8, percent
constexpr int32_t lsz_throttle    = 379;  // u8, percent
constexpr int32_t max_lock_raw    = 464;  // u8, game units
constexpr int32_t rwcs_percentage = 465;  // u8
constexpr int32_t lsz_brake       = 466;  // u8, percent
constexpr int32_t lsz_clutch      = 467;  // u8, percent
}  // namespace controller

// clang-format on
}  // namespace quelbix::layout
