/*
 * Expands an LZ-compressed buffer: each flag byte governs the next eight items, bit 0 first. A
 * clear bit copies one literal byte, and a set bit reads a two-byte back-reference. Returns the
 * expanded byte count; with a null out it only counts.
 */
#include "lz_expand.h"

namespace quelbix {

int64_t lz_expand(const uint8_t* in, uint8_t* out, int64_t in_length) {
    int64_t pos = 0;
    int64_t count = 0;
    while (pos < in_length) {
        const uint8_t flags = in[pos++];
        for (int bit = 0; bit < 8; ++bit) {
            if (pos >= in_length) return count;
            if ((flags & (1u << bit)) == 0) {
                if (out) out[count] = in[pos];
                ++pos;
                ++count;
                continue;
            }
            if (pos + 1 >= in_length) return count;  // second byte missing
            const unsigned word = in[pos] | (unsigned(in[pos + 1]) << 8);
            pos += 2;
            // The low 13 bits hold the distance minus 1 and the top 3 bits the length minus 3, so
            // word 0x2005 copies 4 bytes from 6 back.
            const int64_t distance = (word & 0x1FFF) + 1;
            const int64_t length = (word >> 13) + 3;
            if (distance > count) return count;  // reaches before the output
            if (out) {
                uint8_t* dst = out + count;
                const uint8_t* src = dst - distance;
                // Copying byte by byte lets a match longer than its distance repeat bytes it has
                // just written.
                for (int64_t i = 0; i < length; ++i) dst[i] = src[i];
            }
            count += length;
        }
    }
    return count;
}

}  // namespace quelbix
