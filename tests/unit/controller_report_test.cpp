// The driver aids F1 to F8 and the controller configuration of the player's
// car, reported from built game files of every version.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "car_part_writer.h"
#include "container/game_file.h"
#include "gamefile_builder.h"
#include "golden.h"
#include "recording_sink.h"
#include "report_lines.h"
#include "state/driver_aids.h"

namespace quelbix {
namespace {

namespace b = builder;
using testing::lines_with;
using testing::value_of;

// Slot of the player's car within each block; CarFile writes to it and reads from it.
constexpr int player_slot = 3;

// A started qualifying session whose player's car (id 5) sits in slot 3 of
// block 0 and, for hotlaps, of block 1 as well.
struct CarFile {
    // `state` is declared before `hotlap`, so it is built first; the body then uses the `hotlap`
    // parameter.
    CarFile(int version, bool hotlap) : state(version), hotlap(hotlap) {
        state.hotlap(hotlap).session_started(true).session_code(0x44).standard_field();
        state.player_slot(0, player_slot).car(0, player_slot).id_byte(0x85);
        // For hotlaps, `controller()` and `aids()` read block 1, so the car must be marked there
        // as well as in block 0.
        if (hotlap) state.player_slot(1, player_slot).car(1, player_slot).id_byte(0x85);
    }
    // The record the report takes the controller fields from.
    b::Controller controller() { return b::Controller(state.car(hotlap ? 1 : 0, player_slot)); }
    // Writes both aid words into the block the report reads for this kind of file: block 1 for
    // hotlaps, block 0 for saved games.
    void aids(uint16_t on, uint16_t confirmed) { b::aid_words(state, hotlap ? 1 : 0, on, confirmed); }

    // `keyed` 0 gives the text report and 1 gives "key: value" lines; verbosity is always 3.
    std::string report(int keyed) const {
        // The file is rebuilt from the current state on every call, so edits made between two
        // reports show up in the second.
        const std::vector<uint8_t> bytes =
            b::make_game_file(state.bytes().span(), b::container_for(state.version(), hotlap ? 14 : 7, false));
        const LoadedFile loaded = load_game_file_from_memory(bytes);
        const GameFile* file = loaded.file.get();
        // A failed load is recorded as a test failure but does not stop the test; the empty string
        // then matches no line.
        EXPECT_TRUE(file) << loaded.error;
        return file ? testing::report_of(*file, 3, keyed) : std::string();
    }

