/*
 * Computes the games' 16-bit checksum pair, continuing from whatever a and b hold on entry, and
 * the extended log's 32-bit checksum, in which each byte is chained to the one before it.
 */
#include "gamefile_builder.h"

namespace quelbix::builder {

void game_checksum_pair(std::span<const uint8_t> bytes, uint16_t& a, uint16_t& b) {
    for (const uint8_t byte : bytes) {
        a = static_cast<uint16_t>(a + byte);
        // Before each byte is added, b is rotated left by 3 bits.
        b = static_cast<uint16_t>(static_cast<uint16_t>((b << 3) | (b >> 13)) + byte);
    }
}

uint32_t log_checksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    uint8_t previous = 0xA5;
    for (const uint8_t byte : bytes) {
        sum += static_cast<uint8_t>(byte ^ previous);
        sum = (sum << 11) | (sum >> 21);
        sum ^= 0x9E3779B9u;
        previous = byte;
    }
    return sum;
}

}  // namespace quelbix::builder
