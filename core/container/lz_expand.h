// Expansion of the games' LZ-compressed data.
//
// The stream is a sequence of groups: a flag byte, then up to eight tokens,
// least significant flag bit first. A clear bit is a literal byte; a set bit a
// two-byte little-endian reference w: distance (w & 0x1FFF) + 1, length
// (w >> 13) + 3, copied byte by byte so an overlapping copy repeats a pattern.
#pragma once

#include <cstdint>

namespace quelbix {

// Returns the number of output bytes. Without `out` it only counts, so the
// caller can allocate the output at its exact size and run it again. A
// reference that is cut off by the end of the input, or that reaches before
// the start of the output, ends the expansion there (in both passes alike).
int64_t lz_expand(const uint8_t* in, uint8_t* out, int64_t in_length);

}  // namespace quelbix