    // Tests also edit these bytes directly through `f.state` to place records and bounds.
    b::GameState state;
    bool hotlap;
};

// The driver-aid and controller part of a text report.
std::string controller_lines(const std::string& out) {
    // Lines are gathered aid by aid, so the result follows F1 to F8 and then the SH line, whatever
    // their order in the report.
    std::string lines;
    for (int n = 1; n <= 8; ++n) lines += lines_with(out, "  F" + std::to_string(n) + " ");
    return lines + lines_with(out, "     SH");
}

// "yes"/"no" of car_help_f1_chg to car_help_f8_chg, as one string "nnyn...".
std::string changed_marks(const std::string& keyed) {
    std::string marks;
    for (int n = 1; n <= 8; ++n) {
        const std::string key = "car_help_f" + std::to_string(n) + "_chg: ";
        const std::string line = lines_with(keyed, key);
        // A missing key or any value other than yes or no gives '?', so an absent key cannot pass
        // as 'n'.
        marks += line == key + "yes\n" ? 'y' : (line == key + "no\n" ? 'n' : '?');
    }
    return marks;
}

std::string states(const std::string& keyed) {
    std::string all;
    for (int n = 1; n <= 8; ++n) {
        const std::string key = "car_help_f" + std::to_string(n) + ": ";
        const std::string line = lines_with(keyed, key);
        // Strips the key and the trailing line feed: "car_help_f1: on\n" is 16 characters and the
        // key is 13, so substr(13, 2) gives "on".
        all += line.empty() ? std::string("<none>") : line.substr(key.size(), line.size() - key.size() - 1);
        all += n < 8 ? " " : "";
    }
    return all;
}

// Each aid reads one bit of both words. The all-off row 0x033F shows these are bits 0 to 5 for F1
// to F6 and bits 8 and 9 for F7 and F8. Both bits set gives "on", the on bit alone "on?", the
// confirmed bit alone "off", neither "---".
TEST(DriverAids, StateComesFromBothAidWords) {
    struct Case {
        uint16_t on, confirmed;
        const char* expected;  // F1 to F8
    };
    // clang-format off
    const Case cases[] = {
        {0x0001, 0x0003, "on off --- --- --- --- --- ---"},
        {0x0332, 0x0000, "--- on? --- --- on? on? on? on?"},
        {0x0000, 0x033F, "off off off off off off off off"},
        {0x033F, 0x033F, "on on on on on on on on"},
        {0xFCC0, 0xFCC0, "--- --- --- --- --- --- --- ---"},  // bits of no aid
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string all;
        for (int aid = 0; aid < 8; ++aid) {
            // The first row traced: F1 has bit 0 set in both words, giving "on". F2 has bit 1 set
            // only in confirmed 0x0003, giving "off".
            all += aid_state_text(aid_state(AidWords{c.on, c.confirmed}, aid));
            all += aid < 7 ? " " : "";
        }
        EXPECT_EQ(all, c.expected) << std::hex << c.on << "/" << c.confirmed;
    }
}

// The "on" word lies in block 1 for hotlaps and block 0 for saved games;
// the other block holds the opposite to show which one was read.
TEST(DriverAids, ReadsAidWordsAtEachVersionsPositions) {
    for (const int version : {b::gp3_100, b::gp3_113, b::gp3_200, b::gp4_100}) {
        for (const bool hotlap : {true, false}) {
            CarFile f(version, hotlap);
            f.aids(0x0001, 0x0003);
            // The other block gets words that would read "off on", so reading the wrong block
            // changes F1 and F2.
            b::aid_words(f.state, hotlap ? 0 : 1, 0x0002, 0x0003);
            EXPECT_EQ(states(f.report(1)), "on off --- --- --- --- --- ---")
                << "version " << version << (hotlap ? " hotlap" : " saved game");
        }
    }
}

TEST(DriverAids, CarsSteeringHelpFlagTurnsF8On) {
    CarFile f(b::gp3_200, false);
    f.controller().aid_flags(0x20);
    // The car record's flag 0x20 alone makes F8 "on?"; once confirmed bit 0x0020 is also set, it
    // reads "on".
    EXPECT_EQ(states(f.report(1)), "--- --- --- --- --- --- --- on?");
    f.aids(0, 0x0020);
    EXPECT_EQ(states(f.report(1)), "--- --- --- --- --- --- --- on");
}

// Every record carries all aid bits except one record, which lacks the bit
// of one aid: that aid alone is marked changed.
TEST(DriverAids, HotlapRecordLackingAnAidsBitMarksItChanged) {
    struct Case {
        uint8_t lacking;
        const char* marks;
    };
    const Case cases[] = {{0x80, "ynnnnnnn"}, {0x40, "nynnnnnn"}, {0x20, "nnynnnnn"}, {0x10, "nnnynnnn"},
                          {0x01, "nnnnnnyn"}, {0x08, "nnnnnnny"}, {0x06, "nnnnnnnn"}, {0x00, "nnnnnnnn"}};
    for (const int version : {b::gp3_100, b::gp3_113, b::gp3_200, b::gp4_100}) {
        for (const Case& c : cases) {
            CarFile f(version, true);
            // The third record keeps every bit except `c.lacking`; for 0x20 it is 0xDF, which
            // marks F3. Row 0x06 clears two bits and, like the empty mask 0x00, marks nothing.
            const uint8_t lacking = static_cast<uint8_t>(0xFF & ~c.lacking);
            const std::vector<uint8_t> records = {0xFF, 0xFF, lacking, 0xFF};
            b::hotlap_aid_records(f.state, records);
            EXPECT_EQ(changed_marks(f.report(1)), c.marks) << "version " << version << " lacking " << int(c.lacking);
        }
    }
}

TEST(DriverAids, ChangedAidGetsStarInItsTextLine) {
    CarFile f(b::gp4_100, true);
    f.aids(0x0001, 0x0001);
    const std::vector<uint8_t> records = {0xFF, 0x7F};
    b::hotlap_aid_records(f.state, records);
    const std::string lines = controller_lines(f.report(0));
    // Only F1 is on and only its bit is missing from the second record, 0x7F, so the star stands
    // on F1's line alone.
    EXPECT_EQ(lines_with(lines, "  F1"), "  F1 Auto Brake    : on  *   Clutch   dev/mode: digital / switched\n");
    EXPECT_EQ(lines_with(lines, "  F2"), "  F2 Auto Gear     : ---              \n");
    // The first and last '*' are at the same place, so F1's star is the only one.
    EXPECT_EQ(lines.find('*'), lines.rfind('*'));
}

// Only whole records count; bounds the wrong way round give none.
TEST(DriverAids, HotlapBoundsDecideWhichRecordsCount) {
    CarFile partial(b::gp3_100, true);
    const std::vector<uint8_t> records = {0xFF, 0xFF, 0x00};
    b::hotlap_aid_records(partial.state, records);
    // Records are 7 bytes each: two whole records end at 114, and the end at 120 leaves the third,
    // all-clear record one byte short, so it is not read.
    b::hotlap_aid_bounds(partial.state, 100, 100 + 2 * 7 + 6);  // third record cut short
    EXPECT_EQ(changed_marks(partial.report(1)), "nnnnnnnn");

    CarFile reversed(b::gp3_100, true);
    b::hotlap_aid_records(reversed.state, records);
    // Start 121 lies after end 100; no record counts and no internal-error text may appear.
    b::hotlap_aid_bounds(reversed.state, 100 + 3 * 7, 100);
    const std::string out = reversed.report(1);
    EXPECT_EQ(changed_marks(out), "nnnnnnnn");
    EXPECT_EQ(out.find("Internal error"), std::string::npos);
}

TEST(DriverAids, EarlyGp3SavedGameRecordsMarkChanges) {
    for (const int version : {b::gp3_100, b::gp3_113}) {
        CarFile f(version, false);
        // All records are 0xFF except the second, 0xF7, which lacks bit 0x08 and so marks F8.
        const std::vector<uint8_t> first = {0xFF, 0xF7};
        b::saved_game_aid_records(f.state, 0xFF, first);
        EXPECT_EQ(changed_marks(f.report(1)), "nnnnnnny") << "version " << version;
        // The last of the 560 records counts too.
        CarFile last(version, false);
        b::saved_game_aid_records(last.state, 0xFF);
        // Byte 1 of record 559 is set to 0x7F, dropping bit 0x80 for F1. For GP3 1.00 that is
        // 324320 + 3913 + 1 = 328234; for 1.13 it is 328762.
        last.state.bytes().u8((version == b::gp3_100 ? 324320 : 324848) + 559 * 7 + 1, 0x7F);
        EXPECT_EQ(changed_marks(last.report(1)), "ynnnnnnn") << "version " << version;
    }
}

// Later saved games keep no records: zero bytes where GP3 1.00 keeps them
// change nothing.
TEST(DriverAids, LaterSavedGamesHaveNoRecords) {
    for (const int version : {b::gp3_200, b::gp4_100}) {
        CarFile f(version, false);
        // All aid bits are set in both words, yet with no records nothing may be starred or marked
        // changed.
        f.aids(0x00FF, 0x00FF);
        const std::string text = f.report(0);
        EXPECT_EQ(controller_lines(text).find('*'), std::string::npos);
        EXPECT_EQ(changed_marks(f.report(1)), "nnnnnnnn");
    }
}

TEST(DriverAids, RecordsPastTheDataAreReportedAndIgnored) {
    // A GP3 1.00 saved game one byte short of its last record's end.
    CarFile f(b::gp3_100, false);
    b::saved_game_aid_records(f.state, 0x00);
    // The 560 records take 3920 bytes from 324320, so this size ends one byte before the last
    // record does.
    f.state.bytes().resize(324320 + 3920 - 1);
    const std::string text = f.report(0);
    // In hex: 0x4F2E0 (324320) plus 0xF50 (3920) is 0x50230, which passes the data size 0x5022F.
    const std::string warning =
        "4f2e0 + f50 > 0 + 5022f (50230 > 5022f) \n"
        "*** Internal error! Error code 1\n";
    const std::size_t at = text.find(warning);
    ASSERT_NE(at, std::string::npos) << text;
    // The warning is written before the aid lines; those lines follow it without any star.
    EXPECT_LT(at, text.find("  F1 "));
    EXPECT_EQ(controller_lines(text).find('*'), std::string::npos);
    EXPECT_NE(text.find("     SH percentage"), std::string::npos);  // the report goes on

    // Keyed mode writes the same texts unframed, before the aid values.
    const std::string keyed = f.report(1);
    EXPECT_LT(keyed.find(warning), keyed.find("car_help_f1: "));
    EXPECT_EQ(changed_marks(keyed), "nnnnnnnn");
}

TEST(DriverAids, HugeHotlapLengthIsShownUncut) {
    CarFile f(b::gp4_100, true);
    b::hotlap_aid_bounds(f.state, 0, 0xFFFFFFFF);
    const std::string text = f.report(0);
    // 0x5CC3C + 8 + 0xFFFFFFFF, past 32 bits.
    char expected[128];
    // The size of the state is not fixed here, so it is formatted in. The sum 0x5CC44 + 0xFFFFFFFF
    // = 0x10005CC43 is shown in full, where a 32-bit sum would wrap to 0x5CC43.
    std::snprintf(expected, sizeof expected,
                  "5cc44 + ffffffff > 0 + %zx (10005cc43 > %zx) \n*** Internal error! Error code 1\n",
                  f.state.bytes().size(), f.state.bytes().size());
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(Controller, DeviceAndModeBesideEvenAidsLszBesideOddOnes) {
    CarFile f(b::gp3_200, false);
    f.aids(0x0002, 0x0003);
    // Modes 0x11 set bits 0 and 4, making only the clutch analog. Of the four lsz values only 40
    // shows, beside F2 beneath the clutch; analog controls are the ones with an lsz line.
    f.controller().modes(0x11).lsz(40, 41, 42, 43).sh_percentage(7).max_lock_raw(64).rwcs_percentage(55);
    EXPECT_EQ(controller_lines(f.report(0)),
              "  F1 Auto Brake    : off     Clutch   dev/mode: analog  / analog  \n"
              "  F2 Auto Gear     : on                    lsz: 40%\n"
              "  F3 Spin Recovery : ---     Brake    dev/mode: digital / switched\n"
              "  F4 Indestructible: ---              \n"
              "  F5 Best Line     : ---     Throttle dev/mode: digital / switched\n"
              "  F6 Best Gear     : ---              \n"
              "  F7 Throttle Help : ---     Steering dev/mode: digital / switched\n"
              "  F8 Steering Help : ---              \n"
              "     SH percentage :   7%             max lock: 23      rwcs: 55%\n");
}

TEST(Controller, EachControlHasItsOwnBitsAndLsz) {
    CarFile f(b::gp4_100, true);
    // 0xEE sets the six bits that 0x11 leaves clear, so brake, throttle and steering are analog
    // and show lsz 41 to 43 beside F4, F6 and F8.
    f.controller().modes(0xEE).lsz(40, 41, 42, 43);
    const std::string lines = controller_lines(f.report(0));
    EXPECT_EQ(lines_with(lines, "  F1"), "  F1 Auto Brake    : ---     Clutch   dev/mode: digital / switched\n");
    EXPECT_EQ(lines_with(lines, "  F4"), "  F4 Indestructible: ---                   lsz: 41%\n");
    EXPECT_EQ(lines_with(lines, "  F5"), "  F5 Best Line     : ---     Throttle dev/mode: analog  / analog  \n");
    EXPECT_EQ(lines_with(lines, "  F6"), "  F6 Best Gear     : ---                   lsz: 42%\n");
    EXPECT_EQ(lines_with(lines, "  F8"), "  F8 Steering Help : ---                   lsz: 43%\n");

    const std::string keyed = f.report(1);
    EXPECT_EQ(lines_with(keyed, "car_ctrl_"),
              "car_ctrl_clutch_device: digital\n"
              "car_ctrl_clutch_mode: switched\n"
              "car_ctrl_brake_device: analog\n"
              "car_ctrl_brake_mode: analog\n"
              "car_ctrl_throttle_device: analog\n"
              "car_ctrl_throttle_mode: analog\n"
              "car_ctrl_steering_device: analog\n"
              "car_ctrl_steering_mode: analog\n"
              "car_ctrl_sh: 0\n");
}

TEST(Controller, MaxLockInDegrees) {
    // The trailing space keeps "max lock: 0" or "max lock: 1" from matching a longer number. The
    // rows fit raw × 90 / 255 rounded to nearest: 64 gives 22.6, shown as 23.
    const std::pair<uint8_t, const char*> cases[] = {{0, "max lock: 0 "},   {1, "max lock: 0 "},
                                                     {3, "max lock: 1 "},   {64, "max lock: 23"},
                                                     {128, "max lock: 45"}, {255, "max lock: 90"}};
    for (const auto& [raw, expected] : cases) {
        CarFile f(b::gp3_100, false);
        f.controller().max_lock_raw(raw);
        EXPECT_NE(f.report(0).find(expected), std::string::npos) << int(raw);
    }
}

TEST(Controller, EveryVersionReadsTheSameRecordFields) {
    for (const int version : {b::gp3_100, b::gp3_113, b::gp3_200, b::gp4_100}) {
        CarFile f(version, true);
        // Modes 0x01 set only the clutch's bit 0, and its lsz of 33 still shows beside F2.
        f.controller().modes(0x01).lsz(33, 0, 0, 0).sh_percentage(100).max_lock_raw(128).rwcs_percentage(9);
        EXPECT_EQ(lines_with(f.report(0), "  F2") + lines_with(f.report(0), "     SH"),
                  "  F2 Auto Gear     : ---                   lsz: 33%\n"
                  "     SH percentage : 100%             max lock: 45      rwcs: 9%\n")
            << "version " << version;
    }
}

}  // namespace
}  // namespace quelbix
