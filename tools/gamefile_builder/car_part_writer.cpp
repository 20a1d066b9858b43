// Driver aids, controller fields, setup area and plank values of a game
// state image, at the games' own positions.
#include "car_part_writer.h"

namespace quelbix::builder {
namespace {

// Version groups: GP3 1.00 and 1.13, GP3 2.00, GP4.
std::size_t by_group(int version, std::size_t early, std::size_t gp3_2, std::size_t gp4) {
    // Up to gp3_113 takes `early`, exactly gp3_200 takes `gp3_2`, and any other version takes
    // `gp4`.
    return version <= gp3_113 ? early : (version == gp3_200 ? gp3_2 : gp4);
}

// clang-format off
// Aid words.
std::size_t aids_on_at(int v)        { return by_group(v, 0x15028, 0x16356, 0x16364); }  // block field
// An absolute position in the fixed game area; aid_words writes it without block_pos, unlike
// aids_on_at.
std::size_t aids_confirmed_at(int v) { return by_group(v, 0x20A66, 0x222E4, 0x2260A); }

// Aid records: a hotlap's at the start of block 2, a GP3 1.00/1.13 saved game's fixed.
constexpr std::size_t block2_start[5]     = {0x43804, 0x43964, 0x4A1CA, 0x5CC3C, 0x5CC3C};
// Indexed by state.version(), with entries only for the two versions up to gp3_113;
// saved_game_aid_records returns before indexing for later versions.
constexpr std::size_t saved_records_at[2] = {0x4F2E0, 0x4F4F0};
// With the 7-byte records of those versions this is 560 records.
constexpr std::size_t saved_records_length = 3920;

// Controller fields of a car record.
constexpr std::size_t aid_flags_at = 120, modes_at = 230, sh_at = 376, lsz_steering_at = 378,
                      lsz_throttle_at = 379, max_lock_at = 464, rwcs_at = 465, lsz_brake_at = 466,
                      lsz_clutch_at = 467;

// Setup area: per car 4 bytes, then one 228-byte TrackSetups per track slot.
std::size_t setup_area_at(int v) { return v <= gp3_113 ? 584 : 700; }
// Per car this gives 4 + 228 × 16 = 3652 bytes before GP3 2.00 and 4 + 228 × 17 = 3880 bytes
// after.
std::size_t track_slots(int v)   { return v <= gp3_113 ? 16 : 17; }

// Plank values: 22 u32 per wheel.
std::size_t planks_at(int v)     { return by_group(v, 0x17608, 0x18622, 0x18630); }
// clang-format on

}  // namespace

void aid_words(GameState& state, int block, uint16_t on, uint16_t confirmed) {
    // `on` is relative to the given state block, while `confirmed` goes to the same absolute place
    // whatever the block.
    state.bytes().u16(state.block_pos(block, aids_on_at(state.version())), on);
    state.bytes().u16(aids_confirmed_at(state.version()), confirmed);
}

std::size_t aid_record_size(const GameState& state) { return state.version() >= gp4_100 ? 8 : 7; }

// Writes lo at the start of block 2 and hi 4 bytes after it, with no check against the records
// that follow.
void hotlap_aid_bounds(GameState& state, uint32_t lo, uint32_t hi) {
    const std::size_t p = block2_start[state.version()];
    state.bytes().u32(p, lo).u32(p + 4, hi);
}

void hotlap_aid_records(GameState& state, std::span<const uint8_t> aid_bytes, uint32_t lo) {
    const std::size_t size = aid_record_size(state);
    // hi is lo plus the records' total length: three aid bytes on GP4 with the default lo
    // 0x00A00000 give hi 0x00A00018.
    hotlap_aid_bounds(state, lo, lo + static_cast<uint32_t>(aid_bytes.size() * size));
    // Records begin past the two 4-byte bounds. Each given byte goes to byte 1 of its record, and
    // the other bytes are left as they were.
    const std::size_t first = block2_start[state.version()] + 8;
    for (std::size_t i = 0; i < aid_bytes.size(); ++i) state.bytes().u8(first + i * size + 1, aid_bytes[i]);
}

void saved_game_aid_records(GameState& state, uint8_t fill, std::span<const uint8_t> aid_bytes) {
    if (state.version() > gp3_113) return;  // later versions keep none
    const std::size_t first = saved_records_at[state.version()];
    const std::size_t size = aid_record_size(state);
    // The loop runs over all 560 records. Given bytes beyond that count are ignored.
    for (std::size_t i = 0; i < saved_records_length / size; ++i) {
        const uint8_t value = i < aid_bytes.size() ? aid_bytes[i] : fill;
        state.bytes().u8(first + i * size + 1, value);
    }
}

// Offsets are within the car record that CarWriter addresses, not within the image.
Controller& Controller::aid_flags(uint8_t flags) {
    car_.u8(aid_flags_at, flags);
    return *this;
}
Controller& Controller::modes(uint8_t modes) {
    car_.u8(modes_at, modes);
    return *this;
}
Controller& Controller::lsz(uint8_t clutch, uint8_t brake, uint8_t throttle, uint8_t steering) {
    car_.u8(lsz_clutch_at, clutch).u8(lsz_brake_at, brake).u8(lsz_throttle_at, throttle).u8(lsz_steering_at, steering);
    return *this;
}
Controller& Controller::sh_percentage(uint8_t percent) {
    car_.u8(sh_at, percent);
    return *this;
}
Controller& Controller::max_lock_raw(uint8_t raw) {
    car_.u8(max_lock_at, raw);
    return *this;
}
Controller& Controller::rwcs_percentage(uint8_t percent) {
    car_.u8(rwcs_at, percent);
    return *this;
}

CarSetupWriter& CarSetupWriter::wings(uint8_t front, uint8_t rear) {
    state_.bytes().u8(pos_, front).u8(pos_ + 1, rear);
    return *this;
}
CarSetupWriter& CarSetupWriter::gear_bytes(const std::array<uint8_t, 6>& bytes) {
    state_.bytes().raw(pos_ + 2, bytes);
    return *this;
}
CarSetupWriter& CarSetupWriter::gears(const std::array<uint8_t, 6>& values, uint8_t seventh) {
    // The seventh gear is stored as seventh - 17 in the top bits of the six
    // gear bytes, the first byte's top bit lowest.
    const unsigned code = seventh == 0 ? 0 : static_cast<unsigned>(seventh - 17);
    std::array<uint8_t, 6> bytes{};
    // Gear values are masked to 7 bits so that they cannot disturb the code bit.
    for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>((values[i] & 0x7F) | (((code >> i) & 1) << 7));
    return gear_bytes(bytes);
}
CarSetupWriter& CarSetupWriter::brake_balance(uint8_t eighths) {
    state_.bytes().u8(pos_ + 9, eighths);
    return *this;
}
CarSetupWriter& CarSetupWriter::stops(uint8_t count, const std::array<uint8_t, 4>& percent) {
    // Count at +10 and percentages at +12 to +15; byte +11 is not written.
    state_.bytes().u8(pos_ + 10, count).raw(pos_ + 12, percent);
    return *this;
}
CarSetupWriter& CarSetupWriter::auto_stops(uint8_t count, const std::array<uint8_t, 4>& percent) {
    state_.bytes().u8(pos_ + 51, count).raw(pos_ + 52, percent);
    return *this;
}
CarSetupWriter& CarSetupWriter::advanced(int wheel, const std::array<uint8_t, 7>& values) {
    // Seven arrays of four bytes, one byte per wheel.
    for (std::size_t k = 0; k < 7; ++k) state_.bytes().u8(pos_ + 16 + 4 * k + wheel, values[k]);
    return *this;
}
CarSetupWriter& CarSetupWriter::arb(uint8_t front_index, uint8_t rear_index) {
    // Stored rear first at +44, front at +46, the reverse of the argument order. diff likewise
    // puts b at +45 before a at +47.
    state_.bytes().u8(pos_ + 46, front_index).u8(pos_ + 44, rear_index);
    return *this;
}
CarSetupWriter& CarSetupWriter::diff(uint8_t a, uint8_t b, uint8_t level) {
    state_.bytes().u8(pos_ + 47, a).u8(pos_ + 45, b).u8(pos_ + 48, level);
    return *this;
}
CarSetupWriter& CarSetupWriter::tyre_type(uint8_t tyre) {
    state_.bytes().u8(pos_ + 50, tyre);
    return *this;
}

TrackSetupsWriter::TrackSetupsWriter(GameState& state, int car_id, int track_index) : state_(state) {
    const int v = state.version();
    const std::size_t per_car = 4 + 228 * track_slots(v);
    // Car ids are 1-based, and the car's 4 leading bytes are skipped. On GP4, car 5 and track 3
    // give 700 + 4 × 3880 + 4 + 684 = 16908.
    pos_ = setup_area_at(v) + (car_id - 1) * per_car + 4 + 228 * static_cast<std::size_t>(track_index);
}

TrackSetupsWriter& TrackSetupsWriter::selected(uint8_t number) {
    state_.bytes().u8(pos_, number);
    return *this;
}
TrackSetupsWriter& TrackSetupsWriter::auto_pit(bool on) {
    state_.bytes().u8(pos_ + 1, on ? 1 : 0);
    return *this;
}
TrackSetupsWriter& TrackSetupsWriter::two_setups(bool on) {
    state_.bytes().u8(pos_ + 2, on ? 1 : 0);
    return *this;
}
TrackSetupsWriter& TrackSetupsWriter::in_track_file(uint8_t bits) {
    state_.bytes().u8(pos_ + 3, bits);
    return *this;
}
// The four 56-byte setups follow the four flag bytes, so 4 + 4 × 56 fills the 228 bytes exactly.
CarSetupWriter TrackSetupsWriter::setup(int number) { return CarSetupWriter(state_, pos_ + 4 + 56 * number); }

void plank_value(GameState& state, int wheel, int car_id, uint32_t raw) {
    // Each wheel has 22 u32 values, or 88 bytes: car c of wheel w is at 88w + 4(c − 1).
    state.bytes().u32(planks_at(state.version()) + 88 * wheel + 4 * (car_id - 1), raw);
}

}  // namespace quelbix::builder
