// Helpers shared by the fuzz targets.
#pragma once

#include <cstdint>
#include <vector>

#include "container/checksum.h"

namespace quelbix::fuzz {

// Rewrites the last four bytes as the plain checksum pair of everything
// before them, so that mutated files reach the code behind the checksum.
inline bool fix_checksum(std::vector<uint8_t>& image) {
    if (image.size() < 36) return false;
    uint16_t a = 0, b = 0;
    game_checksum(image.data(), static_cast<int64_t>(image.size() - 4), a, b);
    const size_t end = image.size();
    image[end - 4] = static_cast<uint8_t>(a);
    image[end - 3] = static_cast<uint8_t>(a >> 8);
    image[end - 2] = static_cast<uint8_t>(b);
    image[end - 1] = static_cast<uint8_t>(b >> 8);
    return true;
}

}  // namespace quelbix::fuzz
