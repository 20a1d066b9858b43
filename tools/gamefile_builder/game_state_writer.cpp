// The game state image of each version. Positions are those of the games'
// memory images: the leading fields, the fixed game area, and three state
// blocks with their car tables.
#include <algorithm>

#include "gamefile_builder.h"

namespace quelbix::builder {
namespace {

// Version groups: GP3 1.00 and 1.13, GP3 2.00, GP4.
int group(int version) { return version <= gp3_113 ? 0 : (version == gp3_200 ? 1 : 2); }

// One field's position per version group. Calling it with a version picks early (GP3 1.00/1.13),
// gp3_2 (GP3 2.00) or gp4 (both GP4 versions); for example, race_laps_at(gp4_102) gives 0x15606.
struct At {
    std::size_t early, gp3_2, gp4;
    std::size_t operator()(int version) const {
        const int g = group(version);
        return g == 0 ? early : (g == 1 ? gp3_2 : gp4);
    }
};

// clang-format off
constexpr At hotlap_flag_at          {0x141B8, 0x155DE, 0x155E2};
constexpr At race_laps_at            {0x141CE, 0x155FE, 0x15606};
constexpr At race_laps_done_at       {0x141D4, 0x15604, 0x1560C};
constexpr At session_minutes_left_at {0x141D6, 0x15606, 0x1560E};
constexpr At session_minutes_at      {0x141D8, 0x15608, 0x15610};
constexpr At session_code_at         {0x141E0, 0x15611, 0x15619};
constexpr At session_started_at      {0x141E5, 0x15616, 0x1561E};
constexpr At car_numbers_at          {0x13DC2, 0x151CE, 0x151CE};
constexpr At driver_names_at         {0x13E88, 0x152AC, 0x152AC};
constexpr At team_names_at           {0x14098, 0x154BC, 0x154BC};
constexpr At engine_names_at         {0x14127, 0x1554B, 0x1554B};
constexpr At qualify_times_at        {0x14512, 0x1583C, 0x15844};
constexpr At race_order_at           {0x1461A, 0x15944, 0x1594C};
constexpr At grid_order_at           {0x14630, 0x1595A, 0x15962};
constexpr At fastest_order_at        {0x143C8, 0x1E0E2, 0x1E408};  // GP3 2.00 and GP4: in a block
// The player offset, race time origin and car table positions are block-0 positions; block_pos
// shifts them into blocks 1 and 2.
constexpr At player_offset_at        {0x14F94, 0x162C6, 0x162D0};
constexpr At race_time_origin_at     {0x14FA8, 0x162DA, 0x162E8};
constexpr At car_table_at            {0x17978, 0x18992, 0x189A0};
// These two are a car record's length and an offset inside a record, not image positions.
constexpr At record_size             {932, 1016, 1052};
constexpr At position_byte_at        {925, 1009, 1045};

// Rows are versions 0 to 4 and columns are blocks 0 to 2. Only differences from column 0 are used,
// as shifts of a block-0 position: on GP4 1.00 block 1 lies 319444 − 90816 = 228628 bytes after
// block 0.
constexpr std::size_t blocks[5][3] = {
    {85900, 228648, 276484},
    {85900, 228824, 276836},
    {90806, 244754, 303562},
    {90816, 319444, 379964},
    {90816, 319444, 379964},
};
// Room for every field the report reads: the end of block 2's aid records,
// and for GP3 1.00/1.13 the end of the saved game's aid records.
constexpr std::size_t image_size[5] = {330000, 330000, 306000, 382000, 382000};
// GP4 1.00 writes 81, the same word as GP3 1.00, so the word alone does not separate them.
constexpr uint16_t version_words[5] = {81, 94, 181, 81, 83};
// clang-format on

}  // namespace

// Out-of-range versions are clamped to 0..4 before any table is indexed, so version 7 builds a GP4
// 1.02 image and version −1 a GP3 1.00 one.
GameState::GameState(int version) : version_(std::clamp(version, 0, 4)), bytes_(image_size[std::clamp(version, 0, 4)]) {
    bytes_.u16(0, version_words[version_]);
}

// Overwrites the word the constructor wrote; version_ and every field position stay those of the
// constructed version.
GameState& GameState::version_word(uint16_t word) {
    bytes_.u16(0, word);
    return *this;
}
GameState& GameState::track_index(uint32_t index) {
    bytes_.u32(4, index);
    return *this;
}
GameState& GameState::race_type(int32_t type) {
    bytes_.u32(8, static_cast<uint32_t>(type));
    return *this;
}
GameState& GameState::level(uint16_t level) {
    bytes_.u16(14, level);
    return *this;
}
GameState& GameState::spread(uint16_t spread) {
    bytes_.u16(16, spread);
    return *this;
}
GameState& GameState::race_distance_percent(uint16_t percent) {
    bytes_.u16(18, percent);
    return *this;
}
GameState& GameState::qualify_minutes(uint16_t minutes) {
    bytes_.u16(20, minutes);
    return *this;
}
GameState& GameState::practice_minutes(uint16_t friday, uint16_t saturday) {
    bytes_.u16(22, friday).u16(24, saturday);
    return *this;
}
GameState& GameState::warmup_minutes(uint16_t minutes) {
    bytes_.u16(26, minutes);
    return *this;
}
GameState& GameState::weather(bool custom, uint8_t rain_probability) {
    bytes_.u8(36, custom ? 1 : 0).u8(37, rain_probability);
    return *this;
}
GameState& GameState::frame_time(uint32_t units) {
    bytes_.u32(40, units);
    return *this;
}

GameState& GameState::hotlap(bool on) {
    // From here on, positions come from the At tables, resolved with the clamped version_.
    bytes_.u8(hotlap_flag_at(version_), on ? 1 : 0);
    return *this;
}
GameState& GameState::race_laps(uint16_t laps, uint16_t done) {
    bytes_.u16(race_laps_at(version_), laps).u16(race_laps_done_at(version_), done);
    return *this;
}
GameState& GameState::session_minutes(uint16_t minutes, uint16_t left) {
    bytes_.u16(session_minutes_at(version_), minutes).u16(session_minutes_left_at(version_), left);
    return *this;
}
GameState& GameState::session_code(uint8_t code) {
    bytes_.u8(session_code_at(version_), code);
    return *this;
}
GameState& GameState::session_started(bool started) {
    bytes_.u8(session_started_at(version_), started ? 1 : 0);
    return *this;
}

GameState& GameState::car_number(int car_id, uint8_t number) {
    // car_id is 1-based, so on GP3 2.00 car 22's number lands at 0x151CE + 21.
    bytes_.u8(car_numbers_at(version_) + std::size_t(car_id - 1), number);
    return *this;
}
GameState& GameState::driver_name(int car_id, std::string_view name) {
    // Names use 24-byte slots; on GP4, car 3 starts at 0x152AC + 48.
    bytes_.text(driver_names_at(version_) + std::size_t(car_id - 1) * 24, name, 24);
    return *this;
}
GameState& GameState::team(int team_index, std::string_view team, std::string_view engine) {
    // Team and engine tables both use 13-byte slots indexed from 0, at different bases.
    bytes_.text(team_names_at(version_) + std::size_t(team_index) * 13, team, 13);
    bytes_.text(engine_names_at(version_) + std::size_t(team_index) * 13, engine, 13);
    return *this;
}
GameState& GameState::qualify_lap_time(int car_id, uint32_t ms) {
    bytes_.u32(qualify_times_at(version_) + std::size_t(car_id - 1) * 4, ms);
    return *this;
}
GameState& GameState::race_order(std::span<const uint8_t> id_bytes) {
    // At most 22 id bytes are copied; a shorter span writes only its own length and leaves the
    // bytes after it unchanged.
    bytes_.raw(race_order_at(version_), id_bytes.first(std::min<std::size_t>(22, id_bytes.size())));
    return *this;
}
GameState& GameState::grid_order(std::span<const uint8_t> id_bytes) {
    bytes_.raw(grid_order_at(version_), id_bytes.first(std::min<std::size_t>(22, id_bytes.size())));
    return *this;
}
GameState& GameState::fastest_lap_order(int block, std::span<const uint8_t> id_bytes) {
    // GP3 1.00/1.13 have one fastest-lap table at a fixed position and ignore block. Later
    // versions have one table per state block, shifted like the other block fields.
    const std::size_t pos =
        group(version_) == 0 ? fastest_order_at(version_) : block_pos(block, fastest_order_at(version_));
    bytes_.raw(pos, id_bytes.first(std::min<std::size_t>(22, id_bytes.size())));
    return *this;
}

// block indexes the version's row directly and must be 0, 1 or 2; block 0 returns block0_pos
// unchanged.
std::size_t GameState::block_pos(int block, std::size_t block0_pos) const {
    return block0_pos + blocks[version_][block] - blocks[version_][0];
}
std::size_t GameState::car_record_size() const { return record_size(version_); }
// Slot n begins n record sizes after the block's car table; on GP3 2.00, slot 2 of block 0 is at
// 0x18992 + 2 × 1016.
std::size_t GameState::car_pos(int block, int slot) const {
    return block_pos(block, car_table_at(version_)) + std::size_t(slot) * car_record_size();
}
// The writer keeps a reference to this state, so it must not outlive it.
CarWriter GameState::car(int block, int slot) { return CarWriter(*this, car_pos(block, slot)); }

GameState& GameState::player_car_offset(int block, uint32_t raw) {
    bytes_.u32(block_pos(block, player_offset_at(version_)), raw);
    return *this;
}
GameState& GameState::player_slot(int block, int slot) {
    // The stored offset is 4 plus slot × record size, so slot 0 is stored as 4 and slot 7 on GP4
    // as 4 + 7 × 1052 = 7368.
    return player_car_offset(block, static_cast<uint32_t>(4 + std::size_t(slot) * car_record_size()));
}
GameState& GameState::race_time_origin(int block, uint32_t ms) {
    bytes_.u32(block_pos(block, race_time_origin_at(version_)), ms);
    return *this;
}

// ---------------------------------------------------------- car records ---

CarWriter& CarWriter::u8(std::size_t field, uint8_t v) {
    // Field offsets are relative to the record; they are added to its start in the state's shared
    // image.
    state_.bytes().u8(pos_ + field, v);
    return *this;
}
CarWriter& CarWriter::u16(std::size_t field, uint16_t v) {
    state_.bytes().u16(pos_ + field, v);
    return *this;
}
CarWriter& CarWriter::u32(std::size_t field, uint32_t v) {
    state_.bytes().u32(pos_ + field, v);
    return *this;
}

// These offsets are the same in every version's record; only the position byte moves with the
// version.
CarWriter& CarWriter::id_byte(uint8_t id) { return u8(0x7C, id); }
CarWriter& CarWriter::last_lap(uint32_t split1, uint32_t split2, uint32_t time) {
    return u32(0x20, split1).u32(0x24, split2).u32(0x28, time);
}
CarWriter& CarWriter::best_lap(uint32_t split1, uint32_t split2, uint32_t time) {
    return u32(0x2C, split1).u32(0x30, split2).u32(0x34, time);
}
CarWriter& CarWriter::fuel(uint16_t sixty_fourths) { return u16(0x60, sixty_fourths); }
CarWriter& CarWriter::lap_counter(uint8_t counter) { return u8(0x70, counter); }
CarWriter& CarWriter::sector_phase(uint8_t phase) { return u8(0x74, phase); }
CarWriter& CarWriter::failure(uint8_t lap, uint8_t type, uint8_t wheel) {
    u8(0x9E, lap).u8(0x84, type).u8(0x75, wheel);
    // Reads the current flags byte so that bit 0x10 is added without clearing bits that are
    // already set.
    return state_flags_b(static_cast<uint8_t>(state_.bytes().at(pos_ + 0x8D) | 0x10));
}
CarWriter& CarWriter::state_flags_a(uint8_t flags) { return u8(0x7A, flags); }
CarWriter& CarWriter::state_flags_b(uint8_t flags) { return u8(0x8D, flags); }
CarWriter& CarWriter::tyre_type(uint8_t tyre) { return u8(0x7F, tyre); }
CarWriter& CarWriter::weight_lb(uint16_t pounds) { return u16(0xB2, pounds); }
CarWriter& CarWriter::race_time(uint32_t ms) { return u32(0xC0, ms); }
CarWriter& CarWriter::power(uint16_t units) { return u16(0xF6, units); }
CarWriter& CarWriter::race_position(int position) {
    // Stored as (position − 1) × 2, so position 1 stores 0 and position 3 stores 4.
    return u8(position_byte_at(state_.version()), static_cast<uint8_t>((position - 1) * 2));
}

}  // namespace quelbix::builder
