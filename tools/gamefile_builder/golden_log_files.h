// Saved games and hotlaps with an extended lap log, described in a few
// lines each: the files whose log reports the golden tests keep
// (tests/golden/log_*), also run through the page's module by its tests.
#pragma once

#include <cstdint>
#include <vector>

#include "gamefile_builder.h"
#include "sample_files.h"

namespace quelbix::builder {

// Session codes of the game state.
constexpr uint8_t race_session = 0x80, qualify_session = 0x44;

// A session of a full field with a log (version 1.15 by add-on 4.30) to
// which records are added; a race saved game unless made a hotlap.
struct LoggedSession {
    GameState state;
    ExtendedLog log;
    uint8_t file_type = 8;

    explicit LoggedSession(uint8_t session = race_session, int version = gp4_100);
    LoggedSession& hotlap();
    LoggedSession& add(const std::vector<uint8_t>& record);
    // The whole game file.
    std::vector<uint8_t> bytes() const;
};

// Race at Imola, GP4 1.00: 22 cars, four laps, two marked cars, stops and
// crashes.
LoggedSession log_race_session();
// Hotlap at Monza, GP3 2.00: a flying lap, a second lap and a crash.
LoggedSession log_hotlap_session();
// Qualifying at Silverstone, GP4 1.02: six cars, stops, a crash.
LoggedSession log_qualifying_session();

// The three as files: log_race.cha, log_hotlap.hlq, log_qualifying.qrk.
std::vector<SampleFile> golden_log_files();

}  // namespace quelbix::builder
