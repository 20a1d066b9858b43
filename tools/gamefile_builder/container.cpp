/*
 * Wraps game data in the container: a 32-byte header (magic, type byte and 27 further bytes), then
 * the data, then checksum words A and B computed over everything before them. make_game_file
 * LZ-compresses the data first when the options ask for it. make_container takes data that is
 * already in stored form.
 */
#include "gamefile_builder.h"

namespace quelbix::builder {

ContainerOptions container_for(int version, uint8_t file_type, bool compressed) {
    ContainerOptions options;
    options.file_type = file_type;
    options.compressed = compressed;
    options.adjusted_checksum = version >= gp4_100;
    return options;
}

std::vector<uint8_t> make_container(std::span<const uint8_t> stored_data, const ContainerOptions& options) {
    Bytes file;
    file.u32(0, options.magic);
    file.u8(4, static_cast<uint8_t>((options.file_type & 0x3F) | (options.bit6 ? 0x40 : 0) |
                                    (options.compressed ? 0x80 : 0)));
    file.raw(5, options.rest);
    file.append(stored_data);
    uint16_t a = 0, b = 0;
    game_checksum_pair(file.span(), a, b);
    // container_for turns this on for gp4_100 and later; the offsets are added after the plain
    // pair has been summed.
    if (options.adjusted_checksum) {
        a = static_cast<uint16_t>(a + 0x8065);
        b = static_cast<uint16_t>(b + 0x8465);
    }
    const std::size_t end = file.size();
    file.u16(end, a);
    file.u16(end + 2, b);
    return std::move(file.vector());
}

std::vector<uint8_t> make_game_file(std::span<const uint8_t> game_data, const ContainerOptions& options) {
    if (!options.compressed) return make_container(game_data, options);
    return make_container(lz_compress(game_data), options);
}

}  // namespace quelbix::builder
