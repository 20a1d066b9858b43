/*
 * Continues the games' two 16-bit accumulators: a plain byte sum, and a sum rotated left by 3
 * before each byte is added, both wrapping.
 */
#include "container/checksum.h"

namespace quelbix {

void game_checksum(const uint8_t* bytes, int64_t length, uint16_t& a, uint16_t& b) {
    uint16_t sum = a;
    uint16_t rot = b;
    for (int64_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        sum = static_cast<uint16_t>(sum + byte);
        rot = static_cast<uint16_t>(static_cast<uint16_t>((rot << 3) | (rot >> 13)) + byte);
    }
    a = sum;
    b = rot;
}

}  // namespace quelbix
