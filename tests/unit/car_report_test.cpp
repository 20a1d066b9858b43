// The car report's lap source, the hotlap whose timing car is missing, and
// the session lines' special cases.
#include <gtest/gtest.h>

#include <string>

#include "container/game_file.h"
#include "gamefile_builder.h"
#include "recording_sink.h"
#include "report_lines.h"

namespace quelbix {
namespace {

namespace b = builder;
using testing::lines_with;
using testing::value_of;

// Loads the bytes as a file of the given version and file type (14 unless given) and reports it at
// verbosity 3; `keyed` is 0 for text, 1 for keyed, anything else for silent. A load failure is
// recorded with the loader's error, and the empty string returned lets the caller's checks fail
// rather than dereference null.
std::string report(const std::vector<uint8_t>& data, int version, int keyed, uint8_t type = 14) {
    const LoadedFile loaded = load_game_file_from_memory(b::make_game_file(data, b::container_for(version, type)));
    const GameFile* file = loaded.file.get();
    EXPECT_TRUE(file) << loaded.error;
    return file ? testing::report_of(*file, 3, keyed) : std::string();
}

// Both blocks put the same id byte 0x83 in slot 2. Only block 0's car carries the last lap (split
// 1, 60000, `last_lap`) and the sector phase. Its best lap of 88000 with splits 29000 and 58000 is
// what shows when the last lap is 0x20000000.
b::GameState hotlap_state(uint8_t phase, uint32_t last_lap, uint32_t last_split1 = 30000) {
    b::GameState state(b::gp3_200);
    state.standard_field().hotlap(true).session_started(true);
    state.player_slot(1, 2).car(1, 2).id_byte(0x83);
    state.player_slot(0, 2).car(0, 2).id_byte(0x83).last_lap(last_split1, 60000, last_lap).sector_phase(phase);
    state.car(0, 2).best_lap(29000, 58000, 88000);
    return state;
}

// Traced from the cases, the phase is taken modulo 3. Phase 2 shows both splits and phase 0 hides
// split 1. Phase 1 hides both. A last lap of 0x20000000 falls back to the best lap, 88000 ms as
// 1:28.000.
TEST(CarReport, SectorPhaseDecidesWhichSplitsOfTheLastLapShow) {
    struct Case {
        uint8_t phase;
        uint32_t last_lap;
        const char* line;
        // Defaults to 30000, shown as 0:30.000, so only the two cases without a bracket set it.
        uint32_t last_split1 = 30000;
    };
    const Case cases[] = {
        {2, 90000, "  Lap time: 1:30.000 (split1 0:30.000, split2 1:00.000)"},
        {5, 90000, "  Lap time: 1:30.000 (split1 0:30.000, split2 1:00.000)"},  // taken modulo 3
        {0, 90000, "  Lap time: 1:30.000 (split1 -:--.---, split2 1:00.000)"},
        {1, 90000, "  Lap time: 1:30.000 (split1 -:--.---, split2 -:--.---)"},
        {1, 0x20000000, "  Lap time: 1:28.000 (split1 0:29.000, split2 0:58.000)"},  // no last lap: best lap
        // A lap whose split 1 is 0 has no bracket, even where the phase
        // hides split 1 behind the no-time text.
        {0, 90000, "  Lap time: 1:30.000", 0},
        {1, 90000, "  Lap time: 1:30.000", 0},
    };
    // Each case builds its file anew. The expected line is searched with its line feed, so
    // "1:30.000" does not match a line that goes on with " (split1 ...".
    for (const Case& c : cases) {
        const std::string text =
            report(hotlap_state(c.phase, c.last_lap, c.last_split1).bytes().vector(), b::gp3_200, 0);
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << int(c.phase) << "\n" << text;
    }
}

// The log's whole record has split 1 of 0 and a lap of 80000, shown as 1:20.000. The keyed splits
// 0 and 40000 prove the log, not the car's 30000/60000, supplied the lap.
TEST(CarReport, HotlapTakesItsLapFromTheLogOnlyWhenTheFirstRecordIsWhole) {
    b::ExtendedLog log;
    log.append_record(b::simple_lap_record(0, 40000, 80000));
    const std::string text = report(log.attach_to(hotlap_state(1, 90000).bytes().span()), b::gp3_200, 0);
    EXPECT_NE(text.find("  Lap time: 1:20.000\n"), std::string::npos) << text;  // split 1 of 0: no bracket
    const std::string keyed = report(log.attach_to(hotlap_state(1, 90000).bytes().span()), b::gp3_200, 1);
    EXPECT_EQ(value_of(keyed, "car_laptime_s1"), "0");
    EXPECT_EQ(value_of(keyed, "car_laptime_s2"), "40000");

    b::ExtendedLog short_stream;
    const std::vector<uint8_t> lap = b::simple_lap_record(1, 2, 3);
    // Only the first 24 bytes of the record are appended, so the first record is not whole. The
    // lap then comes from the car (1:30.000 with its bracket, phase 2).
    short_stream.append_record(std::span(lap).first(24));
    const std::string from_car = report(short_stream.attach_to(hotlap_state(2, 90000).bytes().span()), b::gp3_200, 0);
    EXPECT_NE(from_car.find("  Lap time: 1:30.000 (split1"), std::string::npos) << from_car;
}

// Block 0 names no player's car and no record carries the flag: the hotlap
// is still reported from block 1, with every timing value absent.
TEST(CarReport, HotlapWithoutTimingCarWritesAbsentValues) {
    // A gp4_100 hotlap not yet started, with a car only in block 1, slot 0: id byte 0x81 gives car
    // 1. Block 1's failure is set, yet the failure shows "no" with lap -1, because the failure
    // flag is read from block 0's car, which is absent.
    b::GameState state(b::gp4_100);
    state.standard_field().hotlap(true).session_started(false);
    state.player_slot(1, 0).car(1, 0).id_byte(0x81).failure(3, 1, 2);
    const std::string keyed = report(state.bytes().vector(), b::gp4_100, 1);
    const std::pair<const char*, const char*> expected[] = {
        {"car_nr", "1"},
        {"car_null", "no"},
        {"car_laptime", "268435456"},
        {"car_laptime_s1", "0"},
        {"car_laptime_s2", "0"},
        {"car_race_time", "-1073741824"},
        {"car_race_pos", "0"},
        {"car_laps_done", "0"},
        {"car_failure", "no"},
        {"car_failure_lap", "-1"},
        {"car_out_of_race", "no"},
        {"car_qual_laptime", "0"},
        {"car_grid_pos", "0"},
        {"car_fast_laptime", "268435456"},
        {"car_fast_laptime_s1", "268435456"},
        {"car_fast_pos", "0"},
    };
    // value_of yields "<missing>" for an unwritten key, so every key listed must actually be
    // written.
    for (const auto& [key, value] : expected) EXPECT_EQ(value_of(keyed, key), value) << key;
    const std::string text = report(state.bytes().vector(), b::gp4_100, 0);
    EXPECT_NE(text.find("  Session has not been started yet\n"), std::string::npos) << text;
}

// In a hotlap the failure flag and type come from block 0's car, the lap and
// wheel from block 1's.
TEST(CarReport, HotlapFailureCombinesBothBlocks) {
    // Each block gets different failure values, so every keyed value below proves which block it
    // came from. The flag and type 4 come from block 0, while lap 7 and wheel 3 come from block 1.
    b::GameState state = hotlap_state(2, 90000);
    state.car(1, 2).failure(7, 0, 3);
    state.car(0, 2).failure(9, 4, 1);
    const std::string keyed = report(state.bytes().vector(), b::gp3_200, 1);
    EXPECT_EQ(value_of(keyed, "car_failure"), "yes");
    EXPECT_EQ(value_of(keyed, "car_failure_type"), "4");
    EXPECT_EQ(value_of(keyed, "car_failure_lap"), "7");
    EXPECT_EQ(value_of(keyed, "car_failure_wheel"), "3");
}

// Race type 3 is stored, but file types 5 and 9 still report a quick race. The 45 minutes left are
// written in hex, 45 = 0x2d, hence "2d". No player's car is set up, so car_nr is 0.
TEST(SessionReport, QuickRaceTypesAndMinutesLeftInHex) {
    b::GameState state(b::gp3_113);
    state.race_type(3).session_code(0x03).session_minutes(90, 45).session_started(true).qualify_minutes(60);
    for (const uint8_t type : {5, 9, 7}) {
        const std::string text = report(state.bytes().vector(), b::gp3_113, 0, type);
        const bool quick = type != 7;
        EXPECT_NE(text.find(quick ? "Race type: Quickrace" : "Race type: Championship Season"), std::string::npos)
            << int(type) << text;
        EXPECT_NE(text.find("Session: Sat practise (90 mins; 2d left)\n"), std::string::npos) << text;
        const std::string keyed = report(state.bytes().vector(), b::gp3_113, 1, type);
        EXPECT_EQ(value_of(keyed, "session_mins_left"), "2d");
        EXPECT_EQ(value_of(keyed, "car_nr"), "0");
    }
}

// The qualifying length shows before the session starts, and afterwards
// only in the warm-up and the race of a race type other than quick race.
TEST(SessionReport, QualifyLengthLineByStartSessionAndRaceType) {
    // Traced over the cases: before the start the line always shows. After the start it shows only
    // for session codes 0x02 and 0x80 with file type 7. Codes 0x44 and 0x03, or file type 5, hide
    // it.
    struct Case {
        bool started;
        uint8_t session;
        uint8_t file_type;  // 5 makes the effective race type 0
        bool shown;
    };
    const Case cases[] = {
        {false, 0x03, 7, true}, {false, 0x03, 5, true}, {true, 0x02, 7, true},  {true, 0x80, 7, true},
        {true, 0x02, 5, false}, {true, 0x80, 5, false}, {true, 0x44, 7, false}, {true, 0x03, 7, false},
    };
    for (const Case& c : cases) {
        b::GameState state(b::gp3_113);
        state.race_type(3).session_code(c.session).session_started(c.started).qualify_minutes(45);
        const std::string text = report(state.bytes().vector(), b::gp3_113, 0, c.file_type);
        EXPECT_EQ(text.find("  Qualify length: 45 mins\n") != std::string::npos, c.shown)
            << c.started << " " << int(c.session) << " " << int(c.file_type) << "\n"
            << text;
    }
}

// The session is never marked started, yet keyed output still names the car. Id byte 0x87 in block
// 0's slot 6 gives car 7.
TEST(SessionReport, KeyedModeIgnoresTheStartedFlagForTheCar) {
    b::GameState state(b::gp4_100);
    state.standard_field().session_code(0x44).player_slot(0, 6).car(0, 6).id_byte(0x87);
    const std::string keyed = report(state.bytes().vector(), b::gp4_100, 1, 7);
    EXPECT_EQ(value_of(keyed, "session_started"), "no");
    EXPECT_EQ(value_of(keyed, "car_nr"), "7");
    EXPECT_EQ(value_of(keyed, "car_driver"), "Niall O'Brannon");
}

// Switch 2 selects the silent form, which writes nothing at all.
TEST(SessionReport, UnknownKeyedSwitchWritesNothing) {
    EXPECT_EQ(report(hotlap_state(2, 90000).bytes().vector(), b::gp3_200, 2), "");
}

}  // namespace
}  // namespace quelbix
