// The extended lap log behind the game data: three fixed records, the record
// stream and the trailer (log checksum, game-data length, magic).
#include "gamefile_builder.h"

namespace quelbix::builder {
namespace {

// These are the sizes of the three fixed records; the constructor sets each one's first byte to
// its type, 1, 2 or 3.
constexpr std::size_t header_size = 52, track_size = 68, session_size = 39;

// Reads the first two bytes as a little-endian word. Any unlisted word, 81 included, and data
// shorter than two bytes all give gp3_100.
int version_from_word(std::span<const uint8_t> data) {
    if (data.size() < 2) return gp3_100;
    switch (data[0] | (data[1] << 8)) {
        case 83: return gp4_100;
        case 94: return gp3_113;
        case 181: return gp3_200;
        default: return gp3_100;
    }
}

}  // namespace

ExtendedLog::ExtendedLog() : header_(header_size), track_(track_size), session_(session_size) {
    header_.u8(0, 1);
    track_.u8(0, 2);
    session_.u8(0, 3);
    log_version(1, 0);
}

ExtendedLog& ExtendedLog::log_version(uint8_t major, uint8_t minor) {
    header_.u8(1, major).u8(2, minor);
    return *this;
}

ExtendedLog& ExtendedLog::recorded_version(int game_version) {
    header_.u8(40, static_cast<uint8_t>(game_version - 1));
    has_recorded_version_ = true;
    return *this;
}

ExtendedLog& ExtendedLog::track_name(std::string_view name) {
    track_.text(28, name, 40);
    return *this;
}

ExtendedLog& ExtendedLog::append_record(std::span<const uint8_t> record) {
    stream_.append(record);
    return *this;
}

std::vector<uint8_t> ExtendedLog::attach_to(std::span<const uint8_t> game_data) const {
    // Works on a copy, so attach_to stays const and can be called again; the derived version and
    // the game-data checksum at 36 go only into this copy.
    Bytes header = header_;
    if (!has_recorded_version_) header.u8(40, static_cast<uint8_t>(version_from_word(game_data) - 1));
    uint32_t file_sum = log_checksum(game_data);
    if (bad_file_checksum_) file_sum ^= 1;
    header.u32(36, file_sum);

    Bytes log;
    log.append(header.span()).append(track_.span()).append(session_.span()).append(stream_.span());
    // Covers the three fixed records and the stream only, not the game data or the trailer.
    uint32_t log_sum = log_checksum(log.span());
    if (bad_log_checksum_) log_sum ^= 1;

    Bytes out;
    out.append(game_data).append(log.span());
    // The trailer holds three little-endian words: the log checksum, the game-data length (or the
    // override), then the magic.
    const std::size_t trailer = out.size();
    out.u32(trailer, log_sum);
    out.u32(trailer + 4, has_length_override_ ? length_override_ : static_cast<uint32_t>(game_data.size()));
    out.u32(trailer + 8, magic_);
    return std::move(out.vector());
}

std::vector<uint8_t> ExtendedLog::attach_to(const GameState& state) const {
    if (has_recorded_version_) return attach_to(state.bytes().span());
    // A copy takes the state's version, so this log keeps its flag unset and can still be attached
    // to states of other versions.
    ExtendedLog recorded = *this;
    recorded.recorded_version(state.version());
    return recorded.attach_to(state.bytes().span());
}

std::vector<uint8_t> simple_lap_record(uint32_t split1, uint32_t split2, uint32_t lap_time) {
    Bytes record(73);
    // The record starts with type byte 4. Bytes 1 to 12 and those after 24 stay zero.
    record.u8(0, 4).u32(13, split1).u32(17, split2).u32(21, lap_time);
    return std::move(record.vector());
}

}  // namespace quelbix::builder
