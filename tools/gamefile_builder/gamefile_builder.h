// Builder of GP3/GP4 game files for tests, benchmarks and the shipped
// samples: the container (magic, type byte, stored or LZ-compressed data,
// checksum pair plain or GP4-adjusted), the game state of every version with
// each field the report reads at its version's position, and the extended
// lap log with its trailer and checksums.
//
// Field positions here are written down independently of the analyser's
// own tables, so that a wrong position on either side shows up in the tests.
//
//   GameState state(builder::gp4_100);
//   state.hotlap(true).session_started(true).track_index(3);
//   state.player_slot(1, 7).car(1, 7).id_byte(0x45).last_lap(31000, 62000, 83456);
//   std::vector<uint8_t> file = make_game_file(state.bytes(), {.file_type = 14});
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelbix::builder {

// Game versions (the analyser's numbering).
constexpr int gp3_100 = 0, gp3_113 = 1, gp3_200 = 2, gp4_100 = 3, gp4_102 = 4;

// ---------------------------------------------------------------- bytes ---

// A growable byte image with little-endian writers; writing past the end
// grows it with zeros.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::size_t size) : data_(size, 0) {}

    Bytes& u8(std::size_t pos, uint8_t v);
    Bytes& u16(std::size_t pos, uint16_t v);
    Bytes& u32(std::size_t pos, uint32_t v);
    // Text into a field of `field_size` bytes: cut to the field, zero-padded
    // (a text of the field's full size gets no terminating zero).
    Bytes& text(std::size_t pos, std::string_view s, std::size_t field_size);
    Bytes& raw(std::size_t pos, std::span<const uint8_t> bytes);
    Bytes& append(std::span<const uint8_t> bytes);
    void resize(std::size_t size) { data_.resize(size, 0); }

    std::size_t size() const { return data_.size(); }
    uint8_t at(std::size_t pos) const { return data_.at(pos); }
    const std::vector<uint8_t>& vector() const { return data_; }
    std::vector<uint8_t>& vector() { return data_; }
    std::span<const uint8_t> span() const { return data_; }

private:
    void reserve_to(std::size_t end) {
        if (data_.size() < end) data_.resize(end, 0);
    }
    std::vector<uint8_t> data_;
};

// ----------------------------------------------------- checksums and LZ ---

// The games' 16-bit pair over header and stored data.
void game_checksum_pair(std::span<const uint8_t> bytes, uint16_t& a, uint16_t& b);
// The extended log's checksum (seed byte 0xA5, XOR constant 0x9E3779B9).
uint32_t log_checksum(std::span<const uint8_t> bytes);
// An LZ compressor whose output the games' expander reads back: literals and
// back references of 3 to 10 bytes up to 8192 bytes back.
std::vector<uint8_t> lz_compress(std::span<const uint8_t> data);

// ------------------------------------------------------------ container ---

struct ContainerOptions {
    uint32_t magic = 0x853da1be;     // or 0xabadfeed
    uint8_t file_type = 14;          // bits 0-5 of the type byte
    bool compressed = true;          // bit 7: data stored LZ-compressed
    bool bit6 = false;               // bit 6, ignored by the games
    bool adjusted_checksum = false;  // pair stored plus 0x8065 / 0x8465 (GP4)
    std::array<uint8_t, 27> rest{};  // header bytes 5 to 31
};

// Adjusted checksum by default for GP4 versions.
ContainerOptions container_for(int version, uint8_t file_type, bool compressed = true);

// A whole file: 32-byte header, the (compressed) data, checksum words A and B.
std::vector<uint8_t> make_game_file(std::span<const uint8_t> game_data, const ContainerOptions& options);
// The same with data already in its stored form (for broken LZ streams).
std::vector<uint8_t> make_container(std::span<const uint8_t> stored_data, const ContainerOptions& options);

// ----------------------------------------------------------- game state ---

class GameState;

// One car record in a state block's car table.
class CarWriter {
public:
    CarWriter(GameState& state, std::size_t pos) : state_(state), pos_(pos) {}
    std::size_t pos() const { return pos_; }

    CarWriter& id_byte(uint8_t id);  // bits 0-5 id, 0xC0 player flags
    CarWriter& last_lap(uint32_t split1, uint32_t split2, uint32_t time);
    CarWriter& best_lap(uint32_t split1, uint32_t split2, uint32_t time);
    CarWriter& fuel(uint16_t sixty_fourths);
    CarWriter& lap_counter(uint8_t counter);  // laps completed + 1
    CarWriter& sector_phase(uint8_t phase);
    CarWriter& failure(uint8_t lap, uint8_t type, uint8_t wheel);  // also sets flag 0x10
    CarWriter& state_flags_a(uint8_t flags);
    CarWriter& state_flags_b(uint8_t flags);
    CarWriter& tyre_type(uint8_t tyre);
    CarWriter& weight_lb(uint16_t pounds);
    CarWriter& race_time(uint32_t ms);
    CarWriter& power(uint16_t units);
    CarWriter& race_position(int position);  // 1-based
    // Any other byte of the record.
    CarWriter& u8(std::size_t field, uint8_t v);
    CarWriter& u16(std::size_t field, uint16_t v);
    CarWriter& u32(std::size_t field, uint32_t v);

private:
    GameState& state_;
    std::size_t pos_;
};

