// The car setup report: the values shown of a setup, where the player's
// setup is found, what is kept for export, and whole car parts as golden
// outputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "car_part_writer.h"
#include "container/game_file.h"
#include "gamefile_builder.h"
#include "golden.h"
#include "recording_sink.h"
#include "report_lines.h"
#include "state/player_setup.h"
#include "state/car_setup.h"

namespace quelbix {
namespace {

namespace b = builder;
using testing::lines_with;
using testing::value_of;

// ------------------------------------------------- values of a setup ---

struct Setup56 {
    // A zeroed 56-byte setup; the tests read it at offset 0 through view().
    uint8_t bytes[56] = {};
    ByteView view() const { return ByteView{bytes, 56}; }
};

// Gear bytes start at index 2, so six gears fill bytes 2 to 7 and the rest stay zero.
Setup56 with_gears(std::initializer_list<uint8_t> gear_bytes) {
    Setup56 s;
    int i = 2;
    for (const uint8_t g : gear_bytes) s.bytes[i++] = g;
    return s;
}

// Each gear is its byte's low seven bits (0x9A gives 26). Only the gp4 versions add a seventh
// gear, built from the six top bits: byte 2's is bit 0 and byte 7's is bit 5, plus 17, with "-"
// when all are clear. 0x9A and 0x8F give 3, so 20; all set give 63, so 80.
TEST(SetupValues, GearTextsWithTheSeventhGearCode) {
    struct Case {
        std::initializer_list<uint8_t> bytes;
        int32_t version;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {{0x9A, 0x8F, 0x06, 0x05, 0x04, 0x03}, gp4_100, "26,15,6,5,4,3,20"},
        {{0x9A, 0x8F, 0x06, 0x05, 0x04, 0x03}, gp4_102, "26,15,6,5,4,3,20"},
        {{0x9A, 0x8F, 0x06, 0x05, 0x04, 0x03}, gp3_100, "26,15,6,5,4,3"},
        {{0x9A, 0x8F, 0x06, 0x05, 0x04, 0x03}, gp3_200, "26,15,6,5,4,3"},
        {{0x1A, 0x0F, 0x06, 0x05, 0x04, 0x03}, gp4_100, "26,15,6,5,4,3,-"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, gp4_100, "0,0,0,0,0,0,49"},   // top bit of byte 7 is bit 5
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, gp4_100, "127,127,127,127,127,127,80"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Setup56 s = with_gears(c.bytes);
        EXPECT_STREQ(gears_text(s.view(), 0, c.version).c_str(), c.text);
    }
    // Only byte 2's top bit is set, so gear 7 is 1 + 17 = 18 and gear 1, its low bits, is 0.
    EXPECT_EQ(gear_value(with_gears({0x80}).view(), 0, 7), 18);
    EXPECT_EQ(gear_value(with_gears({0x80}).view(), 0, 1), 0);
}

TEST(SetupValues, DifferentialTextsByVersion) {
    struct Case {
        uint8_t a, b, level;
        int32_t version;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0x23, 0x45, 0, gp3_100, "1/2,3/4"},
        {0x23, 0x45, 0, gp3_200, "1/2,3/4"},
        {0x23, 0x45, 0, gp4_100, "1/2,3/4"},
        {0x11, 0x11, 9, gp3_113, "0/0,0/0"},    // smallest detailed bytes
        {0x00, 0x00, 2, gp3_200, "5/5,5/5"},    // zero first byte: the default
        {0x00, 0x00, 2, gp4_102, "5/5,5/5"},
        {0x00, 0x03, 2, gp4_100, "High"},
        {0x00, 0x00, 1, gp3_100, "Medium"},     // GP3 1.00 has no default
        {0x23, 0x10, 0, gp3_100, "Low"},
        {0x23, 0x10, 0, gp4_100, "Low"},
        {0x10, 0x45, 3, gp3_200, "???"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh zeroed setup per case, so no byte leaks between cases.
        Setup56 s;
        s.bytes[47] = c.a;
        s.bytes[45] = c.b;
        s.bytes[48] = c.level;
        EXPECT_STREQ(diff_text(s.view(), 0, c.version).c_str(), c.text)
            << std::hex << int(c.a) << " " << int(c.b) << " version " << c.version;
    }
}

// Both results are held at once and compared afterwards, so each SetupText must keep its own text.
TEST(SetupValues, TextsOfGearsAndDifferentialLiveSideBySide) {
    Setup56 s = with_gears({1, 2, 3, 4, 5, 6});
    s.bytes[47] = 0x23;
    s.bytes[45] = 0x45;
    const SetupText gears = gears_text(s.view(), 0, gp3_100);
    const SetupText diff = diff_text(s.view(), 0, gp3_100);
    EXPECT_STREQ(gears.c_str(), "1,2,3,4,5,6");
    EXPECT_STREQ(diff.c_str(), "1/2,3/4");
}

// Indexes outside 0 to 10, including -1 and 255, give 0 rather than reading past the tables.
TEST(SetupValues, AntiRollBarTablesAndTheirEdges) {
    EXPECT_EQ(front_arb_value(0), 0);
    EXPECT_EQ(front_arb_value(4), 2000);
    EXPECT_EQ(front_arb_value(10), 12500);
    EXPECT_EQ(front_arb_value(11), 0);
    EXPECT_EQ(front_arb_value(-1), 0);
    EXPECT_EQ(rear_arb_value(1), 50);
    EXPECT_EQ(rear_arb_value(7), 550);
    EXPECT_EQ(rear_arb_value(10), 1250);
    EXPECT_EQ(rear_arb_value(11), 0);
    EXPECT_EQ(rear_arb_value(255), 0);
}

// 563609600 shows 0.00, and each 852 * 65536 below it adds one. One above wraps to 76.92, and 0
// shows 10.09.
TEST(SetupValues, PlankValuesWrapLikeTheGame) {
    const std::pair<uint32_t, const char*> cases[] = {
        {563609600u, "0.00"}, {0u, "10.09"}, {563609601u, "76.92"}, {563609600u - 852u * 65536u, "1.00"}};
    for (const auto& [raw, text] : cases) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.2f", plank_value_of(raw));
        EXPECT_STREQ(shown, text) << raw;
    }
}

// ------------------------------------------------------- built files ---

constexpr int player_id = 5;
// Track index of every SetupFile, matched by the setup writers below.
constexpr int player_track = 3;

// A started session of the given code whose player's car, id 5 in slot 3
// of block 0, is on track index 3.
struct SetupFile {
    // Starts the session with code 0x44 unless given. The id byte sets flag 0x80 with car id 5,
    // which the report's search finds.
    explicit SetupFile(int version, uint8_t session = 0x44) : state(version) {
        state.session_started(true).session_code(session).track_index(player_track).standard_field();
        state.player_slot(0, 3).car(0, 3).id_byte(0x80 | player_id);
    }
    // Each call makes a new writer over the same state, so edits made through separate calls
    // accumulate.
    b::TrackSetupsWriter setups() { return b::TrackSetupsWriter(state, player_id, player_track); }
    b::CarSetupWriter setup(int n = 0) { return setups().setup(n); }

