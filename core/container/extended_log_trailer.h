// Finding and validating the extended lap log that the in-game add-on appends
// behind the game's own data.
#pragma once

#include <cstdint>

#include "container/game_file.h"

namespace quelbix {

// Fixed layout of the log inside the expanded data block.
constexpr int32_t log_header_size = 52;
constexpr int32_t log_track_offset = 52;     // from the header record
constexpr int32_t log_session_offset = 120;  // from the header record
constexpr int32_t log_records_offset = 159;  // from the header record
constexpr int32_t log_trailer_size = 12;
constexpr int32_t log_fixed_size = log_records_offset + log_trailer_size;  // 171
constexpr uint32_t log_trailer_magic = 0x900D1337;

// Fixed values of the log's checksum, the same wherever a log is written or
// checked.
constexpr uint8_t log_checksum_seed = 0xA5;
constexpr uint32_t log_checksum_xor = 0x9E3779B9;

uint32_t log_checksum(const uint8_t* bytes, int32_t length);

// Looks for the trailer at the end of `file.data`, cuts `data_length` back
// to the game's own data, records where the log's records lie, takes over the
// game version the log recorded and sets the two validity flags. A file
// without a (well-formed) trailer keeps every field as it is.
void locate_extended_log(GameFile& file);

}  // namespace quelbix
