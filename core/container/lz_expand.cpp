#include "container/lz_expand.h"

#include <cstring>

namespace quelbix {
namespace {

constexpr int64_t max_distance = 8192;
constexpr int64_t max_group_input = 17;  // a flag byte and eight references

// Copies a reference of 3 to 10 bytes. Overlapping copies (distance smaller
// than length) repeat the pattern, as the game's byte-by-byte copy does.
inline void copy_reference(uint8_t* dst, int64_t distance, int64_t length) {
    const uint8_t* src = dst - distance;
    if (distance >= length) {
        // Two fixed-size copies that together cover the length.
        if (length >= 8) {
            std::memcpy(dst, src, 8);
            std::memcpy(dst + length - 8, src + length - 8, 8);
        } else if (length >= 4) {
            std::memcpy(dst, src, 4);
            std::memcpy(dst + length - 4, src + length - 4, 4);
        } else {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    } else if (distance == 1) {
        std::memset(dst, src[0], static_cast<size_t>(length));
    } else {
        for (int64_t i = 0; i < length; ++i) dst[i] = src[i];
    }
}

template <bool Write>
int64_t expand(const uint8_t* in, uint8_t* out, int64_t in_length) {
    int64_t pos = 0;
    int64_t count = 0;
    while (pos < in_length) {
        const unsigned flags = in[pos++];
        if (pos + max_group_input - 1 <= in_length && count >= max_distance) {
            // Fast path: the whole group lies inside the input, and the
            // output is long enough that no distance reaches before it.
            for (unsigned bit = 1; bit < 0x100; bit <<= 1) {
                if ((flags & bit) == 0) {
                    if constexpr (Write) out[count] = in[pos];
                    ++pos;
                    ++count;
                } else {
                    const unsigned word = in[pos] | (unsigned(in[pos + 1]) << 8);
                    pos += 2;
                    const int64_t length = (word >> 13) + 3;
                    if constexpr (Write) copy_reference(out + count, (word & 0x1FFF) + 1, length);
                    count += length;
                }
            }
            continue;
        }
        for (unsigned bit = 1; bit < 0x100; bit <<= 1) {
            if (pos >= in_length) return count;
            if ((flags & bit) == 0) {
                if constexpr (Write) out[count] = in[pos];
                ++pos;
                ++count;
                continue;
            }
            if (pos + 1 >= in_length) return count;  // second byte missing
            const unsigned word = in[pos] | (unsigned(in[pos + 1]) << 8);
            pos += 2;
            const int64_t distance = (word & 0x1FFF) + 1;
            const int64_t length = (word >> 13) + 3;
            if (distance > count) return count;  // reaches before the output
            if constexpr (Write) copy_reference(out + count, distance, length);
            count += length;
        }
    }
    return count;
}

}  // namespace

int64_t lz_expand(const uint8_t* in, uint8_t* out, int64_t in_length) {
    return out ? expand<true>(in, out, in_length) : expand<false>(in, nullptr, in_length);
}

}  // namespace quelbix