    struct Reported {
        GameFilePtr file;
        std::string out;
    };
    // Returns the loaded file together with the output, since player_setup needs the file and its
    // position refers into the file's data.
    Reported run(int keyed, int verbosity = 3) const {
        const std::vector<uint8_t> bytes =
            b::make_game_file(state.bytes().span(), b::container_for(state.version(), 7, false));
        LoadedFile loaded = load_game_file_from_memory(bytes);
        // The file is moved into the result so the caller owns it after run returns.
        Reported r{std::move(loaded.file), {}};
        EXPECT_TRUE(r.file) << loaded.error;
        if (r.file) r.out = testing::report_of(*r.file, verbosity, keyed);
        return r;
    }
    std::string report(int keyed, int verbosity = 3) const { return run(keyed, verbosity).out; }

    b::GameState state;
};

// The setup part of a text report: from "  Setup:" to the blank line that
// ends the car part.
std::string setup_lines(const std::string& out) {
    // The "<no setup>" marker makes a comparison fail visibly. The +1 keeps the last setup line's
    // line feed and drops the blank line. With no blank line, npos + 1 wraps to 0, the length
    // wraps huge, and substr takes the rest.
    const std::size_t start = out.find("  Setup:");
    if (start == std::string::npos) return "<no setup>";
    return out.substr(start, out.find("\n\n", start) + 1 - start);
}

// The two lines of per-wheel settings: front pair, then rear pair.
std::string wheel_lines(const std::string& out) {
    const std::string setup = setup_lines(out);
    std::size_t start = 0;
    // Skips the first three lines of the setup part; the two wheel lines follow them.
    for (int skip = 0; skip < 3 && start != std::string::npos; ++skip) start = setup.find('\n', start) + 1;
    // End is the second wheel line's line feed, which substr keeps.
    const std::size_t end = setup.find('\n', setup.find('\n', start) + 1);
    return setup.substr(start, end + 1 - start);
}

// The neighbours of the player's setup (other cars, other tracks) carry
// other wings, so only the right position gives 11 and 22.
TEST(CarSetupReport, FindsThePlayersSetupForTheFilesTrack) {
    // The neighbouring setups get wings 99/98: cars 4 and 6 on track 3, car 5 on tracks 2 and 4.
    // Wings 11/22 prove the right car and track were read.
    for (const int version : {b::gp3_100, b::gp3_113, b::gp3_200, b::gp4_100}) {
        SetupFile f(version);
        for (const auto& [car, track] : {std::pair{4, 3}, {6, 3}, {5, 2}, {5, 4}})
            b::TrackSetupsWriter(f.state, car, track).setup(0).wings(99, 98);
        f.setup(0).wings(11, 22).tyre_type(1).arb(4, 10);
        for (int wheel = 0; wheel < 4; ++wheel) {
            // Wheel w gets w + 1 units, while the neighbouring cars get 0 (10.09). The expected
            // lines show builder wheels 2 and 3 as the front pair and 0 and 1 as the rear: wheel
            // 0's 1.00 is lr, wheel 2's 3.00 is lf.
            b::plank_value(f.state, wheel, player_id, 563609600u - 852u * 65536u * (wheel + 1));
            b::plank_value(f.state, wheel, player_id - 1, 0);
            b::plank_value(f.state, wheel, player_id + 1, 0);
        }
        const SetupFile::Reported r = f.run(1);
        EXPECT_EQ(value_of(r.out, "car_setup_fw"), "11") << "version " << version;
        EXPECT_EQ(value_of(r.out, "car_setup_rw"), "22") << "version " << version;
        EXPECT_EQ(lines_with(r.out, "car_setup_advanced_plankwear_"),
                  "car_setup_advanced_plankwear_lf: 3.00\n"
                  "car_setup_advanced_plankwear_rf: 4.00\n"
                  "car_setup_advanced_plankwear_lr: 1.00\n"
                  "car_setup_advanced_plankwear_rr: 2.00\n")
            << "version " << version;

        // Export gets the whole 56-byte setup as stored.
        const std::optional<PlayerSetup> setup = player_setup(*r.file);
        ASSERT_TRUE(setup);
        // The setup is stored 4 bytes past the writer's position; memcmp checks that all 56 bytes
        // match the built data.
        const std::size_t at = f.setups().pos() + 4;
        EXPECT_EQ(setup->position, static_cast<int64_t>(at));
        EXPECT_EQ(std::memcmp(r.file->data + setup->position, f.state.bytes().vector().data() + at, 56), 0);
    }
}

// Each setup n gets front wing 10 + n, so the keyed wing tells which setup was used. With two
// setups, the low bit of `selected` picks 0 or 1 (3 gives 1, 0xFE gives 0). Otherwise the low two
// bits pick one of four (6 gives 2, 0xFD gives 1).
TEST(CarSetupReport, SelectedSetupHonoursTwoSetups) {
    struct Case {
        bool two_setups;
        uint8_t selected;
        int used;
    };
    const Case cases[] = {{true, 3, 1}, {true, 0, 0}, {true, 0xFE, 0}, {false, 6, 2}, {false, 3, 3}, {false, 0xFD, 1}};
    for (const Case& c : cases) {
        SetupFile f(b::gp3_200);
        for (int n = 0; n < 4; ++n) f.setup(n).wings(static_cast<uint8_t>(10 + n), 0);
        f.setups().two_setups(c.two_setups).selected(c.selected);
        const SetupFile::Reported r = f.run(1);
        EXPECT_EQ(value_of(r.out, "car_setup_fw"), std::to_string(10 + c.used))
            << c.two_setups << " " << int(c.selected);
        // Setups lie 56 bytes apart after the 4 bytes, so setup 2 is at pos + 116.
        EXPECT_EQ(player_setup(*r.file)->position, static_cast<int64_t>(f.setups().pos() + 4 + 56 * c.used));
    }
}

// Damaged car ids and track numbers move the setup out of the data: the
// report still runs (reading zeros) but keeps nothing for export.
TEST(CarSetupReport, KeepsTheSetupOnlyWhenAllOfItLiesInTheData) {
    // GP3 1.00, car 5, track 1380: the setup lies at 329840 to 329896.
    struct Case {
        // Id 0x85 is car 5 with the search flag; 0x80 is car 0.
        uint8_t id_byte;
        uint32_t track;
        std::size_t data_size;  // 0: as built
        bool kept;
    };
    const Case cases[] = {
        {0x85, 1380, 329896, true},   {0x85, 1380, 329895, false},    {0x85, 1381, 0, false},
        {0x85, 0xFFFFFFFF, 0, false}, {0x80, player_track, 0, false},  // car id 0
    };
    // Data of exactly 329896 bytes still holds the setup's end, while one byte less cuts it. Each
    // case expects the all-zero setup line, so the report runs even when nothing is kept.
    for (const Case& c : cases) {
        SetupFile f(b::gp3_100);
        f.state.track_index(c.track).car(0, 3).id_byte(c.id_byte);
        // The resize comes after the track and id are written, so only the file's end moves.
        if (c.data_size) f.state.bytes().resize(c.data_size);
        const SetupFile::Reported r = f.run(0);
        EXPECT_EQ(player_setup(*r.file).has_value(), c.kept) << c.track << " " << c.data_size;
        EXPECT_NE(r.out.find("  Setup:\n  0,0  R50.000:50.000F  0,0,0,0,0,0  Low\n"), std::string::npos) << r.out;
    }
}

// Offset 0 and an id byte without the flag leave the search without a car, so no setup is reported
// or kept.
TEST(CarSetupReport, NoSetupKeptWithoutAPlayersCar) {
    SetupFile f(b::gp4_100);
    f.state.player_car_offset(0, 0).car(0, 3).id_byte(player_id);  // no flags: not found by search
    const SetupFile::Reported r = f.run(0);
    EXPECT_NE(r.out.find("  Player's car not found\n"), std::string::npos);
    EXPECT_FALSE(player_setup(*r.file));
}

// Each unit of balance moves 0.125 points to the front: 16 gives 48:52, and 255 gives
// 18.125:81.875. The keyed bias is the front share.
TEST(CarSetupReport, WingsBrakeBalanceGearsAndDifferential) {
    struct Case {
        uint8_t balance;
        const char* line;
        const char* bias;
    };
    const Case cases[] = {
        {0, "  12,20  R50.000:50.000F  26,15,6,5,4,3,20  1/2,3/4\n", "50.000"},
        {16, "  12,20  R48.000:52.000F  26,15,6,5,4,3,20  1/2,3/4\n", "52.000"},
        {255, "  12,20  R18.125:81.875F  26,15,6,5,4,3,20  1/2,3/4\n", "81.875"},
    };
    for (const Case& c : cases) {
        SetupFile f(b::gp4_100);
        f.setup().wings(12, 20).brake_balance(c.balance).gear_bytes({0x9A, 0x8F, 0x06, 0x05, 0x04, 0x03});
        f.setup().diff(0x23, 0x45, 0);
        EXPECT_EQ(lines_with(f.report(0), "  12,20"), c.line);
        const std::string keyed = f.report(1);
        EXPECT_EQ(value_of(keyed, "car_setup_brakebias"), c.bias);
        EXPECT_EQ(value_of(keyed, "car_setup_gears"), "26,15,6,5,4,3,20");
        EXPECT_EQ(value_of(keyed, "car_setup_diff"), "1/2,3/4");
    }
}

TEST(CarSetupReport, AntiRollBarsAndTyreTypes) {
    struct Case {
        uint8_t front, rear, tyre, current;
        const char* line;
    };
    const Case cases[] = {
        {4, 10, 1, 1, "  ARB: F 02000 R 1250     Tyre type: Hard Drys\n"},
        {11, 11, 0, 0, "  ARB: F 00000 R 0000     Tyre type: Soft Drys\n"},
        {10, 0, 1, 0, "  ARB: F 12500 R 0000     Tyre type: Hard Drys (current: Soft Drys)\n"},
        {0, 3, 6, 5, "  ARB: F 00000 R 0150     Tyre type: ??? (current: Monsoon)\n"},
    };
    for (const Case& c : cases) {
        SetupFile f(b::gp3_113);
        f.setup().arb(c.front, c.rear).tyre_type(c.tyre);
        f.state.car(0, 3).tyre_type(c.current);
        EXPECT_EQ(lines_with(f.report(0), "  ARB:"), c.line);
    }
    SetupFile f(b::gp3_113);
    // Rear 4 gives 200; the keyed form names the current tyre even though it differs.
    f.setup().arb(10, 4).tyre_type(2);
    f.state.car(0, 3).tyre_type(4);
    const std::string keyed = f.report(1);
    EXPECT_EQ(value_of(keyed, "car_setup_farb"), "12500");
    EXPECT_EQ(value_of(keyed, "car_setup_rarb"), "200");
    EXPECT_EQ(value_of(keyed, "car_setup_tyretype"), "Intermediate");
    EXPECT_EQ(value_of(keyed, "car_setup_tyretype_current"), "Soft Wets");
}

// The remark needs the bit of the selected setup in `in_track_file`: 0x01 with setup 0, or 0x04
// with setup 2, but not 0x0B with setup 2. gp3_100 and gp3_113 never show it, even with all four
// bits set.
TEST(CarSetupReport, TrackFileRemarkFromGp3200On) {
    struct Case {
        int version;
        uint8_t in_track_file;
        uint8_t selected;
        bool remark;
    };
    const Case cases[] = {
        {b::gp3_100, 0x0F, 0, false}, {b::gp3_113, 0x0F, 2, false}, {b::gp3_200, 0x01, 0, true},
        {b::gp4_100, 0x04, 2, true},  {b::gp4_100, 0x0B, 2, false},
    };
    for (const Case& c : cases) {
        SetupFile f(c.version);
        f.setups().in_track_file(c.in_track_file).selected(c.selected);
        EXPECT_EQ(lines_with(f.report(0), "  Setup:"),
                  c.remark ? "  Setup: (actual wings, brake balance and gears are in track file)\n" : "  Setup:\n")
            << "version " << c.version << " bits " << int(c.in_track_file);
    }
}

TEST(CarSetupReport, AdvancedSettingsWithPlankValuesFromVerbosityFour) {
    SetupFile f(b::gp3_200);
    // Advanced index 0 and 1 are the rear wheels and 2 and 3 the front. The sixth value shows
    // times ten in four digits (6 gives 0060), the seventh halved (7 gives 3.5), and 100 keeps
    // three digits.
    f.setup().advanced(0, {1, 2, 3, 4, 5, 6, 7}).advanced(1, {10, 0, 9, 100, 0, 255, 255});
    f.setup().advanced(2, {0, 0, 0, 0, 0, 0, 0}).advanced(3, {99, 1, 1, 9, 9, 1, 1});
    for (int wheel = 0; wheel < 4; ++wheel)
        b::plank_value(f.state, wheel, player_id, 563609600u - 65536u * 852u * wheel);
    // Overwrites wheel 3 (rf) with one above the base, which wraps to 76.92.
    b::plank_value(f.state, 3, player_id, 563609601u);
    // Verbosity 3 shows no plank values; verbosity 4 appends each in brackets.
    EXPECT_EQ(wheel_lines(f.report(0, 3)),
              "  00/0/0/00/00/0000/0.0  99/1/1/09/09/0010/0.5\n"
              "  01/2/3/04/05/0060/3.5  10/0/9/100/00/2550/127.5\n");
    EXPECT_EQ(wheel_lines(f.report(0, 4)),
              "  00/0/0/00/00/0000/0.0 [2.00]  99/1/1/09/09/0010/0.5 [76.92]\n"
              "  01/2/3/04/05/0060/3.5 [0.00]  10/0/9/100/00/2550/127.5 [1.00]\n");
    // Keyed mode always writes the plank values.
    EXPECT_EQ(lines_with(f.report(1, 3), "car_setup_advanced_"),
              "car_setup_advanced_lf: 00/0/0/00/00/0000/0.0\n"
              "car_setup_advanced_plankwear_lf: 2.00\n"
              "car_setup_advanced_rf: 99/1/1/09/09/0010/0.5\n"
              "car_setup_advanced_plankwear_rf: 76.92\n"
              "car_setup_advanced_lr: 01/2/3/04/05/0060/3.5\n"
              "car_setup_advanced_plankwear_lr: 0.00\n"
              "car_setup_advanced_rr: 10/0/9/100/00/2550/127.5\n"
              "car_setup_advanced_plankwear_rr: 1.00\n");
}

// Only session 0x80 writes a strategy line; the keyed count is written in every session. Seven
// automatic stops list four percentages, the four stored, and 0 stops write no bracket.
TEST(CarSetupReport, StopStrategyInRacesOnly) {
    struct Case {
        uint8_t session;
        bool auto_pit;
        uint8_t count;
        const char* line;  // "" = no line
        const char* stops;
    };
    const Case cases[] = {
        {0x80, true, 2, "  Automatic pitstop strategy: 2 stop(s) (30%, 60%)\n", "2"},
        {0x80, false, 1, "  Pitstop strategy: 1 stop(s) (25%)\n", "1"},
        {0x80, false, 0, "  Pitstop strategy: 0 stop(s)\n", "0"},
        {0x80, true, 7, "  Automatic pitstop strategy: 7 stop(s) (30%, 60%, 70%, 80%)\n", "7"},
        {0x44, true, 2, "", "2"},
        {0x02, false, 1, "", "1"},
    };
    for (const Case& c : cases) {
        SetupFile f(b::gp4_100, c.session);
        f.setups().auto_pit(c.auto_pit);
        // The other strategy holds other stops, so the wrong one shows.
        f.setup().stops(c.auto_pit ? 3 : c.count, {25, 50, 75, 90});
        f.setup().auto_stops(c.auto_pit ? c.count : 4, {30, 60, 70, 80});
        // Both prefixes are joined, so the test also fails if both lines or the wrong one appear.
        EXPECT_EQ(lines_with(f.report(0), "  Automatic") + lines_with(f.report(0), "  Pitstop"), c.line);
        EXPECT_EQ(value_of(f.report(1), "car_setup_stops"), c.stops);
    }
}

// ------------------------------------------------------------ goldens ---

GameFilePtr load_built(const b::GameState& state, uint8_t file_type) {
    const std::vector<uint8_t> bytes =
        b::make_game_file(state.bytes().span(), b::container_for(state.version(), file_type));
    LoadedFile loaded = load_game_file_from_memory(bytes);
    EXPECT_TRUE(loaded.file) << loaded.error;
    GameFilePtr file = std::move(loaded.file);
    return file;
}

// A GP4 hotlap with every part of the car filled in: aids with one change
// recorded, analog controls, a setup with a seventh gear whose wings come
// from the track file, and worn planks.
b::GameState gp4_hotlap() {
    // Setups are written for car 7 on track 6, matching id byte 0x87 and track_index(6). Selected
    // setup 1 with bit 0x02 brings the track-file remark.
    b::GameState state(b::gp4_100);
    state.hotlap(true).session_started(true).session_code(0x00).track_index(6).standard_field();
    state.level(4).frame_time(65536 / 25).weather(false, 0);
    state.player_slot(0, 5).car(0, 5).id_byte(0x87).best_lap(24100, 51870, 81234);
    state.player_slot(1, 5).car(1, 5).id_byte(0x87).fuel(640).weight_lb(1322).power(10240).tyre_type(0);
    state.car(0, 5).last_lap(24100, 51870, 81234).sector_phase(2);
    b::aid_words(state, 1, 0x0033, 0x033B);
    const std::vector<uint8_t> records = {0xF9, 0xF9, 0x79, 0xF9};  // F1 switched on during the lap
    b::hotlap_aid_records(state, records);
    b::Controller(state.car(1, 5)).modes(0xCC).lsz(0, 0, 35, 12).sh_percentage(60).max_lock_raw(64).rwcs_percentage(25);
    b::TrackSetupsWriter setups(state, 7, 6);
    setups.selected(1).in_track_file(0x02);
    setups.setup(1)
        .wings(14, 16)
        .brake_balance(12)
        .gears({26, 20, 16, 13, 11, 9}, 20)
        .diff(0x34, 0x23, 1)
        .arb(6, 5)
        .tyre_type(0)
        .advanced(0, {12, 2, 3, 10, 14, 60, 20})
        .advanced(1, {12, 2, 3, 10, 14, 60, 20})
        .advanced(2, {9, 3, 4, 8, 11, 45, 16})
        .advanced(3, {9, 3, 4, 8, 11, 45, 16})
        .stops(1, {45, 0, 0, 0});
    // Wheel 3 (rf) gets the base value, which shows 0.00.
    const uint32_t planks[4] = {563609600u - 1500000u, 563609600u - 1700000u, 563609600u - 52428800u, 563609600u};
    for (int wheel = 0; wheel < 4; ++wheel) b::plank_value(state, wheel, 7, planks[wheel]);
    return state;
}

// A GP3 1.00 championship race half run, with the automatic strategy, a
// saved game's aid records showing a change of spin recovery, digital
// controls and a setup of GP3 1.00's simple differential.
b::GameState gp3_race() {
    // Id byte 0x8B is car 11, matching the setups for car 11 on track 8. Selected 6 without two
    // setups picks setup 2, the filled one. gp3_100 shows no track-file remark whatever the bits,
    // and its zero differential bytes show a level name, not the default.
    b::GameState state(b::gp3_100);
    state.session_started(true).session_code(0x80).race_type(3).track_index(8).standard_field();
    state.race_distance_percent(50).race_laps(30, 12).qualify_minutes(60).frame_time(256 / 20);
    const std::vector<uint8_t> order = {0x03, 0x8B, 0x01};
    // Race and grid share one order.
    state.race_order(order).grid_order(order);
    state.player_slot(0, 10).car(0, 10).id_byte(0x8B).fuel(1200).weight_lb(1300).power(9800).tyre_type(1);
    state.car(0, 10).lap_counter(13).race_time(1234567).race_position(2).best_lap(30000, 60000, 95123);
    state.car(0, 0).id_byte(0x03).lap_counter(13);
    state.qualify_lap_time(11, 94000);
    b::aid_words(state, 0, 0x0102, 0x0106);
    const std::vector<uint8_t> records = {0xD9, 0xD9, 0xF9};  // spin recovery off at the start
    b::saved_game_aid_records(state, 0xF9, records);
    b::Controller(state.car(0, 10)).modes(0x00).sh_percentage(0).max_lock_raw(100).rwcs_percentage(0);
    b::TrackSetupsWriter setups(state, 11, 8);
    setups.selected(6).two_setups(false).auto_pit(true).in_track_file(0x0F);
    setups.setup(2)
        .wings(8, 9)
        .brake_balance(0)
        .gears({30, 24, 19, 15, 13, 11}, 0)
        .diff(0, 0, 2)
        .arb(3, 2)
        .tyre_type(0)
        .advanced(0, {5, 1, 1, 5, 5, 30, 10})
        .advanced(1, {5, 1, 1, 5, 5, 30, 10})
        .advanced(2, {4, 1, 1, 4, 4, 25, 8})
        .advanced(3, {4, 1, 1, 4, 4, 25, 8})
        .stops(1, {50, 0, 0, 0})
        .auto_stops(2, {33, 66, 0, 0});
    for (int wheel = 0; wheel < 4; ++wheel) b::plank_value(state, wheel, 11, 563609600u - 852u * 65536u / 4u);
    return state;
}

// Verbosity 4 puts plank values in the golden text.
TEST(CarPartGolden, Gp4HotlapTextAndKeyed) {
    GameFilePtr file = load_built(gp4_hotlap(), 14);
    ASSERT_TRUE(file);
    testing::expect_golden("car_part_gp4_hotlap.txt", testing::report_of(*file, 4, 0));
    testing::expect_golden("car_part_gp4_hotlap.keyed.txt", testing::report_of(*file, 4, 1));
}

TEST(CarPartGolden, Gp3RaceTextAndKeyed) {
    GameFilePtr file = load_built(gp3_race(), 7);
    ASSERT_TRUE(file);
    testing::expect_golden("car_part_gp3_race.txt", testing::report_of(*file, 3, 0));
    testing::expect_golden("car_part_gp3_race.keyed.txt", testing::report_of(*file, 3, 1));
}

}  // namespace
}  // namespace quelbix
