/*
 * Writes little-endian integers, fixed-width text fields and raw byte runs into the image at given
 * byte positions, growing it first through reserve_to to the end of the write. Each setter returns
 * the object, so writes chain. Only append adds at the current end instead of at a position.
 */
#include "gamefile_builder.h"

#include <algorithm>

namespace quelbix::builder {

Bytes& Bytes::u8(std::size_t pos, uint8_t v) {
    reserve_to(pos + 1);
    data_[pos] = v;
    return *this;
}

// Low byte first: 0x1234 at pos 10 puts 0x34 at 10 and 0x12 at 11.
Bytes& Bytes::u16(std::size_t pos, uint16_t v) {
    reserve_to(pos + 2);
    data_[pos] = static_cast<uint8_t>(v);
    data_[pos + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
}

Bytes& Bytes::u32(std::size_t pos, uint32_t v) {
    reserve_to(pos + 4);
    for (int i = 0; i < 4; ++i) data_[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
}

Bytes& Bytes::text(std::size_t pos, std::string_view s, std::size_t field_size) {
    // The whole field is zeroed before the copy, so a short string is zero-padded and a long one
    // is cut: "A1-Ring" in a 4-byte field leaves "A1-R".
    reserve_to(pos + field_size);
    std::fill_n(data_.begin() + static_cast<std::ptrdiff_t>(pos), field_size, uint8_t{0});
    const std::size_t n = std::min(s.size(), field_size);
    std::copy_n(s.begin(), n, data_.begin() + static_cast<std::ptrdiff_t>(pos));
    return *this;
}

Bytes& Bytes::raw(std::size_t pos, std::span<const uint8_t> bytes) {
    reserve_to(pos + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(pos));
    return *this;
}

Bytes& Bytes::append(std::span<const uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace quelbix::builder