// The expanded game data of one version. Starts as a zeroed image long enough
// for every field the report reads, with the version word written.
class GameState {
public:
    explicit GameState(int version);

    int version() const { return version_; }
    Bytes& bytes() { return bytes_; }
    const Bytes& bytes() const { return bytes_; }

    // Leading fields.
    GameState& version_word(uint16_t word);
    GameState& track_index(uint32_t index);
    GameState& race_type(int32_t type);
    GameState& level(uint16_t level);
    GameState& spread(uint16_t spread);
    GameState& race_distance_percent(uint16_t percent);
    GameState& qualify_minutes(uint16_t minutes);
    GameState& practice_minutes(uint16_t friday, uint16_t saturday);
    GameState& warmup_minutes(uint16_t minutes);
    GameState& weather(bool custom, uint8_t rain_probability);
    GameState& frame_time(uint32_t units);

    // Session fields.
    GameState& hotlap(bool on);
    GameState& race_laps(uint16_t laps, uint16_t done);
    GameState& session_minutes(uint16_t minutes, uint16_t left);
    GameState& session_code(uint8_t code);
    GameState& session_started(bool started);

    // Per-car tables; car ids 1 to 22, team index 0 to 10.
    GameState& car_number(int car_id, uint8_t number);
    GameState& driver_name(int car_id, std::string_view name);
    GameState& team(int team_index, std::string_view team, std::string_view engine);
    GameState& qualify_lap_time(int car_id, uint32_t ms);
    GameState& race_order(std::span<const uint8_t> id_bytes);
    GameState& grid_order(std::span<const uint8_t> id_bytes);
    GameState& fastest_lap_order(int block, std::span<const uint8_t> id_bytes);
    // A full field of 22 cars: numbers, drivers and teams, as a league
    // would have them.
    GameState& standard_field();

    // State blocks 0 to 2, at their real positions (the builder never folds
    // blocks together, whatever the file type).
    std::size_t block_pos(int block, std::size_t block0_pos) const;
    std::size_t car_record_size() const;
    std::size_t car_pos(int block, int slot) const;
    CarWriter car(int block, int slot);
    // The player's record offset, raw or as "slot n".
    GameState& player_car_offset(int block, uint32_t raw);
    GameState& player_slot(int block, int slot);
    GameState& race_time_origin(int block, uint32_t ms);

private:
    int version_;
    Bytes bytes_;
};

// ------------------------------------------------------ extended lap log ---

// The log the add-on appends: header (52 bytes), track (68) and session (39)
// records, the record stream, and the 12-byte trailer.
class ExtendedLog {
public:
    ExtendedLog();  // log version 1.0, the three record types set

    Bytes& header() { return header_; }    // type 1
    Bytes& track() { return track_; }      // type 2
    Bytes& session() { return session_; }  // type 3
    Bytes& stream() { return stream_; }

    ExtendedLog& log_version(uint8_t major, uint8_t minor);
    // Stored as version - 1. Unless set, attach_to() records the version the
    // game data's version word tells (81 counts as GP3 1.00).
    ExtendedLog& recorded_version(int game_version);
    ExtendedLog& track_name(std::string_view name);  // 40-byte field at 28
    ExtendedLog& append_record(std::span<const uint8_t> record);

    // Damage for tests.
    ExtendedLog& corrupt_log_checksum() {
        bad_log_checksum_ = true;
        return *this;
    }
    ExtendedLog& corrupt_file_checksum() {
        bad_file_checksum_ = true;
        return *this;
    }
    ExtendedLog& trailer_length(uint32_t length) {
        length_override_ = length;
        has_length_override_ = true;
        return *this;
    }
    ExtendedLog& trailer_magic(uint32_t magic) {
        magic_ = magic;
        return *this;
    }

    // Game data + log + trailer; fills in both checksums (the game-data
    // checksum at header position 36 unless corrupted).
    std::vector<uint8_t> attach_to(std::span<const uint8_t> game_data) const;
    // The same, recording the state's own version unless one was set (the
    // version word alone cannot tell GP4 1.00 from GP3 1.00).
    std::vector<uint8_t> attach_to(const GameState& state) const;

private:
    Bytes header_, track_, session_, stream_;
    bool bad_log_checksum_ = false, bad_file_checksum_ = false, has_length_override_ = false;
    uint32_t length_override_ = 0;
    uint32_t magic_ = 0x900D1337;
    bool has_recorded_version_ = false;
};

// A lap record of the stream as the car report reads it from a hotlap's
// first record: 73 bytes of type 4, splits at 13 and 17, lap time at 21.
std::vector<uint8_t> simple_lap_record(uint32_t split1, uint32_t split2, uint32_t lap_time);

}  // namespace quelbix::builder
