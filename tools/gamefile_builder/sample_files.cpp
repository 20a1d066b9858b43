/*
 * Builds the sample game files of several game versions and sessions. Each sample function
 * configures a GameState through its chained writers, fills the field and the player's car part
 * where the case needs them, and may build an ExtendedLog. finish then attaches the log if there
 * is one and wraps the bytes in the container chosen by version and file type. sample_files
 * returns the samples in a fixed order.
 */
#include "sample_files.h"

#include "car_part_writer.h"
#include "gamefile_builder.h"
#include "log_record_writer.h"

namespace quelbix::builder {
namespace {

// File types passed to container_for, one per kind of saved game or hotlap.
constexpr uint8_t hotlap_type = 14, quick_race_type = 5, championship_type = 8, non_championship_type = 7;

// Race order, grid and fastest-lap order of a 22-car field: ids 1 to 22
// rotated so each list starts elsewhere.
std::vector<uint8_t> rotated_ids(int first, uint8_t player_id) {
    std::vector<uint8_t> ids;
    for (int i = 0; i < 22; ++i) {
        // The id runs from first and wraps past 22, with first expected in 1 to 22. For first 20
        // and i 3, (19 + 3) % 22 + 1 gives 1. The player's id replaces its plain id with its flag
        // bits kept. rotated_ids(17, 0xC5) gives 17 to 22, 1 to 4, 0xC5, then 6 to 16.
        const int id = (first - 1 + i) % 22 + 1;
        ids.push_back(id == (player_id & 0x3F) ? player_id : static_cast<uint8_t>(id));
    }
    return ids;
}

// Fills block `block` with all 22 cars running, the player's car flagged.
void fill_field(GameState& state, int block, uint8_t player_id) {
    // Slot s carries car s + 1 with values rising per slot, e.g. slot 21 gets fuel 900 + 37*21 =
    // 1677 and power 16040. Tyre types alternate 0 and 1.
    for (int slot = 0; slot < 22; ++slot) {
        const int id = slot + 1;
        CarWriter car = state.car(block, slot);
        car.id_byte(id == (player_id & 0x3F) ? player_id : static_cast<uint8_t>(id));
        car.fuel(static_cast<uint16_t>(900 + 37 * slot))
            .weight_lb(1320)
            .power(static_cast<uint16_t>(15200 + 40 * slot));
        car.best_lap(27000 + 100 * slot, 55500 + 130 * slot, 84000 + 211 * slot);
        car.race_position(slot + 1).lap_counter(1).tyre_type(static_cast<uint8_t>(slot % 2));
    }
}

// The player's driver aids, controller and setup, as a careful league driver
// leaves them: auto gear on, analog throttle and steering, a tuned setup with
// a two-stop strategy.
void car_part(GameState& state, int block, int slot, int car_id, int track_index, bool hotlap) {
    aid_words(state, block, 0x0002, 0x0003);
    Controller(state.car(block, slot))
        .modes(0xCC)
        .lsz(0, 0, 35, 60)
        .sh_percentage(20)
        .max_lock_raw(128)
        .rwcs_percentage(50);
    const uint8_t all_aids = 0xF9;
    // Hotlaps get three hotlap aid records and saved games up to the gp3_113 layout get saved-game
    // aid records. Later saved games get neither.
    if (hotlap) {
        const uint8_t records[] = {all_aids, all_aids, all_aids};
        hotlap_aid_records(state, records);
    } else if (state.version() <= gp3_113) {
        saved_game_aid_records(state, all_aids);
    }
    TrackSetupsWriter setups(state, car_id, track_index);
    setups.selected(1);
    CarSetupWriter setup = setups.setup(1);
    // The gears' last value is 66 on GP4 layouts and 0 on GP3 ones.
    setup.wings(14, 16).gears({28, 36, 43, 50, 56, 61}, state.version() >= gp4_100 ? 66 : 0).brake_balance(12);
    setup.arb(4, 3).diff(0x35, 0x46, 1).tyre_type(0).stops(2, {33, 66, 0, 0}).auto_stops(1, {50, 0, 0, 0});
    for (int wheel = 0; wheel < 4; ++wheel) {
        // Wheels 2 and 3 get 2 more in the first and fourth advanced values.
        const uint8_t front = wheel >= 2 ? 2 : 0;
        setup.advanced(wheel, {static_cast<uint8_t>(30 + front), 4, 6, static_cast<uint8_t>(12 + front), 9, 45, 7});
        // Each wheel's plank value drops by 852*65536 = 55836672: wheel 0 gets 563609600 -
        // 111673344 = 451936256, and wheel 3 is still positive at 284426240.
        plank_value(state, wheel, car_id, 563609600u - 852u * 65536u * static_cast<uint32_t>(2 + wheel));
    }
}

// The samples carry the games' own extensions: "hl" for hotlaps, "up",
// "ra", "qr" or "ch" for saved games by kind, then the track's letter.
SampleFile finish(std::string name, std::string description, const GameState& state, uint8_t type,
                  const ExtendedLog* log = nullptr) {
    // With a log the data is the log attached to the state, otherwise the state's bytes alone.
    const std::vector<uint8_t> data = log ? log->attach_to(state) : state.bytes().vector();
    return {std::move(name), std::move(description), make_game_file(data, container_for(state.version(), type))};
}

// Car 5 lives in slot 4 with id 0x85 (car 5 plus flag 0x80). Block 1 holds its fuel, weight and
// power, while block 0 holds the last lap whose final value, 82874, is the 1:22.874 of the
// description.
SampleFile gp3_100_hotlap() {
    GameState state(gp3_100);
    state.standard_field().track_index(13).level(4).spread(1).frame_time(8).qualify_minutes(60);
    state.hotlap(true).session_code(0x00).session_started(true).weather(false, 10);
    state.player_slot(1, 4);
    state.car(1, 4).id_byte(0x85).fuel(150).weight_lb(1305).power(16400).tyre_type(0);
    state.player_slot(0, 4);
    state.car(0, 4).id_byte(0x85).last_lap(25893, 50112, 82874).sector_phase(2);
    car_part(state, 1, 4, 5, 13, true);
    return finish("gp3_100_hotlap.hln", "GP3 1.00 hotlap at Monza, car 5 (block 1 slot 4), lap 1:22.874", state,
                  hotlap_type);
}

SampleFile gp3_113_race_failure() {
    GameState state(gp3_113);
    state.standard_field().track_index(7).level(3).frame_time(8).race_type(2).qualify_minutes(60);
    state.session_code(0x80).session_started(true).race_laps(72, 23).race_distance_percent(100);
    state.weather(true, 35);
    // 0xC5 marks car 5 with both player flags; its slot 4 is then set to lap 23 of the 72 given to
    // race_laps, position 5 and a failure.
    fill_field(state, 0, 0xC5);
    state.player_slot(0, 4).race_time_origin(0, 1000);
    state.car(0, 0).lap_counter(25);
    state.car(0, 4).race_time(2346678).lap_counter(23).race_position(5).state_flags_a(0x20).failure(22, 2, 2);
    state.qualify_lap_time(5, 84567);
    car_part(state, 0, 4, 5, 7, false);
    // The three orders start at cars 1, 17 and 20, so each list differs while car 5 keeps its
    // flagged id.
    state.race_order(rotated_ids(1, 0xC5))
        .grid_order(rotated_ids(17, 0xC5))
        .fastest_lap_order(0, rotated_ids(20, 0xC5));
    return finish("gp3_113_race_failure.rah", "GP3 1.13 non-championship race, lap 23 of 72, car 5 out with a puncture",
                  state, non_championship_type);
}

SampleFile gp3_200_hotlap_log() {
    GameState state(gp3_200);
    state.standard_field().track_index(16).level(2).frame_time(8).hotlap(true).session_started(true);
    // 0x4B is car 11 with flag 0x40, in slot 10 of both blocks.
    state.player_slot(1, 10).car(1, 10).id_byte(0x4B).fuel(100).weight_lb(1290).power(15800);
    state.player_slot(0, 10).car(0, 10).id_byte(0x4B).last_lap(0x10000000, 0x10000000, 0xFFFFFFFF);
    car_part(state, 1, 10, 11, 16, true);
    ExtendedLog log;
    log.log_version(1, 2);
    set_header(log, {.addon_major = 3, .addon_minor = 30, .init_checksum = 0x5A17C0DE, .car_checksum = 0x0BADC0DE});
    set_track(log, {.number = 16, .checksum = 0x3C1E55A7, .frame_time = 8, .name = "Sepang"});
    // counters({1, 0, 2, ...}) packs to 0x201: counter 0 in the lowest nibble, counter 2 two
    // nibbles up.
    log.append_record(lap_record({.lap = 1,
                                  .car = 0x4B,
                                  .rp = 1,
                                  .fp = 1,
                                  .session_time = 97456,
                                  .weight = 1290,
                                  .fuel = 100,
                                  .split1 = 31520,
                                  .split2 = 68814,
                                  .lap_time = 97456,
                                  .flags = lap_off_one_wheel,
                                  .counters = counters({1, 0, 2, 0, 0, 0, 0, 0}),
                                  .tyre_wear = {1200, 1150, 1640, 1580},
                                  .avg_percent = 14,
                                  .max_percent = 61,
                                  .max_speed = 8530,
                                  .min_speed = 2140}));
    return finish("gp3_200_hotlap_log.hlq", "GP3 2.00 hotlap at Sepang with extended lap log, lap 1:37.456", state,
                  hotlap_type, &log);
}

// Session code 0x01 without session_started and no car_part call. The player's slot 1 is car 2,
// matching the flagged id 0x82.
SampleFile gp3_200_not_started() {
    GameState state(gp3_200);
    state.standard_field().track_index(3).level(1).frame_time(8).race_type(3).qualify_minutes(60);
    state.session_code(0x01).session_minutes(60, 0x60);
    fill_field(state, 0, 0x82);
    state.player_slot(0, 1);
    return finish("gp3_200_not_started.chd", "GP3 2.00 championship game saved before Friday practice started", state,
                  championship_type);
}

SampleFile gp4_100_qualify() {
    GameState state(gp4_100);
    state.standard_field().track_index(10).level(3).spread(2).frame_time(2048).race_type(0);
    state.session_code(0x44).session_started(true).session_minutes(60, 0x23).qualify_minutes(60);
    state.weather(false, 0);
    fill_field(state, 0, 0x8E);
    state.player_slot(0, 13);
    car_part(state, 0, 13, 14, 10, false);
    // The order starts at car 9, so 9, 10, 11, 12, 13 and then 0x8E: car 14 comes sixth, as the
    // description says.
    state.fastest_lap_order(0, rotated_ids(9, 0x8E));
    return finish("gp4_100_qualify.qrk", "GP4 1.00 quick race saved in qualifying, car 14 sixth fastest", state,
                  quick_race_type);
}

// player_slot is never set, so the flagged id 0x41 on car 1 in slot 0 is the only mark of the
// player's car.
SampleFile gp4_100_race_searched() {
    GameState state(gp4_100);
    state.standard_field().track_index(0).level(4).frame_time(2048).race_type(3).qualify_minutes(60);
    state.session_code(0x80).session_started(true).race_laps(58, 40).race_distance_percent(100);
    fill_field(state, 0, 0x41);
    state.car(0, 0).race_time(5025123).lap_counter(41);
    state.race_order(rotated_ids(1, 0x41)).grid_order(rotated_ids(2, 0x41)).fastest_lap_order(0, rotated_ids(1, 0x41));
    state.qualify_lap_time(1, 88123);
    car_part(state, 0, 0, 1, 0, false);
    ExtendedLog log;
    log.log_version(1, 3);
    set_header(log, {.addon_major = 4, .addon_minor = 2});
    set_track(log, {.number = 0, .checksum = 0x0E1B0B11, .frame_time = 2048, .name = "Melbourne"});
    set_session(log, {.failures = 0x0B, .seed = {17, 4, 2201, 9, 77, 3}, .pitstop_ms = 7300});
    // Three laps of the full field; car 3 pits at the end of lap 2, car 9
    // crashes in lap 3.
    for (uint8_t lap = 1; lap <= 3; ++lap) {
        for (uint8_t id = 1; id <= 22; ++id) {
            if (lap == 3 && id == 9) {
                log.append_record(crash_record(
                    {.lap = 3, .car = 9, .rp = 9, .fp = 9, .session_time = 2u * 90000u + 40000u, .segment = 0x2A5}));
                continue;
            }
            // Lap 1 is 4000 ms slower: car 1 laps 88248 ms on lap 1 and 84285 ms on lap 2.
            const uint32_t lap_time = 84000u + 211u * id + (lap == 1 ? 4000u : 0u) + 37u * lap;
            LapFields f{.lap = lap,
                        .car = static_cast<uint8_t>(id == 1 ? 0x41 : id),
                        .rp = id,
                        .fp = id,
                        .session_time = lap * 90000u + 300u * id,
                        .weight = 1320,
                        .fuel = static_cast<uint16_t>(1800 - 64 * lap),
                        .split1 = lap_time * 32 / 100,
                        .split2 = lap_time * 66 / 100,
                        .lap_time = lap_time,
                        .counters = counters({static_cast<uint8_t>(id % 3), 0, 1, 0, 0, 0, 0, 0}),
                        .tyre_wear = {400u * lap, 410u * lap, 520u * lap, 515u * lap},
                        .avg_percent = static_cast<uint16_t>(10 + id % 7),
                        .max_percent = 55,
                        .max_speed = static_cast<uint16_t>(8400 + 10 * id),
                        .min_speed = 2200};
            // Car 3's second lap ends in the pits. Its pit-out record follows at once with lap 3
            // and time 211000, before its lap 3 record at 270900, and fits tyre set 2 (the third,
            // counting from 0).
            if (lap == 2 && id == 3) f.flags |= lap_pit_in;
            log.append_record(lap_record(f));
            if (lap == 2 && id == 3)
                log.append_record(pit_out_record({.lap = 3,
                                                  .car = 3,
                                                  .rp = 12,
                                                  .fp = 3,
                                                  .session_time = 2u * 90000u + 31000u,
                                                  .weight = 1320,
                                                  .fuel = 900,
                                                  .tyre_set = 2}));
        }
    }
    return finish("gp4_100_race_searched.cha",
                  "GP4 1.00 championship race leader whose block names no player's car (found by its flag), "
                  "with a log of three laps, a pit stop and a crash",
                  state, championship_type, &log);
}

SampleFile gp4_102_hotlap_log() {
    // The state uses the gp4_100 layout while the log records gp4_102 as the version the lap was
    // driven with.
    GameState state(gp4_100);
    state.standard_field().track_index(5).level(4).frame_time(2048).hotlap(true).session_started(true);
    state.player_slot(1, 0).car(1, 0).id_byte(0x81).fuel(64).weight_lb(1331).power(16020).tyre_type(0);
    state.player_slot(0, 0).car(0, 0).id_byte(0x81);
    car_part(state, 1, 0, 1, 5, true);
    ExtendedLog log;
    log.recorded_version(gp4_102).log_version(1, 3);
    set_header(log, {.addon_major = 4, .addon_minor = 2, .init_checksum = 0x11C0FFEE, .car_checksum = 0x2E77A1B4});
    // Track flags 1 sets bit 0, the custom-track flag.
    set_track(log, {.number = 5, .checksum = 0x7710AB3C, .flags = 1, .frame_time = 2048, .name = "A1-Ring"});
    log.append_record(lap_record({.lap = 1,
                                  .car = 0x81,
                                  .rp = 1,
                                  .fp = 1,
                                  .session_time = 71299,
                                  .weight = 1331,
                                  .fuel = 64,
                                  .split1 = 21034,
                                  .split2 = 44180,
                                  .lap_time = 71299,
                                  .tyre_wear = {900, 880, 1320, 1290},
                                  .avg_percent = 9,
                                  .max_percent = 48,
                                  .max_speed = 8890,
                                  .min_speed = 2390}));
    return finish("gp4_102_hotlap_log.hlf", "GP4 1.02 hotlap at the A1-Ring with extended lap log, lap 1:11.299", state,
                  hotlap_type, &log);
}

SampleFile gp3_113_car_not_found() {
    // No field is filled and no player slot is set, so no car carries the player's flag.
    GameState state(gp3_113);
    state.standard_field().track_index(9).level(0).frame_time(8).race_type(1);
    state.session_code(0x80).session_started(true).race_laps(71, 5).race_distance_percent(50);
    return finish("gp3_113_car_not_found.raj", "GP3 1.13 race in which no car carries the player's flag", state,
                  non_championship_type);
}

}  // namespace

std::vector<SampleFile> sample_files() {
    std::vector<SampleFile> files;
    files.push_back(gp3_100_hotlap());
    files.push_back(gp3_113_race_failure());
    files.push_back(gp3_113_car_not_found());
    files.push_back(gp3_200_hotlap_log());
    files.push_back(gp3_200_not_started());
    files.push_back(gp4_100_qualify());
    files.push_back(gp4_100_race_searched());
    files.push_back(gp4_102_hotlap_log());
    return files;
}

}  // namespace quelbix::builder
