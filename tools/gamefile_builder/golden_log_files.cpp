/*
 * Builds three sample game files, each a game state image with an extended lap log attached and
 * wrapped in its version's container. LoggedSession pairs a GameState with an ExtendedLog and a
 * file type. Its constructor sets up a standard field and default log header; each session builder
 * then overrides track, header and session fields and adds records, and bytes() attaches the log
 * and wraps the result. The race and qualifying records are generated car by car, so they are
 * gathered in a Timeline and sorted by session time before being appended. golden_log_files
 * returns the three with file names and descriptions.
 */
#include "golden_log_files.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "log_record_writer.h"

namespace quelbix::builder {
namespace b = ::quelbix::builder;

// Every session starts from the standard 22-car field, marked as started, with frame time 1092 and
// log version 1.15 recording the given version; builders may override any of these afterwards.
LoggedSession::LoggedSession(uint8_t session, int version) : state(version) {
    state.standard_field().session_code(session).session_started(true).frame_time(1092);
    log.log_version(1, 15).recorded_version(version);
    set_header(log, {.addon_major = 4, .addon_minor = 30});
}

LoggedSession& LoggedSession::hotlap() {
    state.hotlap(true);
    // Hotlaps are written with container file type 14.
    file_type = 14;
    return *this;
}

LoggedSession& LoggedSession::add(const std::vector<uint8_t>& record) {
    log.append_record(record);
    return *this;
}

// The log is attached to the uncompressed state image before container_for wraps it. The
// container's checksums, and its compression (on by default), therefore cover game data and log
// together, and the trailer's length is the state image size.
std::vector<uint8_t> LoggedSession::bytes() const {
    const std::vector<uint8_t> data = log.attach_to(state.bytes().span());
    return make_game_file(data, container_for(state.version(), file_type));
}

namespace {

// Records of one stream, put in the order they happened.
struct Timeline {
    // One record with the session time it is sorted by.
    struct Entry {
        uint32_t time;
        std::vector<uint8_t> record;
    };
    std::vector<Entry> entries;
    void add(uint32_t time, std::vector<uint8_t> record) { entries.push_back({time, std::move(record)}); }
    // Sorts in place and appends every entry, so calling it twice would append each record again.
    void into(LoggedSession& log_file) {
        // stable_sort keeps records with equal times in the order they were added.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.time < b.time; });
        for (const Entry& e : entries) log_file.add(e.record);
    }
};

// Weight from fuel is 1323 plus 3 for each whole 64 units, dividing first: fuel 2560 gives 1323 +
// 40 × 3 = 1443.
uint16_t weight_for(uint16_t fuel) { return static_cast<uint16_t>(1323 + fuel / 64 * 3); }

// Shared by the lap time, the lap flags and the pit-out record so that all three agree on where
// the stops are.
bool race_pit_in(int c, int lap) { return (c == 7 && lap == 2) || (c == 5 && lap == 3); }
// A lap's time is 84000, plus 211 per car number, plus 6000 on lap 1, plus a 0..899 spread, plus
// 21000 on a pit-in lap and 4000 on the lap after a stop. For car 7, lap 2: 84000 + 1477 + (259 +
// 202) % 900 + 21000 = 106938.
uint32_t race_lap_time(int c, int lap) {
    const bool after_stop = race_pit_in(c, lap - 1);
    return 84000 + c * 211 + (lap == 1 ? 6000 : 0) + (c * 37 + lap * 101) % 900 + (race_pit_in(c, lap) ? 21000 : 0) +
           (after_stop ? 4000 : 0);
}

}  // namespace

// Race at Imola (custom track), GP4 1.00, log 1.15 by add-on 4.30: 22 cars,
// four laps. Car 5 (the player, flag 0x40) and car 12 (flag 0x80) are the
// marked cars. Car 7 pits after lap 2, car 5 after lap 3; car 20 crashes on
// lap 1 and car 15 on lap 3, neither running on; car 3 leaves the track on
// lap 2 and car 12 on lap 4.
LoggedSession log_race_session() {
    LoggedSession log_file(race_session);
    log_file.state.track_index(3).race_laps(4, 4).race_distance_percent(5);
    b::set_header(log_file.log, {.addon_major = 4,
                                 .addon_minor = 30,
                                 .start = {105, 10, 23, 14, 7, 42},
                                 .init_checksum = 0x1A2B3C4D,
                                 .car_checksum = 0x00BEEF01,
                                 .damage_checksum = 0x7F7F0000,
                                 .cc_checksum = 0x0000C0C0,
                                 .pit_speed_raw = 26312,
                                 .settings = 1,
                                 .free_practice_cars = 0});
    b::set_track(log_file.log,
                 {.number = 3, .checksum = 0x5EED1234, .flags = 0x03, .frame_time = 1092, .name = "Imola 2004"});
    b::set_session(log_file.log, {.flags = 0x20,
                                  .failures = 0x0D,
                                  .seed = {1201, 77, 31415, 2718, 9, 65000},
                                  .incar_setup = 2,
                                  .pitstop_ms = 23456});

    Timeline t;
    // Indexed by car number 1 to 22; index 0 is unused.
    std::vector<uint32_t> clock(23, 0);
    std::vector<uint16_t> fuel(23, 0);
    // Starting fuel is 1600 plus 8 per car number, so car 1 starts at 1608 and car 22 at 1776.
    for (int c = 1; c <= 22; ++c) fuel[c] = static_cast<uint16_t>(1600 + c * 8);
    for (int lap = 1; lap <= 4; ++lap) {
        // Positions at the end of the lap follow the clock.
        std::vector<std::pair<uint32_t, int>> order;
        for (int c = 1; c <= 22; ++c) {
            // Car 20 never completes a lap and car 15 has none after lap 2; their crash records
            // are added after the loop.
            if (c == 20 || (c == 15 && lap >= 3)) continue;
            clock[c] += race_lap_time(c, lap);
            order.push_back({clock[c], c});
        }
        // Sorting (clock, car) pairs ranks the cars by cumulative time, with ties going to the
        // lower car number; pos + 1 becomes the race position.
        std::sort(order.begin(), order.end());
        for (std::size_t pos = 0; pos < order.size(); ++pos) {
            const int c = order[pos].second;
            const bool pit_in = race_pit_in(c, lap);
            // Car 5 becomes 0x45 with flag 0x40 and car 12 becomes 0x8C with flag 0x80; every
            // other car uses its bare number.
            const uint8_t car = static_cast<uint8_t>(c == 5 ? 0x45 : (c == 12 ? 0x8C : c));
            const bool marked = (car & 0xC0) != 0;
            // Fuel is burnt before the record is built, so each lap record shows what remains at
            // the end of that lap.
            fuel[c] = static_cast<uint16_t>(fuel[c] - 64);
            b::LapFields f{.lap = static_cast<uint8_t>(lap),
                           .car = car,
                           .rp = static_cast<uint8_t>(pos + 1),
                           .fp = static_cast<uint8_t>(c),
                           .session_time = clock[c],
                           .weight = weight_for(fuel[c]),
                           .fuel = fuel[c]};
            f.lap_time = race_lap_time(c, lap);
            // Splits are 33 and 68 percent of the lap, truncated: a lap of 106938 gives 35289 and
            // 72717.
            f.split1 = f.lap_time * 33 / 100;
            f.split2 = f.lap_time * 68 / 100;
            // Besides the departures of cars 3 and 12, the player's car 5 gets two off-track flags
            // on lap 2.
            f.flags = (pit_in ? b::lap_pit_in : 0) | (c == 3 && lap == 2 ? b::lap_off_one_wheel : 0) |
                      (c == 5 && lap == 2 ? b::lap_off_two_wheels | b::lap_off_track_no_kerbs : 0) |
                      (c == 12 && lap == 4 ? b::lap_off_track_all : 0);
            // Only the two marked cars get counters and the avg, max and slowmo values; for
            // everyone else these stay at their defaults.
            f.counters = marked ? b::counters({uint8_t(lap % 3), 0, 0, uint8_t(lap), 1, 0, 0, 0}) : 0;
            // All four wear values grow linearly with the lap; two of them also vary with the car
            // number, so cars differ.
            f.tyre_wear = {uint32_t(lap) * 40000000u + c * 100000u, uint32_t(lap) * 38000000u,
                           uint32_t(lap) * 30000000u + c * 5000u, uint32_t(lap) * 29000000u};
            if (marked) {
                f.avg_percent = static_cast<uint16_t>(20 + lap * 3 + c);
                f.max_percent = static_cast<uint16_t>(60 + lap * 5);
                f.slowmo = static_cast<uint16_t>(100 * lap + 50);
            }
            f.max_speed = static_cast<uint16_t>(8300 + c * 7 + lap);
            f.min_speed = static_cast<uint16_t>(1800 + lap * 10);
            t.add(clock[c], b::lap_record(f));
            if (pit_in) {
                // Refuelled to 2560 before the pit-out record, which reports that amount; the next
                // lap then subtracts 64 from it.
                fuel[c] = 2560;
                // The pit-out record comes 25000 after the pit-in lap and is numbered as the next
                // lap. It does not advance clock[c]; the stop's cost on the clock is only the
                // 21000 and 4000 in race_lap_time.
                t.add(clock[c] + 25000, b::pit_out_record({.lap = static_cast<uint8_t>(lap + 1),
                                                           .car = car,
                                                           .rp = static_cast<uint8_t>(pos + 1),
                                                           .fp = uint8_t(c),
                                                           .session_time = clock[c] + 25000,
                                                           .weight = weight_for(2560),
                                                           .fuel = 2560,
                                                           .tyre_set = 1}));
            }
        }
    }
    // At 47000 this comes before every lap record once sorted, since even the quickest lap 1
    // exceeds 90000.
    t.add(47000, b::crash_record({.lap = 1, .car = 20, .rp = 22, .fp = 20, .session_time = 47000, .segment = 311}));
    // Car 15 crashes 40000 after finishing lap 2, with bit 0x8000 set over segment 1022.
    t.add(clock[15] + 40000,
          b::crash_record(
              {.lap = 3, .car = 15, .rp = 14, .fp = 15, .session_time = clock[15] + 40000, .segment = 0x8000 | 1022}));
    t.into(log_file);
    return log_file;
}

// Hotlap at Monza, GP3 2.00, log 1.9 by add-on 3.00: the player's flying lap
// (the lap the car report shows), a second lap and a crash.
LoggedSession log_hotlap_session() {
    // The records here are added straight in time order, so no Timeline is used.
    LoggedSession log_file(0x00, b::gp3_200);
    log_file.hotlap();
    // Frame time 4 replaces the constructor's 1092 in the state; the track record below carries
    // the same value.
    log_file.state.track_index(13).frame_time(4);
    log_file.log.log_version(1, 9);
    b::set_header(log_file.log, {.addon_major = 3,
                                 .addon_minor = 0,
                                 .start = {102, 1, 31, 23, 59, 58},
                                 .init_checksum = 0xCAFE,
                                 .car_checksum = 0xF00D,
                                 .damage_checksum = 0x1,
                                 .pit_speed_raw = 716});
    b::set_track(log_file.log, {.number = 13, .checksum = 0x0BADF00D, .flags = 0x04, .frame_time = 4, .name = "Monza"});
    b::set_session(log_file.log, {.flags = 0x0B, .failures = 255, .seed = {3, 1, 4, 1, 5, 9}, .incar_setup = 1});
    // Car 0x41 is car 1 with the 0x40 flag. This lap-2 record is the stream's first record, the
    // one a hotlap's car report reads.
    log_file.add(b::lap_record({.lap = 2,
                                .car = 0x41,
                                .rp = 1,
                                .fp = 1,
                                .session_time = 83456,
                                .weight = 1290,
                                .fuel = 320,
                                .split1 = 27100,
                                .split2 = 55800,
                                .lap_time = 83456,
                                .flags = 0x100,
                                .counters = 0x00021003,
                                .avg_percent = 41,
                                .max_percent = 77,
                                .slowmo = 230}));
    // Session time 167000 is the sum of both lap times, 83456 + 83544.
    log_file.add(b::lap_record({.lap = 3,
                                .car = 0x41,
                                .rp = 1,
                                .fp = 1,
                                .session_time = 167000,
                                .weight = 1287,
                                .fuel = 256,
                                .split1 = 27300,
                                .split2 = 56000,
                                .lap_time = 83544,
                                .counters = 0x00001001,
                                .avg_percent = 39,
                                .max_percent = 81,
                                .slowmo = 190}));
    // The crash on lap 4 comes 23123 after the second lap ends.
    log_file.add(b::crash_record({.lap = 4, .car = 0x41, .rp = 1, .fp = 1, .session_time = 190123, .segment = 77}));
    return log_file;
}

// Qualifying at Silverstone, GP4 1.02, log 1.14 by add-on 3.31: six cars,
// car 3 the player's. Out laps are untimed; cars 2 and 3 pit after their
// second flying lap and go out again; car 6 crashes on its out lap.
LoggedSession log_qualifying_session() {
    LoggedSession log_file(qualify_session, b::gp4_102);
    log_file.state.track_index(10).session_minutes(60, 0x12);
    log_file.log.log_version(1, 14).recorded_version(b::gp4_102);
    b::set_header(log_file.log, {.addon_major = 3,
                                 .addon_minor = 31,
                                 .start = {104, 7, 10, 13, 0, 5},
                                 .init_checksum = 0x11111111,
                                 .car_checksum = 0x22222222,
                                 .damage_checksum = 0x33333333,
                                 .cc_checksum = 0x44444444,
                                 .pit_speed_raw = 392,
                                 .free_practice_cars = 4});
    b::set_track(log_file.log,
                 {.number = 10, .checksum = 0x51173500, .flags = 0x02, .frame_time = 1092, .name = "Silverstone"});
    b::set_session(log_file.log,
                   {.flags = 0x01, .failures = 0xF0, .seed = {10, 20, 30, 40, 50, 60}, .pitstop_ms = 26000});
    Timeline t;
    // Only cars 1 to 5 get lap records; car 6 appears only in its crash record, making the six
    // cars of the description.
    for (int c = 1; c <= 5; ++c) {
        const uint8_t car = static_cast<uint8_t>(c == 3 ? 0x43 : c);
        // Car c's clock starts at 60000 × c, so the cars' laps interleave and the Timeline has to
        // sort them.
        uint32_t clock = 60000u * c;
        uint16_t fuel = 512;
        // Cars 2 and 3 drive six laps: out lap 1, timed laps 2 to 4 (lap 4 ending in the pits),
        // out lap 5 and timed lap 6. The others drive an out lap and three timed laps.
        const int laps = (c == 2 || c == 3) ? 6 : 4;
        for (int lap = 1; lap <= laps; ++lap) {
            const bool out_lap = lap == 1 || lap == 5;
            const bool pit_in = lap == 4 && laps == 6;
            // Out laps store 0x10000000 as time and splits but advance the clock by a fixed 95000.
            // Timed laps take 81000 + 173 per car + 61 per lap (+15000 on the pit-in lap): car 1,
            // lap 2 gives 81295.
            const uint32_t time = out_lap ? 0x10000000 : 81000 + c * 173 + lap * 61 + (pit_in ? 15000 : 0);
            clock += out_lap ? 95000 : time;
            fuel = static_cast<uint16_t>(fuel - 64);
            b::LapFields f{.lap = static_cast<uint8_t>(lap),
                           .car = car,
                           .rp = static_cast<uint8_t>(c),
                           .fp = static_cast<uint8_t>(c),
                           .session_time = clock,
                           .weight = weight_for(fuel),
                           .fuel = fuel};
            f.lap_time = time;
            // Timed splits are 32 and 66 percent of the lap, truncated.
            f.split1 = out_lap ? 0x10000000 : time * 32 / 100;
            f.split2 = out_lap ? 0x10000000 : time * 66 / 100;
            // Apart from the pit-in flag, the only lap flag is three wheels off for car 1 on lap
            // 3.
            f.flags = pit_in ? b::lap_pit_in : (c == 1 && lap == 3 ? b::lap_off_three_wheels : 0);
            // Only the player's car 3 gets counters (the lap number in both 16-bit halves,
            // 0x00020002 on lap 2) and the avg, max and slowmo values.
            f.counters = c == 3 ? 0x00010001u * uint32_t(lap) : 0;
            f.tyre_wear = {uint32_t(lap) * 20000000u, uint32_t(lap) * 21000000u, uint32_t(lap) * 15000000u,
                           uint32_t(lap) * 16000000u + c};
            if (c == 3) {
                f.avg_percent = static_cast<uint16_t>(out_lap ? 0 : 30 + lap);
                f.max_percent = static_cast<uint16_t>(50 + 2 * lap);
                f.slowmo = static_cast<uint16_t>(out_lap ? 0 : 120 + lap);
            }
            t.add(clock, b::lap_record(f));
            if (pit_in) {
                // Refuelled to 512, the same as at the start, before the pit-out record uses it.
                fuel = 512;
                // Numbered lap 5, with the tyre set equal to the car number; the clock then
                // advances by these 30000 before out lap 5 adds its 95000.
                t.add(clock + 30000, b::pit_out_record({.lap = 5,
                                                        .car = car,
                                                        .rp = uint8_t(c),
                                                        .fp = uint8_t(c),
                                                        .session_time = clock + 30000,
                                                        .weight = weight_for(fuel),
                                                        .fuel = fuel,
                                                        .tyre_set = uint8_t(c)}));
                clock += 30000;
            }
        }
    }
    // Car 6 has no lap records; this crash at 420000 on lap 1 is its only entry.
    t.add(420000, b::crash_record({.lap = 1, .car = 6, .rp = 6, .fp = 6, .session_time = 420000, .segment = 5}));
    t.into(log_file);
    return log_file;
}

// Each call builds the three sessions anew and returns their file names, descriptions and
// container bytes.
std::vector<SampleFile> golden_log_files() {
    return {{"log_race.cha", "GP4 1.00 race at Imola, 22 cars over four laps with pit stops and crashes",
             log_race_session().bytes()},
            {"log_hotlap.hlq", "GP3 2.00 hotlap at Monza: a flying lap, a second lap and a crash",
             log_hotlap_session().bytes()},
            {"log_qualifying.qrk", "GP4 1.02 qualifying at Silverstone, six cars, stops and a crash",
             log_qualifying_session().bytes()}};
}

}  // namespace quelbix::builder
