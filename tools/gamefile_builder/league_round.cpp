/*
 * Builds the hotlap files of a league round. league_round_submissions lists each driver's
 * HotlapSubmission, overriding only the defaults that differ. hotlap_submission_file turns one
 * submission into a game file in two steps. First it builds a GameState with the player's car,
 * controls, aids and setup. Then it builds an ExtendedLog with header, track, session and a single
 * lap record, attaches it to that state and wraps it in the hotlap container. league_round_files
 * pairs each submission's name and description with that file.
 */
#include "league_round.h"

#include "car_part_writer.h"
#include "gamefile_builder.h"
#include "log_record_writer.h"

namespace quelbix::builder {
namespace {

constexpr uint8_t hotlap_type = 14;
// Used both as the game state's track index and as the log's track number, so the two always
// agree.
constexpr int a1_ring = 5;  // GP4 track index

}  // namespace

// Designated initialisers must follow HotlapSubmission's declaration order, so a new override goes
// between the fields it sits between there. Each rule-breaking entry overrides exactly one field
// besides file, car, lap time and description.
std::vector<HotlapSubmission> league_round_submissions() {
    std::vector<HotlapSubmission> round;
    auto add = [&round](HotlapSubmission s) { round.push_back(std::move(s)); };
    add({.file = "aron_vestergaard.hlf", .car_id = 1, .lap_ms = 71299, .description = "within the rules"});
    add({.file = "ben_hollister.hlf", .car_id = 11, .lap_ms = 71512, .description = "within the rules"});
    add({.file = "jorg_stahl.hlf",
         .car_id = 13,
         .lap_ms = 70804,
         .aids_on = 0x0003,
         .description = "auto brake (F1) on"});
    // Same car_id 11 as the earlier entry, with a faster lap (71187 against 71512 ms), so one
    // driver has two submissions in the round.
    add({.file = "ben_hollister_2.hlf",
         .car_id = 11,
         .lap_ms = 71187,
         .description = "within the rules, the driver's second and better lap"});
    add({.file = "kai_lindqvist.hlf",
         .car_id = 4,
         .lap_ms = 71650,
         .power_units = 16700,
         .description = "871 BHP, more than 855"});
    add({.file = "dario_fenwick.hlf",
         .car_id = 17,
         .lap_ms = 70990,
         .corrupt_log = true,
         .description = "the log was altered after the lap"});
    add({.file = "emil_dorsey.hlf",
         .car_id = 14,
         .lap_ms = 71422,
         .session_flags = 0x01,
         .description = "started from a saved game without the add-on's log"});
    add({.file = "hugo_lamarre.hlf",
         .car_id = 15,
         .lap_ms = 71377,
         .recorded_version = 3,
         .description = "driven with GP4 1.00"});
    add({.file = "yuki_halvorsen.hlf",
         .car_id = 18,
         .lap_ms = 71299,
         .slowmo = 120,
         .description = "slow motion used"});
    // Lap time 71299 equals the first entry's, giving two drivers a tie.
    add({.file = "tim_okonkwo.hlf",
         .car_id = 21,
         .lap_ms = 71299,
         .description = "within the rules, as fast as another driver"});
    add({.file = "niall_obrannon.hlf", .car_id = 7, .lap_ms = 71803, .description = "within the rules"});
    return round;
}

std::vector<uint8_t> hotlap_submission_file(const HotlapSubmission& s) {
    // The layout defaults to state_version 3. It decides the frame time below and the container
    // chosen at the end.
    GameState state(s.state_version);
    // Cars are numbered from 1 but slots from 0, so car 11 sits in slot 10; car_id is expected to
    // be 1 to 22.
    const int slot = s.car_id - 1;
    // Sets bit 7, one of the 0xC0 player flags, on the car id. Car 11 gives 0x8B, and this byte
    // goes into both blocks and into the lap record's car byte.
    const auto id = static_cast<uint8_t>(0x80 | s.car_id);
    const uint32_t frame_time = s.state_version >= gp4_100 ? 2048 : 8;  // 32 frames a second
    state.standard_field().track_index(a1_ring).level(4).frame_time(frame_time).hotlap(true).session_started(true);
    state.weather(true, 0);
    // Block 1 gets the full car data. Block 0 below only gets the slot and the same id byte, so
    // both blocks point at the player's car.
    state.player_slot(1, slot)
        .car(1, slot)
        .id_byte(id)
        .fuel(64)
        .weight_lb(s.weight_lb)
        .power(s.power_units)
        .tyre_type(0);
    state.player_slot(0, slot).car(0, slot).id_byte(id);
    if (!s.driver_name.empty()) state.driver_name(s.car_id, s.driver_name);
    // The careful league driver's controls and setup, then the aids sent in.
    Controller(state.car(1, slot))
        .modes(0xCC)
        .lsz(0, 0, 35, 60)
        .sh_percentage(20)
        .max_lock_raw(128)
        .rwcs_percentage(50);
    // Writes the submission's aids word into block 1. The default 0x0002 is the within-the-rules
    // setting, while 0x0003 adds auto brake.
    aid_words(state, 1, s.aids_on, 0x0003);
    const uint8_t all_aids = 0xF9;
    // Two aid records are written for a hotlap here, whereas sample_files.cpp writes three.
    const uint8_t records[] = {all_aids, all_aids};
    hotlap_aid_records(state, records);
    TrackSetupsWriter setups(state, s.car_id, a1_ring);
    setups.setup(0).wings(12, 15).gears({29, 37, 44, 51, 57, 62}, 67).brake_balance(10).arb(4, 3).diff(0x35, 0x46, 1);

    ExtendedLog log;
    log.recorded_version(s.recorded_version).log_version(1, 15);
    set_header(log, {.addon_major = 4,
                     .addon_minor = 30,
                     .init_checksum = 0x11C0FFEE,
                     .car_checksum = 0x2E770000u + static_cast<uint32_t>(s.car_id)});
    set_track(log, {.number = a1_ring, .checksum = 0x7710AB3C, .frame_time = frame_time, .name = "A1-Ring"});
    set_session(log, {.flags = s.session_flags, .seed = {59, 15031, 34356, 59, 15031, 34356}, .pitstop_ms = 7300});
    if (s.corrupt_log) log.corrupt_log_checksum();
    // Splits are fixed fractions of the lap, truncated. For 71299 ms, 71299*295/1000 = 21033 and
    // 71299*620/1000 = 44205.
    const uint32_t split1 = s.lap_ms * 295 / 1000, split2 = s.lap_ms * 620 / 1000;
    // The session time equals the lap time because the session holds just this one flying lap.
    log.append_record(lap_record({.lap = 1,
                                  .car = id,
                                  .rp = 1,
                                  .fp = 1,
                                  .session_time = s.lap_ms,
                                  .weight = s.weight_lb,
                                  .fuel = 64,
                                  .split1 = split1,
                                  .split2 = split2,
                                  .lap_time = s.lap_ms,
                                  .tyre_wear = {900, 880, 1320, 1290},
                                  .avg_percent = 9,
                                  .max_percent = 48,
                                  .slowmo = s.slowmo,
                                  .max_speed = 8890,
                                  .min_speed = 2390}));
    // The log is attached to the state's bytes first, then the whole is wrapped by the container
    // for the state's layout and file type 14.
    return make_game_file(log.attach_to(state), container_for(s.state_version, hotlap_type));
}

std::vector<SampleFile> league_round_files() {
    std::vector<SampleFile> files;
    for (const HotlapSubmission& s : league_round_submissions())
        files.push_back({s.file, s.description, hotlap_submission_file(s)});
    return files;
}

}  // namespace quelbix::builder
