// The car report: the player's car with its number, driver, team, engine,
// power, weight and fuel, and its lap, race, qualifying and fastest-lap
// results.
#include "container/byte_view.h"
#include "report/report.h"
#include "report/report_sections.h"
#include "state/names.h"
#include "state/time_text.h"

namespace quelbix {
namespace {

namespace car = layout::car;

// The lap a hotlap is judged by (and the keyed lap values of every file).
struct LapSource {
    uint32_t split1 = 0;
    uint32_t split2 = 0;
    // `NO_TIME` stays when there is neither a hotlap stream nor a timing car.
    uint32_t lap_time = NO_TIME;
    // With the default phase 2, `(2+1)%3` is 0, so both splits are kept. Only the last-lap branch
    // replaces it.
    int phase = 2;
    // The lap's own split 1 was recorded (before the phase hid it): only
    // then does the text form show the split bracket.
    bool has_split1 = false;
};

// Offsets in the first record of the log's stream, where a lap record keeps
// its splits and lap time.
constexpr int log_lap_split1 = 13;
constexpr int log_lap_split2 = 17;
constexpr int log_lap_time = 21;
// This is the end of the 4-byte lap time at 21. The stream must hold at least 25 bytes before the
// three fields are read.
constexpr int log_lap_end = 25;

// Picks the lap in a fixed order: a hotlap's first stream record, then the timing car's last lap
// if it holds a time, else its best lap. The sector phase then blanks the splits that are not yet
// valid.
LapSource lap_source(const GameFile& f, CarRecord timing) {
    LapSource lap;
    if (hotlap_flag(f) && f.log_records && f.log_records_length >= log_lap_end) {
        const ByteView stream{f.log_records, f.log_records_length};
        lap.split1 = stream.u32(log_lap_split1);
        lap.split2 = stream.u32(log_lap_split2);
        lap.lap_time = stream.u32(log_lap_time);
    } else if (!timing.exists()) {
        // Nothing to take the lap from: no splits, no time.
    } else if (!is_time(car_u32(f, timing, car::last_lap_time))) {
        lap.split1 = car_u32(f, timing, car::best_split1);
        lap.split2 = car_u32(f, timing, car::best_split2);
        lap.lap_time = car_u32(f, timing, car::best_lap_time);
    } else {
        lap.split1 = car_u32(f, timing, car::last_split1);
        lap.split2 = car_u32(f, timing, car::last_split2);
        lap.lap_time = car_u32(f, timing, car::last_lap_time);
        // `% 3` keeps any stored byte in the range 0 to 2.
        lap.phase = car_u8(f, timing, car::sector_phase) % 3;
    }
    // This is taken before the phase masking, so the text form can still show the split bracket
    // with splits hidden as `NO_TIME`.
    lap.has_split1 = lap.split1 != 0;
    // The sector phase tells which splits of the lap are already valid.
    const int k = (lap.phase + 1) % 3;
    if (k != 0) lap.split1 = NO_TIME;
    if (k == 2) lap.split2 = NO_TIME;
    return lap;
}

// Everything the report says about the car, computed once for both forms.
struct CarFacts {
    uint8_t id_byte = 0;
    int team_index = 0;
    int fuel_tenths = 0;
    LapSource lap;
    uint32_t best_split1 = NO_TIME, best_split2 = NO_TIME, best_lap_time = NO_TIME;
    // A qualifying time of 0 is shown as "n/a" in the text form.
    uint32_t qualify_time = 0;
    uint32_t race_time = NO_RACE_TIME;
    int race_position = 0;
    int laps_done = 0;
    int leader_laps = 0;
    int grid_position = 0;
    int fastest_position = 0;
    bool out_of_race = false;
    bool failure = false;
    int failure_lap = 0, failure_type = 0, failure_wheel = 0;
};

int laps_completed(const GameFile& f, CarRecord record) {
    const int counter = car_u8(f, record, car::lap_counter);
    // A counter of 0 or 1 both mean no laps completed, and a counter of 5 gives 4.
    return counter == 0 ? 0 : counter - 1;
}

CarFacts gather(const GameFile& f, const CarSelection& cars) {
    CarFacts facts;
    const CarRecord p = cars.player;
    const CarRecord t = cars.timing;
    facts.id_byte = car_id_byte(f, p);
    // Example: an id byte of 0x47 masks to 7, giving (7-1)/2 = 3. A masked 0 gives -1/2, which
    // truncates to 0.
    facts.team_index = ((facts.id_byte & 0x3F) - 1) / 2;
    // The result is truncated to tenths of a lap. A raw 100 gives 15, which is shown as "1.5" in
    // text and as 1.5 in keyed form.
    facts.fuel_tenths = static_cast<int>(car_u16(f, p, car::fuel) * 0.15625);
    facts.lap = lap_source(f, t);
    // If no leader car was found, the leader's laps come from the file's race laps instead.
    facts.leader_laps = cars.leader.exists() ? laps_completed(f, cars.leader) : race_laps_done(f);
    facts.failure_lap = car_u8(f, p, car::failure_lap);
    facts.failure_wheel = car_u8(f, p, car::failure_wheel);
    // Without a timing car, every timing field keeps its default: `NO_TIME`, `NO_RACE_TIME`, and
    // positions and counts of 0.
    if (!t.exists()) return facts;

    const uint8_t timing_id = car_id_byte(f, t);
    facts.best_split1 = car_u32(f, t, car::best_split1);
    facts.best_split2 = car_u32(f, t, car::best_split2);
    facts.best_lap_time = car_u32(f, t, car::best_lap_time);
    facts.qualify_time = qualify_lap_time(f, timing_id);
    facts.race_time = car_u32(f, t, car::race_time);
    // The origin is subtracted only from a real race time, in unsigned 32-bit arithmetic.
    if (facts.race_time != NO_RACE_TIME) facts.race_time -= race_time_origin(f, 0);  // wraps like the game's
    facts.race_position = race_position(f, t);
    facts.laps_done = laps_completed(f, t);
    // The index in the order is turned into a one-based position.
    facts.grid_position = find_in_order(f, grid_order(f), timing_id) + 1;
    facts.fastest_position = find_in_order(f, fastest_lap_order(f, 0), timing_id) + 1;
    // The race time comes from the timing car, but both flag bytes come from the player's car.
    facts.out_of_race = is_time(facts.race_time) && (car_u8(f, p, car::state_flags_a) & 0x20) &&
                        !(car_u8(f, p, car::state_flags_b) & 0x04);
    facts.failure = (car_u8(f, t, car::state_flags_b) & 0x10) != 0;
    facts.failure_type = car_u8(f, t, car::failure_type);
    return facts;
}

const char* wheel_text(const CarFacts& facts) {
    static constexpr const char* wheels[] = {" left rear", " right rear", " left front", " right front"};
    // A failure type above 2, or a wheel above 3, gets no wheel text. This also keeps the index
    // inside the four-entry table.
    if (facts.failure_type > 2 || facts.failure_wheel > 3) return "";
    return wheels[facts.failure_wheel];
}

void write_text(const GameFile& f, const CarSelection& cars, const CarFacts& c, Report& r) {
    // "was " is inserted when the car had to be searched for.
    r.text(" Car #%d, %sdriven by %s (%s - %s)\n", car_number(f, c.id_byte), cars.car_searched ? "was " : "",
           without_controls(driver_name(f, c.id_byte)).c_str(), without_controls(team_name(f, c.team_index)).c_str(),
           without_controls(engine_name(f, c.team_index)).c_str());
    r.text("  Power: %d BHP, weight %.0f kg, fuel laps: %d.%1d\n", power_bhp(f, cars.player), weight_kg(f, cars.player),
           c.fuel_tenths / 10, c.fuel_tenths % 10);
    // A hotlap shows only its lap and splits. The line ends with the shared newline at 550.
    if (hotlap_flag(f)) {
        r.text("  Lap time: %s", lap_time_text(c.lap.lap_time).c_str());
        if (c.lap.has_split1) {
            r.text(" (split1 %s", lap_time_text(c.lap.split1).c_str());
            r.text(", split2 %s)", lap_time_text(c.lap.split2).c_str());
        }
    } else {
        // Race time, failure and qualifying lines appear only in a race session. The fastest lap
        // follows for every non-hotlap session.
        if (cars.session_code == session_race) {
            r.text("  Race time after %d lap(s): %s pos %d, %d lap(s) completed\n", c.leader_laps,
                   race_time_text(c.race_time).c_str(), c.race_position, c.laps_done);
            if (c.out_of_race) r.text("  Car is out of the race\n");
            if (c.failure) {
                r.text("  Car had failure in lap %d: %s%s", c.failure_lap, failure_name(c.failure_type), wheel_text(c));
                r.text("\n");
            }
            r.text("  Qualify lap time: %-8s pos %d on grid\n",
                   c.qualify_time == 0 ? "n/a" : lap_time_text(c.qualify_time).c_str(), c.grid_position);
        }
        r.text("  Fastest lap time: %s pos %d", lap_time_text(c.best_lap_time).c_str(), c.fastest_position);
        // A best split 1 of 0 means no split was recorded, so the bracket is left out.
        if (c.best_split1 != 0) {
            r.text(" (split1 %s", lap_time_text(c.best_split1).c_str());
            r.text(", split2 %s)", lap_time_text(c.best_split2).c_str());
        }
    }
    r.text("\n");
}

void write_values(const GameFile& f, const CarSelection& cars, const CarFacts& c, Report& r) {
    r.value("car_nr", car_number(f, c.id_byte));
    r.value("car_null", cars.car_searched);
    r.value("car_driver", driver_name(f, c.id_byte).c_str());
    r.value("car_team", team_name(f, c.team_index).c_str());
    r.value("car_engine", engine_name(f, c.team_index).c_str());
    r.value("car_power", power_bhp(f, cars.player));
    r.value("car_weight", weight_kg(f, cars.player));
    r.value("car_fuel_laps", c.fuel_tenths / 10.0);
    r.value("car_tyretype", car_u8(f, cars.player, car::tyre_type));
    r.value("car_laptime", c.lap.lap_time);
    r.value("car_laptime_s1", c.lap.split1);
    r.value("car_laptime_s2", c.lap.split2);
    r.value("car_race_time", c.race_time);
    r.value("car_race_pos", c.race_position);
    r.value("car_laps_done", c.laps_done);
    r.value("car_out_of_race", c.out_of_race);
    r.value("car_failure", c.failure);
    // Without a failure, the lap, type and wheel values are -1, even though their bytes were read.
    r.value("car_failure_lap", c.failure ? c.failure_lap : -1);
    r.value("car_failure_type", c.failure ? c.failure_type : -1);
    r.value("car_failure_wheel", c.failure ? c.failure_wheel : -1);
    r.value("car_qual_laptime", c.qualify_time);
    r.value("car_grid_pos", c.grid_position);
    r.value("car_fast_laptime", c.best_lap_time);
    r.value("car_fast_laptime_s1", c.best_split1);
    r.value("car_fast_laptime_s2", c.best_split2);
    r.value("car_fast_pos", c.fastest_position);
}

}  // namespace

void report_car(const GameFile& f, const CarSelection& cars, Report& r) {
    const CarFacts facts = gather(f, cars);
    if (r.is_text())
        write_text(f, cars, facts, r);
    else if (r.is_keyed())
        write_values(f, cars, facts, r);
}

}  // namespace quelbix
