// The car part of a game state beyond the car report: the driver-aid words
// and aid records, the controller fields of a car record, the per-car setup
// area (TrackSetups with four CarSetups per track slot) and the plank
// values. Positions are written down here independently of the analyser.
//
//   GameState state(builder::gp4_100);
//   builder::aid_words(state, 1, 0x0001, 0x0003);
//   builder::Controller(state.car(1, 0)).modes(0x11).lsz(40, 0, 0, 0);
//   builder::TrackSetupsWriter t(state, 5, 3);   // car id 5, track index 3
//   t.selected(1).setup(1).wings(12, 20).brake_balance(16);
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "gamefile_builder.h"

namespace quelbix::builder {

// ------------------------------------------------------------ aid words ---

// `on` into the state block (1 for hotlaps, 0 for saved games), `confirmed`
// into the fixed game area.
void aid_words(GameState& state, int block, uint16_t on, uint16_t confirmed);

// Size of one aid record of the state's version: 7 before GP4, 8 from GP4 on.
std::size_t aid_record_size(const GameState& state);

// A hotlap's aid records at the start of state block 2: the bounds lo and
// lo + records x size, then one record per given byte 1.
void hotlap_aid_records(GameState& state, std::span<const uint8_t> aid_bytes, uint32_t lo = 0x00A00000);
// The two bounds as stored, for damaged files.
void hotlap_aid_bounds(GameState& state, uint32_t lo, uint32_t hi);
// A GP3 1.00 or 1.13 saved game's 3920 bytes of records: every record gets
// `fill` at byte 1, then the given bytes replace the first records'.
void saved_game_aid_records(GameState& state, uint8_t fill, std::span<const uint8_t> aid_bytes = {});

// ----------------------------------------------------- controller fields ---

// Controller fields of one car record.
class Controller {
public:
    explicit Controller(CarWriter car) : car_(car) {}

    Controller& aid_flags(uint8_t flags);  // 0x20: steering help on
    Controller& modes(uint8_t modes);      // bit k analog mode, bit 4+k analog device
    // lsz percentages in report order.
    Controller& lsz(uint8_t clutch, uint8_t brake, uint8_t throttle, uint8_t steering);
    Controller& sh_percentage(uint8_t percent);
    Controller& max_lock_raw(uint8_t raw);
    Controller& rwcs_percentage(uint8_t percent);

private:
    CarWriter car_;
};

// ------------------------------------------------------------ setup area ---

// One CarSetup (56 bytes) at a position of the state's image.
class CarSetupWriter {
public:
    CarSetupWriter(GameState& state, std::size_t pos) : state_(state), pos_(pos) {}
    std::size_t pos() const { return pos_; }

    CarSetupWriter& wings(uint8_t front, uint8_t rear);
    // The six gear bytes as stored (top bits: the seventh-gear code).
    CarSetupWriter& gear_bytes(const std::array<uint8_t, 6>& bytes);
    // Gears 1 to 6 and a seventh gear (0: none), coded as the game does.
    CarSetupWriter& gears(const std::array<uint8_t, 6>& values, uint8_t seventh);
    CarSetupWriter& brake_balance(uint8_t eighths);
    CarSetupWriter& stops(uint8_t count, const std::array<uint8_t, 4>& percent);
    CarSetupWriter& auto_stops(uint8_t count, const std::array<uint8_t, 4>& percent);
    // The seven advanced values of one wheel (0 lr, 1 rr, 2 lf, 3 rf).
    CarSetupWriter& advanced(int wheel, const std::array<uint8_t, 7>& values);
    CarSetupWriter& arb(uint8_t front_index, uint8_t rear_index);
    CarSetupWriter& diff(uint8_t a, uint8_t b, uint8_t level);
    CarSetupWriter& tyre_type(uint8_t tyre);

private:
    GameState& state_;
    std::size_t pos_;
};

// The TrackSetups (228 bytes) of car `car_id` (1 to 22) for track slot
// `track_index`.
class TrackSetupsWriter {
public:
    TrackSetupsWriter(GameState& state, int car_id, int track_index);
    std::size_t pos() const { return pos_; }

    TrackSetupsWriter& selected(uint8_t number);
    TrackSetupsWriter& auto_pit(bool on);
    TrackSetupsWriter& two_setups(bool on);
    TrackSetupsWriter& in_track_file(uint8_t bits);
    CarSetupWriter setup(int number);  // 0 to 3

private:
    GameState& state_;
    std::size_t pos_;
};

// The raw plank value of `wheel` for car `car_id`.
void plank_value(GameState& state, int wheel, int car_id, uint32_t raw);

}  // namespace quelbix::builder
