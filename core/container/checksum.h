// The games' own 16-bit checksum pair over a file's header and stored data.
#pragma once

#include <cstdint>

namespace quelbix {

// Continues the two accumulators over `length` bytes; a length of zero or
// less leaves them unchanged.
void game_checksum(const uint8_t* bytes, int64_t length, uint16_t& a, uint16_t& b);

// Car-setup and GP4 files store the pair with this offset added.
constexpr uint16_t gp4_checksum_adjust_a = 0x8065;
constexpr uint16_t gp4_checksum_adjust_b = 0x8465;

}  // namespace quelbix
