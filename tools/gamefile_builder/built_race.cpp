#include "built_race.h"

#include <algorithm>
#include <numeric>

#include "gamefile_builder.h"
#include "log_record_writer.h"

namespace quelbix::builder {
namespace {

constexpr uint8_t championship_type = 8;
constexpr uint32_t standing_start_ms = 5200;   // the opening lap from the grid
constexpr uint32_t pit_lane_in_ms = 9000;      // the lap that ends in the pits
constexpr uint32_t stationary_ms = 7800;       // standing in the box
constexpr uint32_t pit_lane_out_ms = 3400;     // the out lap, on cold tyres
constexpr uint32_t crash_loss_ms = 14500;      // the lap of a crash the car survives
constexpr uint32_t one_wear_unit = 150295893;  // the log's tyre-wear count of 1.00

struct Record {
    uint32_t time;
    int order;  // stream order among records of the same time
    std::vector<uint8_t> bytes;
};

// Each car's own pace, 72 s for the fastest to about 75.6 s for the slowest,
// and a lap-to-lap scatter of up to 0.3 s either way that never repeats.
uint32_t pace_ms(int id) { return 72000u + 170u * static_cast<uint32_t>(id - 1); }
int32_t scatter_ms(int id, int lap) { return ((id * 37 + lap * 53 + id * lap * 11) % 61 - 30) * 10; }

// Laps after which a car stops: every car once, every third car twice.
std::vector<int> stops_of(int id, int laps) {
    std::vector<int> stops{4 + id % 5};
    if (id % 3 == 0 && stops[0] + 5 < laps) stops.push_back(stops[0] + 5);
    return stops;
}

uint8_t car_byte(int id, const BuiltRace& race) { return static_cast<uint8_t>(id == race.player_id ? 0x40 | id : id); }

}  // namespace

std::vector<uint8_t> built_race_file(const BuiltRace& race) {
    GameState state(gp4_100);
    state.standard_field().track_index(5).level(4).frame_time(2048).race_type(3).qualify_minutes(60);
    state.session_code(0x80).session_started(true).race_distance_percent(25);
    state.race_laps(static_cast<uint16_t>(race.laps), static_cast<uint16_t>(race.laps));

    ExtendedLog log;
    log.log_version(1, 3);
    set_header(log, {.addon_major = 4, .addon_minor = 2});
    set_track(log, {.number = 5, .checksum = 0x7710AB3C, .frame_time = 2048, .name = "A1-Ring"});
    set_session(log, {.seed = {3, 14, 1592, 65, 35, 89}, .pitstop_ms = stationary_ms});

    // Each car's laps, lap by lap, so that positions can be worked out from
    // the session times at the end of every lap.
    const int cars = race.cars;
    std::vector<uint32_t> clock(static_cast<std::size_t>(cars + 1), 0);
    std::vector<int> laps_done(static_cast<std::size_t>(cars + 1), 0);
    std::vector<uint16_t> fuel(static_cast<std::size_t>(cars + 1), 0);
    std::vector<std::array<uint32_t, 4>> wear(static_cast<std::size_t>(cars + 1), std::array<uint32_t, 4>{});
    std::vector<bool> out_lap(static_cast<std::size_t>(cars + 1), false);
    for (int id = 1; id <= cars; ++id) fuel[id] = static_cast<uint16_t>(64 * (race.laps / 2 + 3));

    std::vector<Record> records;
    int order = 0;
    for (int lap = 1; lap <= race.laps; ++lap) {
        // The laps first, then the positions they give.
        struct Finished {
            int id;
            LapFields fields;
            bool pits;
        };
        std::vector<Finished> finished;
        for (int id = 1; id <= cars; ++id) {
            if (id == race.crash_out_id && lap >= race.crash_out_lap) {
                if (lap == race.crash_out_lap)
                    records.push_back({clock[id] + pace_ms(id) / 2, order++,
                                       crash_record({.lap = static_cast<uint8_t>(lap),
                                                     .car = car_byte(id, race),
                                                     .rp = static_cast<uint8_t>(cars),
                                                     .fp = static_cast<uint8_t>(cars),
                                                     .session_time = clock[id] + pace_ms(id) / 2,
                                                     .segment = 0x1C4})});
                continue;
            }
            const std::vector<int> stops = stops_of(id, race.laps);
            const bool pits = std::find(stops.begin(), stops.end(), lap) != stops.end();
            uint32_t time = static_cast<uint32_t>(static_cast<int32_t>(pace_ms(id)) + scatter_ms(id, lap));
            if (lap == 1) time += standing_start_ms;
            if (pits) time += pit_lane_in_ms;
            if (out_lap[id]) time += stationary_ms + pit_lane_out_ms;
            if (id == race.crash_on_id && lap == race.crash_on_lap) {
                time += crash_loss_ms;
                records.push_back({clock[id] + time / 3, order++,
                                   crash_record({.lap = static_cast<uint8_t>(lap),
                                                 .car = car_byte(id, race),
                                                 .session_time = clock[id] + time / 3,
                                                 .segment = 0x2F1})});
            }
            clock[id] += time;
            laps_done[id] = lap;
            fuel[id] = static_cast<uint16_t>(std::max(0, fuel[id] - 64));
            static constexpr uint32_t per_lap[4] = {16, 17, 20, 22};  // hundredths of a unit: lr, rr, lf, rf
            for (int w = 0; w < 4; ++w) wear[id][w] += per_lap[w] * (one_wear_unit / 100);
            LapFields f{.lap = static_cast<uint8_t>(lap),
                        .car = car_byte(id, race),
                        .session_time = clock[id],
                        .weight = static_cast<uint16_t>(1290 + fuel[id] / 32),
                        .fuel = fuel[id],
                        .split1 = time * 32 / 100,
                        .split2 = time * 66 / 100,
                        .lap_time = time,
                        .counters = counters({static_cast<uint8_t>(id % 3), 0, 1, 0, 0, 0, 0, 0}),
                        .tyre_wear = wear[id],
                        .avg_percent = static_cast<uint16_t>(10 + (id + lap) % 7),
                        .max_percent = 55,
                        .max_speed = static_cast<uint16_t>(8600 + 9 * ((id * lap) % 13)),
                        .min_speed = 2300};
            if (pits) f.flags |= lap_pit_in;
            out_lap[id] = pits;
            finished.push_back({id, f, pits});
        }
        // Positions by laps done, then by the time they took; a car out of
        // the race comes last.
        std::vector<int> ranking(static_cast<std::size_t>(cars));
        std::iota(ranking.begin(), ranking.end(), 1);
        std::stable_sort(ranking.begin(), ranking.end(), [&](int a, int b) {
            if (laps_done[a] != laps_done[b]) return laps_done[a] > laps_done[b];
            return clock[a] < clock[b];
        });
        for (Finished& done : finished) {
            const auto place = std::find(ranking.begin(), ranking.end(), done.id) - ranking.begin() + 1;
            done.fields.rp = done.fields.fp = static_cast<uint8_t>(place);
            records.push_back({done.fields.session_time, order++, lap_record(done.fields)});
            if (!done.pits) continue;
            // Refuelled for the laps to the next stop, on fresh tyres.
            const int id = done.id;
            fuel[id] =
                static_cast<uint16_t>(64 * (race.laps - lap + 2) / static_cast<int>(stops_of(id, race.laps).size()));
            wear[id] = {};
            records.push_back({clock[id] + stationary_ms, order++,
                               pit_out_record({.lap = static_cast<uint8_t>(lap + 1),
                                               .car = car_byte(id, race),
                                               .rp = done.fields.rp,
                                               .fp = done.fields.fp,
                                               .session_time = clock[id] + stationary_ms,
                                               .weight = static_cast<uint16_t>(1290 + fuel[id] / 32),
                                               .fuel = fuel[id],
                                               .tyre_set = static_cast<uint8_t>(lap % 4)})});
        }
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    for (const Record& r : records) log.append_record(r.bytes);

    // The game's own state at the flag: the field in its final order.
    std::vector<uint8_t> order_ids;
    std::vector<int> classified(static_cast<std::size_t>(cars));
    std::iota(classified.begin(), classified.end(), 1);
    std::stable_sort(classified.begin(), classified.end(), [&](int a, int b) {
        if (laps_done[a] != laps_done[b]) return laps_done[a] > laps_done[b];
        return clock[a] < clock[b];
    });
    for (int place = 0; place < cars; ++place) {
        const int id = classified[static_cast<std::size_t>(place)];
        order_ids.push_back(car_byte(id, race));
        CarWriter car = state.car(0, id - 1);
        car.id_byte(car_byte(id, race)).race_position(place + 1).race_time(clock[id]);
        car.lap_counter(static_cast<uint8_t>(laps_done[id] + 1)).fuel(fuel[id]).weight_lb(1320).power(16000);
    }
    state.player_slot(0, race.player_id - 1);
    state.race_order(order_ids).grid_order(order_ids).fastest_lap_order(0, order_ids);
    return make_game_file(log.attach_to(state), container_for(gp4_100, championship_type));
}

}  // namespace quelbix::builder
