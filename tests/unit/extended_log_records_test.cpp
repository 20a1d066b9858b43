// The log's header, track and session records: their lines by verbosity and
// log version, and their keyed values.
#include <gtest/gtest.h>

#include <algorithm>

#include "extended_log_fixture.h"
#include "log/car_summaries.h"
#include "log/log_records.h"
#include "report/log_report.h"
#include "values/keyed_text.h"

namespace quelbix::testing {
namespace {

// These macros print the whole searched text when they fail.
#define EXPECT_CONTAINS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)
#define EXPECT_LACKS(text, part) EXPECT_EQ((text).find(part), std::string::npos) << (text)

// The expected text pads the day and the hour to two characters with a leading blank.
TEST(LogHeader, StartTimePadsDayAndHour) {
    const uint8_t record[12] = {1, 1, 0, 3, 30, 0, 105, 3, 7, 9, 5, 0};
    // The six parts of the start time are handed to the keyed formatter as one span of doubles.
    const std::array<double, 6> start = read_start_time(ByteView{record, sizeof record}, 0);
    EXPECT_STREQ(keyed_text(ValueType::start_time, Value(std::span<const double>(start))).text, " 7-03-2005  9:05:00");
}

// Each raw value paired with the limit it must give; 32792 is the raw value the header text test
// uses for a limit of 160.
TEST(LogHeader, PitLaneSpeedLimitFromRawValue) {
    EXPECT_EQ(pit_lane_speed_limit(392), 0);
    EXPECT_EQ(pit_lane_speed_limit(716), 1);
    EXPECT_EQ(pit_lane_speed_limit(32792), 160);
}

// Log 1.06 adds the cc checksum to the checksum line, and log 2.00 adds the free practice cars
// line; settings 1 enables save/restore car state.
TEST(LogHeader, TextByLogVersion) {
    struct Case {
        uint8_t major, minor;
        const char* expected;
    };
    const Case cases[] = {
        {1, 5,
         "GPx started on  7-03-2005  9:05:00\n"
         "  Log version 1.05, Vornak version 4.30\n"
         "  init, car, damage checksum: 0000abcd, 12345678, deadbeef\n"
         "  pit lane speed limit: 160\n"
         "  save/restore car state: enabled\n"},
        {1, 6,
         "GPx started on  7-03-2005  9:05:00\n"
         "  Log version 1.06, Vornak version 4.30\n"
         "  init, car, damage, cc checksum: 0000abcd, 12345678, deadbeef, 00c0ffee\n"
         "  pit lane speed limit: 160\n"
         "  save/restore car state: enabled\n"},
        {2, 0,
         "GPx started on  7-03-2005  9:05:00\n"
         "  Log version 2.00, Vornak version 4.30\n"
         "  init, car, damage, cc checksum: 0000abcd, 12345678, deadbeef, 00c0ffee\n"
         "  pit lane speed limit: 160\n"
         "  free practice cars: 6\n"
         "  save/restore car state: enabled\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file;
        log_file.log.log_version(c.major, c.minor);
        b::set_header(log_file.log, {.addon_major = 4,
                                     .addon_minor = 30,
                                     .init_checksum = 0xABCD,
                                     .car_checksum = 0x12345678,
                                     .damage_checksum = 0xDEADBEEF,
                                     .cc_checksum = 0xC0FFEE,
                                     .pit_speed_raw = 32792,
                                     .settings = 1,
                                     .free_practice_cars = 6});
        const std::string out = log_report(log_file, 3);
        // The header's lines are everything the log writes before the track line.
        EXPECT_EQ(out.substr(0, out.find("Standard track")), c.expected) << int(c.major) << "." << int(c.minor);
    }
}

// With the builder's default header the pit lane limit prints as "disabled".
TEST(LogHeader, WrittenFromVerbosityThreeOnly) {
    LogFile log_file;
    EXPECT_LACKS(log_report(log_file, 2), "GPx started");
    EXPECT_CONTAINS(log_report(log_file, 3), "  pit lane speed limit: disabled\n");
}

// The keyed values come at verbosity 0, where the text writes no header. Add-on 0.99 reads as
// 1.00, the cc checksum set in the header reads zero at log 1.05, and the free practice cars value
// is written though the text shows it only from log 2.00.
TEST(LogHeader, KeyedValuesWhateverTheVerbosity) {
    LogFile log_file;
    log_file.log.log_version(1, 5);
    b::set_header(log_file.log, {.addon_major = 0,
                                 .addon_minor = 99,
                                 .init_checksum = 0xABCD,
                                 .cc_checksum = 0xC0FFEE,
                                 .free_practice_cars = 6});
    const std::string out = lines_starting(log_report(log_file, 0, 1), "vornak_");
    EXPECT_EQ(out.substr(0, out.find("vornak_track")),
              "vornak_valid: yes\n"
              "vornak_valid_file: yes\n"
              "vornak_gpxstart:  7-03-2005  9:05:00\n"
              "vornak_version_log: 1.05\n"
              "vornak_version: 1.00\n"
              "vornak_checksum_init: 0000abcdh\n"
              "vornak_checksum_car: 00000000h\n"
              "vornak_checksum_damage: 00000000h\n"
              "vornak_checksum_cc: 00000000h\n"
              "vornak_pitspeedlimit: -1\n"
              "vornak_freepracticecars: 6\n"
              "vornak_saverestore_enabled: no\n");
}

// Add-on major 0 prints as 1.00 whatever its minor; the log version 1.15 here is the builder's
// default.
TEST(LogHeader, AddOnVersionZeroIsShownAsOne) {
    LogFile log_file;
    b::set_header(log_file.log, {.addon_major = 0, .addon_minor = 42});
    EXPECT_CONTAINS(log_report(log_file, 3), "  Log version 1.15, Vornak version 1.00\n");
}

// With both checksums corrupted, the text at verbosity 0 is just the two warnings, and the keyed
// form gives both validity values as no.
TEST(LogValidity, WarningsInTextAndValuesWhenKeyed) {
    LogFile log_file;
    log_file.log.corrupt_log_checksum().corrupt_file_checksum();
    const std::string text = log_report(log_file, 0);
    EXPECT_EQ(text, "The Vornak extended data could be invalid\nThe file data could be invalid\n");
    const std::string keyed = log_report(log_file, 0, 1);
    EXPECT_EQ(keyed.substr(0, keyed.find("vornak_gpxstart")), "vornak_valid: no\nvornak_valid_file: no\n");
}

// Track number 3 prints as track 4, and flag bit 0 makes it custom. Log 1.08 writes no frame rate
// line, and 1.09 does. At verbosity 3, flags 0 add the remark that the Sorvane extension was not
// used, while flags 6 drop that remark and mark the frame rate as changed.
TEST(LogTrack, TextByVerbosityAndLogVersion) {
    struct Case {
        int verbosity;
        uint8_t minor;
        uint8_t flags;
        const char* expected;
    };
    const Case cases[] = {
        {1, 15, 0, ""},
        {2, 8, 0, "Standard track 4: 'Imola'\n"},
        {2, 9, 1, "Custom track 4: 'Imola'\nFrame rate: 60.0 FPS\n"},
        {3, 9, 0,
         "Standard track 4: 'Imola'\n  checksum 89abcdef  Sorvane extension was not used\nFrame rate: 60.0 FPS\n"},
        {3, 9, 6,
         "Standard track 4: 'Imola'\n  checksum 89abcdef\nFrame rate: 60.0 FPS (changed after track was loaded)\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file;
        log_file.log.log_version(1, c.minor);
        b::set_track(log_file.log,
                     {.number = 3, .checksum = 0x89ABCDEF, .flags = c.flags, .frame_time = 1092, .name = "Imola"});
        const std::string out = log_report(log_file, c.verbosity);
        // The track's lines stand between the header's and the session's.
        const std::size_t start = std::min(out.find("Standard track"), out.find("Custom track"));
        const std::size_t end = out.find("Possible failures");
        EXPECT_EQ(start == std::string::npos ? "" : out.substr(start, end - start), c.expected)
            << "verbosity " << c.verbosity << ", log 1." << int(c.minor) << ", flags " << int(c.flags);
    }
}

TEST(LogTrack, FrameRateFollowsTheLoggedGameVersion) {
    LogFile gp3(race, b::gp3_200);
    b::set_track(gp3.log, {.frame_time = 4, .name = "X"});
    EXPECT_CONTAINS(log_report(gp3, 2), "Frame rate: 64.0 FPS\n");
    LogFile none;
    b::set_track(none.log, {.frame_time = 0, .name = "X"});
    EXPECT_CONTAINS(log_report(none, 2), "Frame rate: 0.0 FPS\n");
}

// A 44-character name is written as its first 40 characters, track number 16 as 17, and frame time
// 65536 reads 1.0. Flags 5 give custom yes, Sorvane no and changed yes, the same bits the text
// test uses.
TEST(LogTrack, KeyedValuesAndFullLengthName) {
    LogFile log_file;
    log_file.log.log_version(1, 0);
    const std::string forty(40, 'N');
    b::set_track(log_file.log,
                 {.number = 16, .checksum = 0x1234, .flags = 5, .frame_time = 65536, .name = forty + "tail"});
    const std::string out = lines_starting(log_report(log_file, 0, 1), "vornak_track");
    EXPECT_EQ(out,
              "vornak_track_custom: yes\n"
              "vornak_track_nr: 17\n"
              "vornak_track_name: " +
                  forty +
                  "\n"
                  "vornak_track_checksum: 00001234h\n"
                  "vornak_track_sorvane: no\n"
                  "vornak_track_frame_rate: 1.0\n"
                  "vornak_track_frame_rate_changed: yes\n");
}

// Bits 0 to 6 name the failures in the order of the 0x7F case, two per line, with each
// continuation line indented by two blanks. Mask 0x25 holds bits 0, 2 and 5, while 255 reads as
// All and 0 as None. Mask 0x100 sets none of the low eight bits and leaves the list empty.
TEST(LogSession, PossibleFailuresTwoToALine) {
    struct Case {
        uint32_t mask;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Possible failures: None\n"},
        {255, "Possible failures: All\n"},
        {0x100, "Possible failures: \n"},
        {0x25, "Possible failures: Suspension Failure, Puncture, \n  Oil or Water Leaks\n"},
        {0x7F,
         "Possible failures: Suspension Failure, Loose Wheel, \n  Puncture, Engine Failure, \n"
         "  Transmission Failure, Oil or Water Leaks, \n  Throttle or Brake Problems\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file;
        b::set_session(log_file.log, {.failures = c.mask});
        const std::string out = log_report(log_file, 2);
        const std::size_t start = out.find("Possible failures");
        EXPECT_EQ(out.substr(start, out.find("Random seed") - start), c.expected) << "mask " << c.mask;
    }
}

// Flag 0x01 marks a loaded session and 0x04 an incompatible start. Flag 0x08 adds the remark about
// laps only together with 0x02, as 0x09 against 0x0B shows.
TEST(LogSession, HowTheSessionStarted) {
    struct Case {
        uint32_t flags;
        const char* expected;
    };
    const Case cases[] = {
        {0x00, "Session started normally\n"},
        {0x04, "Session started from an incompatible game state\n"},
        {0x01, "Session loaded from a potentially incompatible game\n"},
        {0x09, "Session loaded from a potentially incompatible game\n"},
        {0x0B, "Session loaded from a Vornak extended game\n  which already contained one or more laps\n"},
        {0x07, "Session loaded from a incompatible Vornak extended game\n"},
        {0x13, "Session loaded from a Vornak extended game\n  the loaded file could be invalid\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file;
        b::set_session(log_file.log, {.flags = c.flags});
        const std::string out = log_report(log_file, 3);
        const std::size_t start = out.find("Session ");
        EXPECT_EQ(out.substr(start, out.find("Summary:") - start), c.expected) << "flags " << c.flags;
    }
}

TEST(LogSession, VersionAndVerbosityGates) {
    // Flag 0x20 marks the pitstop bug as fixed, and 83456 ms prints as 1:23.456.
    const b::SessionFields fields{.flags = 0x20, .seed = {1, 2, 3, 4, 5, 65535}, .incar_setup = 2, .pitstop_ms = 83456};
    struct Case {
        int version;
        uint8_t minor;
        int verbosity;
        const char* expected;
    };
    // Log 1.06 writes no random seed and 1.07 does; verbosity 2 leaves out the line on how the
    // session started. The in-car setup line shows from log 1.11 at verbosity 4, but not at
    // verbosity 3 even at 1.14. The pitstop time line shows from log 1.15, and only GP4 files add
    // the remark on the bug.
    const Case cases[] = {
        {b::gp4_100, 6, 4, "Possible failures: None\nSession started normally\n"},
        {b::gp4_100, 7, 2, "Possible failures: None\nRandom seed: 1,2,3,4,5,65535\n"},
        {b::gp4_100, 11, 4,
         "Possible failures: None\nRandom seed: 1,2,3,4,5,65535\nIn-car setup changes: enabled (version 2)\n"
         "Session started normally\n"},
        {b::gp4_100, 14, 3, "Possible failures: None\nRandom seed: 1,2,3,4,5,65535\nSession started normally\n"},
        {b::gp4_102, 15, 4,
         "Possible failures: None\nRandom seed: 1,2,3,4,5,65535\nIn-car setup changes: enabled (version 2)\n"
         "Pitstop time: 1:23.456 (pitstop bug fixed: yes)\nSession started normally\n"},
        {b::gp3_200, 15, 4,
         "Possible failures: None\nRandom seed: 1,2,3,4,5,65535\nIn-car setup changes: enabled (version 2)\n"
         "Pitstop time: 1:23.456\nSession started normally\n"},
    };
    for (const Case& c : cases) {
        LogFile log_file(race, c.version);
        log_file.log.log_version(1, c.minor);
        b::set_session(log_file.log, fields);
        const std::string out = log_report(log_file, c.verbosity);
        const std::size_t start = out.find("Possible failures");
        EXPECT_EQ(out.substr(start, out.find("Summary:") - start), c.expected)
            << "log 1." << int(c.minor) << " at verbosity " << c.verbosity;
    }
}

// Log 1.14 always reads yes, and any other minor version reads the 0x20 flag.
TEST(LogSession, PitstopBugFixedExactlyAtLogVersionOneFourteen) {
    struct Case {
        uint8_t minor;
        uint32_t flags;
        const char* expected;
        int version = b::gp4_100;
    };
    // GP3 files get the value too, though their text has no remark.
    const Case cases[] = {{14, 0, "yes"},
                          {15, 0, "no"},
                          {15, 0x20, "yes"},
                          {13, 0x20, "yes"},
                          {13, 0, "no"},
                          {14, 0, "yes", b::gp3_200},
                          {15, 0x20, "yes", b::gp3_100}};
    for (const Case& c : cases) {
        LogFile log_file(race, c.version);
        log_file.log.log_version(1, c.minor);
        b::set_session(log_file.log, {.flags = c.flags});
        EXPECT_CONTAINS(log_report(log_file, 0, 1), std::string("vornak_session_pitstopbugfix: ") + c.expected + "\n");
    }
}

// Mask 0x25 is written in decimal as 37, and flags 0x11 read as loaded, but not extended.
TEST(LogSession, KeyedValues) {
    LogFile log_file;
    log_file.log.log_version(1, 5);
    b::set_session(log_file.log,
                   {.flags = 0x11, .failures = 0x25, .seed = {7, 0, 0, 0, 0, 9}, .incar_setup = 3, .pitstop_ms = 1000});
    EXPECT_EQ(lines_starting(log_report(log_file, 0, 1), "vornak_session"),
              "vornak_session_failures: 37\n"
              "vornak_session_randomseed: 7,0,0,0,0,9\n"
              "vornak_session_incarsetupchanges: 3\n"
              "vornak_session_pitstoptime: 536870912\n"
              "vornak_session_pitstopbugfix: no\n"
              "vornak_session_incompatible: no\n"
              "vornak_session_loaded: yes\n"
              "vornak_session_loaded_extended: no\n"
              "vornak_session_loaded_laps: no\n"
              "vornak_session_loaded_valid: no\n");
}

}  // namespace
}  // namespace quelbix::testing
