// Per-version positions of the game state, state blocks and player records.
#include <gtest/gtest.h>

#include "container/game_file.h"
#include "gamefile_builder.h"
#include "state/game_state.h"

namespace quelbix {
namespace {

namespace b = builder;

// Wraps the state's bytes in a container for its version and the given file type, 14 unless told
// otherwise. It flags a loader error as a test failure and returns the file, or null if loading
// failed.
GameFilePtr load(const b::GameState& state, uint8_t type = 14) {
    LoadedFile loaded =
        load_game_file_from_memory(b::make_game_file(state.bytes().span(), b::container_for(state.version(), type)));
    EXPECT_TRUE(loaded.file) << loaded.error;
    return std::move(loaded.file);
}

TEST(GameState, FieldsAtEachVersionsPositions) {
    for (int version = 0; version < 5; ++version) {
        b::GameState state(version);
        state.track_index(9).level(3).race_laps(58, 12).session_code(0x44).session_started(true).hotlap(true);
        state.car_number(7, 33).driver_name(7, "Kai Lindqvist").team(3, "Northstar", "Hartmann V10");
        state.qualify_lap_time(7, 81234);
        b::ExtendedLog log;  // lets version 4 reach the accessors
        log.recorded_version(version);
        b::GameState with_log = state;
        // The state's bytes are replaced by the state with the log attached behind it.
        with_log.bytes().vector() = log.attach_to(state.bytes().span());
        const GameFilePtr file = load(with_log);
        ASSERT_EQ(file->version, version);
        EXPECT_EQ(track_index(*file), 9);
        EXPECT_EQ(level(*file), 3);
        EXPECT_EQ(race_laps(*file), 58);
        EXPECT_EQ(race_laps_done(*file), 12);
        EXPECT_EQ(session_code(*file), 0x44);
        EXPECT_EQ(session_started(*file), 1);
        EXPECT_EQ(hotlap_flag(*file), 1);
        // 0xC7, 0x47 and 0x87 all carry car 7 in their low six bits, so the top two bits must be
        // masked off before the lookup.
        EXPECT_EQ(car_number(*file, 0xC7), 33);  // player flags ignored
        EXPECT_STREQ(driver_name(*file, 0x47).c_str(), "Kai Lindqvist");
        EXPECT_STREQ(team_name(*file, 3).c_str(), "Northstar");
        EXPECT_STREQ(engine_name(*file, 3).c_str(), "Hartmann V10");
        EXPECT_EQ(qualify_lap_time(*file, 0x87), 81234u);
        // Versions 0 and 1 have 16 tracks and later versions 17.
        EXPECT_EQ(track_count(*file), version <= 1 ? 16 : 17);
    }
}

TEST(GameState, FrameRateAndPowerByVersion) {
    struct Case {
        int version;
        uint32_t frame_time;
        double rate;
        int bhp;
    };
    // The same power field gives a different bhp in each version, and a frame time of 0 gives a
    // rate of 0.0.
    const Case cases[] = {{b::gp3_100, 8, 32.0, 488}, {b::gp3_200, 0, 0.0, 494}, {b::gp4_100, 2048, 32.0, 522}};
    for (const Case& c : cases) {
        b::GameState state(c.version);
        state.frame_time(c.frame_time).player_slot(0, 0);
        state.car(0, 0).power(10000).weight_lb(1000).race_position(22);
        const GameFilePtr file = load(state);
        EXPECT_DOUBLE_EQ(frame_rate(*file), c.rate);
        const CarRecord car = car_at(*file, 0, 0);
        EXPECT_EQ(power_bhp(*file, car), c.bhp);
        // 1000 lb comes out as 453.59 kg in every version.
        EXPECT_DOUBLE_EQ(weight_kg(*file, car), 453.59);
        EXPECT_EQ(race_position(*file, car), 22);
    }
}

TEST(GameState, PlayerRecordsAreCheckedBeforeUse) {
    b::GameState state(b::gp4_100);
    const uint32_t size = static_cast<uint32_t>(state.car_record_size());
    struct Case {
        uint32_t raw;
        int slot;  // -1: none
    };
    // Only 4 plus a whole number of records for slots 0 to 21 names a car. Zero, offsets off that
    // grid such as 3 and 5, slot 22 and 0xFFFFFFFF all give an empty CarRecord.
    const Case cases[] = {{0, -1}, {4, 0},  {4 + 7 * size, 7}, {4 + 21 * size, 21}, {4 + 22 * size, -1},
                          {5, -1}, {3, -1}, {0xFFFFFFFF, -1}};
    for (const Case& c : cases) {
        state.player_car_offset(1, c.raw);
        const GameFilePtr file = load(state);
        const CarRecord expected = c.slot < 0 ? CarRecord{} : car_at(*file, 1, c.slot);
        EXPECT_EQ(player_car(*file, 1), expected) << "raw " << c.raw;
    }
}

// Championship games (types 8 and 12) keep a single state block.
TEST(GameState, ChampionshipFilesFoldEveryBlockOntoBlockZero) {
    b::GameState state(b::gp3_113);
    state.player_slot(0, 3).player_slot(1, 5);
    for (const uint8_t type : {8, 12, 14}) {
        const GameFilePtr file = load(state, type);
        // Types 8 and 12 read player 1's slot from block 0, which is 3, while type 14 uses block
        // 1, which is 5.
        const int expected_slot = type == 14 ? 5 : 3;
        EXPECT_EQ(player_car(*file, 1), car_at(*file, type == 14 ? 1 : 0, expected_slot)) << int(type);
        // For types 8 and 12 the address in block 2 is left as given, 100, and only type 14 moves
        // it.
        EXPECT_EQ(block_address(*file, 2, 100) == 100, type != 14);
    }
}

TEST(GameState, OrderSearchComparesWholeIdBytes) {
    b::GameState state(b::gp3_200);
    // 0x05 and 0x45 share their low six bits, and the other 18 entries are zero.
    const uint8_t order[22] = {0x05, 0x45, 0x05, 0x07};
    state.grid_order(order);
    const GameFilePtr file = load(state);
    EXPECT_EQ(find_in_order(*file, grid_order(*file), 0x05), 0);
    // 0x45 is found at index 1 and not taken for 0x05, and 0x05 is found at its first index, 0,
    // not at 2.
    EXPECT_EQ(find_in_order(*file, grid_order(*file), 0x45), 1);
    EXPECT_EQ(find_in_order(*file, grid_order(*file), 0x07), 3);
    EXPECT_EQ(find_in_order(*file, grid_order(*file), 0x08), -1);
}

// A short or damaged file reads zeros and empty names outside its data.
TEST(GameState, FieldsOutsideTheDataReadAsZero) {
    b::GameState state(b::gp4_100);
    state.standard_field().player_slot(0, 2);
    // At 0x15000 bytes the data ends inside the driver names, so every field checked below lies
    // partly or wholly beyond it.
    state.bytes().resize(0x15000);  // ends inside the driver names
    const GameFilePtr file = load(state);
    EXPECT_EQ(session_code(*file), 0);
    EXPECT_FALSE(player_car(*file, 0).exists());
    EXPECT_STREQ(team_name(*file, 0).c_str(), "");
    EXPECT_EQ(car_u32(*file, car_at(*file, 0, 0), 0x28), 0u);
    EXPECT_EQ(find_in_order(*file, race_order(*file), 0), -1);
}

}  // namespace
}  // namespace quelbix
