// A league round of submitted hotlaps, as an organiser collects them: GP4
// 1.02 hotlaps at the A1-Ring with the add-on's log, most of them within
// the rules of examples/rules/gp4_simulation.toml, some breaking one rule
// each. Shipped in examples/round/ and used by the tests of the league
// check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample_files.h"

namespace quelbix::builder {

// One submission: a driver's hotlap and what is wrong with it, if anything.
struct HotlapSubmission {
    std::string file;  // name in examples/round/
    int car_id = 1;    // the driver: car 1 to 22 of the standard field
    uint32_t lap_ms = 71299;
    uint16_t aids_on = 0x0002;     // F2 (auto gear) only
    uint16_t power_units = 16020;  // 836 BHP
    uint16_t weight_lb = 1334;     // 605 kg
    int recorded_version = 4;      // GP4 1.02
    int state_version = 3;         // the game state's layout: GP4 (GP3 2.00 is 2)
    bool corrupt_log = false;      // the log's checksum no longer matches
    uint32_t session_flags = 0;    // how the session began (0: started normally)
    uint16_t slowmo = 0;           // slow-motion duration, hundredths
    std::string driver_name{};     // Windows-1252; empty: the standard field's name
    std::string description;
};

// The round's submissions, in the order they were sent in.
std::vector<HotlapSubmission> league_round_submissions();
// The file of one submission.
std::vector<uint8_t> hotlap_submission_file(const HotlapSubmission& s);
// Every submission as a sample file.
std::vector<SampleFile> league_round_files();

}  // namespace quelbix::builder
