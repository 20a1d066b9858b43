// Car-setup files: the reported car's 56-byte setup block behind the game's
// 32-byte header, closed by the game's checksum pair, so that the game can
// load the setup.
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "container/game_file.h"

namespace quelbixw {

constexpr std::size_t car_setup_size = 56;
constexpr std::size_t car_setup_header_size = 32;
constexpr std::size_t car_setup_file_size = car_setup_header_size + car_setup_size + 4;
constexpr uint8_t car_setup_file_type = 3;  // stored, not compressed

// The player's setup block that the report shows, or null when there is
// none or it would not lie wholly inside the file's data.
const uint8_t* reported_car_setup(const quelbix::GameFile& file);

// The whole car-setup file; `file` must have a reported setup.
std::array<uint8_t, car_setup_file_size> car_setup_file_bytes(const quelbix::GameFile& file);

// "cs" and the track letter: a for track 0 up to z; tracks past z give '_'.
QString car_setup_extension(uint32_t track_index);
// The game file's path with the extension replaced (or added).
QString proposed_car_setup_path(const QString& game_path, const QString& extension);

// Writes `bytes` to `path` through a temporary file that replaces the target
// only when everything was written; on failure an earlier file stays as it
// was and `error` tells why.
bool write_car_setup_file(const QString& path, std::span<const uint8_t> bytes, QString& error);

}  // namespace quelbixw
