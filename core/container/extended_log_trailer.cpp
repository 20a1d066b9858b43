/*
 * Computes the extended log's 32-bit checksum and finds the log that trails a game file's data.
 * locate_extended_log checks the trailer's magic and the stored game length, cuts data_length back
 * to that length, then records the log's pointers record by record. It stops at the first record
 * whose type byte does not match.
 */
#include "container/extended_log_trailer.h"

#include "container/byte_view.h"

namespace quelbix {

uint32_t log_checksum(const uint8_t* bytes, int32_t length) {
    uint32_t sum = 0;
    uint8_t previous = log_checksum_seed;
    for (int32_t i = 0; i < length; ++i) {
        // Each byte is xored with the one before it (the first with the seed), then the sum is
        // rotated left by 11 and xored with the fixed value.
        sum += static_cast<uint8_t>(bytes[i] ^ previous);
        sum = (sum << 11) | (sum >> 21);
        sum ^= log_checksum_xor;
        previous = bytes[i];
    }
    return sum;
}

void locate_extended_log(GameFile& file) {
    const int64_t total = file.data_length;  // T: the whole expanded block
    const ByteView block{file.data, total};
    if (total < log_trailer_size) return;
    if (block.u32(total - 4) != log_trailer_magic) return;
    const uint32_t stored_log_checksum = block.u32(total - 12);
    const int64_t game_length = block.u32(total - 8);  // L
    // The trailer must leave room for the game data, the three fixed
    // records and itself; otherwise this is no log of ours.
    if (game_length + log_fixed_size > total) return;

    // Example: with a total of 1000, the game length must be at most 829 to get here. From this
    // line on, data_length stays cut even when a record's type byte below does not match.
    file.data_length = static_cast<int32_t>(game_length);
    file.log_header = file.data + game_length;
    const ByteView header{file.log_header, log_fixed_size};
    if (header.u8(0) != 1) return;
    // The version is stored less one and is taken only when in range.
    const int32_t recorded = header.s8(40) + 1;
    if (recorded >= 0 && recorded < game_version_count) file.version = recorded;
    if (header.u8(1) == 0) return;
    file.log_track = file.log_header + log_track_offset;
    if (header.u8(log_track_offset) != 2) return;
    file.log_session = file.log_header + log_session_offset;
    if (header.u8(log_session_offset) != 3) return;
    file.log_records = file.log_header + log_records_offset;
    file.log_records_length = static_cast<int32_t>(total - game_length - log_fixed_size);
    // The log's checksum covers the header through the records, without the 12-byte trailer. The
    // game data's checksum is compared with the value at offset 36 of the header.
    const int32_t log_length = static_cast<int32_t>(total - game_length - log_trailer_size);
    file.log_valid = log_checksum(file.log_header, log_length) == stored_log_checksum ? 1 : 0;
    file.file_valid = log_checksum(file.data, file.data_length) == header.u32(36) ? 1 : 0;
}

}  // namespace quelbix
