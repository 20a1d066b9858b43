// The report driver: fills the file's hotlap flag and track number, selects
// the cars the report is about, writes the session lines and hands over to
// the car sections and the extended lap log.
#include "container/byte_view.h"
#include "report/report.h"
#include "report/report_sections.h"
#include "state/names.h"

namespace quelbix {
namespace {

constexpr char spread_marks[4] = {'-', '/', '~', '?'};
constexpr uint8_t player_flags = 0xC0;

// First record of the block, slots 0 to 21, whose id byte matches.
template <typename Match>
CarRecord first_car(const GameFile& f, int block, Match match) {
    for (int slot = 0; slot < layout::car_slots; ++slot) {
        const CarRecord car = car_at(f, block, slot);
        if (match(car_id_byte(f, car))) return car;
    }
    return CarRecord{};
}

bool has_player_flag(uint8_t id_byte) { return (id_byte & player_flags) != 0; }

struct SessionFacts {
    int code = 0;
    int race_type = 0;  // effective: quick races are always type 0
    bool started = false;
};

CarSelection select_cars(const GameFile& f, const SessionFacts& session) {
    CarSelection cars;
    CarRecord hotlap_car = player_car(f, 1);
    cars.timing = player_car(f, 0);
    cars.session_code = session.code;
    if (!cars.timing.exists() && session.started) {
        cars.car_searched = true;
        if (!hotlap_car.exists()) hotlap_car = first_car(f, 1, has_player_flag);
        cars.timing = first_car(f, 0, has_player_flag);
    }
    if (session.started) {
        const uint8_t leader_id = game_data(f).u8(race_order(f));
        cars.leader = first_car(f, 0, [leader_id](uint8_t id) { return id == leader_id; });
    }
    cars.player = f.is_hotlap ? hotlap_car : cars.timing;
    return cars;
}

void write_session_text(const GameFile& f, const SessionFacts& session, const CarSelection& cars) {
    report_text(" %s  %s for track %d: %s\n", game_version_name(f.version), f.is_hotlap ? "Hotlap" : "Saved game",
                static_cast<int>(f.track_index + 1), without_controls(track_name(f, static_cast<int32_t>(f.track_index))).c_str());
    report_text("  Level: %s %c      Frame rate: %.1f FPS\n", level_name(level(f)), spread_marks[spread(f) & 3],
                frame_rate(f));
    report_text("  Race type: %s   Session: %s", race_type_name(session.race_type), session_name(session.code));
    if (session.code == session_race) {
        report_text(" (%d%%, ", race_distance_percent(f));
        if (!cars.player.exists() && session.started) report_text("%d/", race_laps_done(f));
        report_text("%d laps)", race_laps(f));
    } else if (session.code != 0) {
        report_text(" (%d mins; %x left)", session_minutes(f), session_minutes_left(f));
    }
    report_text("\n");
    if (!session.started ||
        ((session.code == session_warmup || session.code == session_race) && session.race_type != 0))
        report_text("  Qualify length: %d mins\n", qualify_minutes(f));
    report_text("  Weather type: %s", weather_custom(f) ? "Custom" : "Realistic");
    if (weather_custom(f)) report_text("   Probability of rain: %d%%", rain_probability(f));
    report_text("\n");
}

void write_session_values(const GameFile& f, const SessionFacts& session) {
    report_value("gpx_version", game_version_name(f.version));
    report_value("file_type", f.is_hotlap ? "hotlap" : "game");
    report_value("track", track_name(f, static_cast<int32_t>(f.track_index)));
    report_value("slot", static_cast<int>(f.track_index + 1));
    report_value("level", level_name(level(f)));
    report_value("spread", std::string_view(&spread_marks[spread(f) & 3], 1));
    report_value("frame_rate", frame_rate(f));
    report_value("mins_prac_fri", practice_friday_minutes(f));
    report_value("mins_prac_sat", practice_saturday_minutes(f));
    report_value("mins_qual", qualify_minutes(f));
    report_value("mins_warmup", warmup_minutes(f));
    report_value("race_type", race_type_name(session.race_type));
    report_value("session", session_name(session.code));
    report_value("session_started", session.started);
    report_value("session_mins", session_minutes(f));
    report_value("session_mins_left", session_minutes_left(f));
    report_value("race_dist_perc", race_distance_percent(f));
    report_value("race_laps", race_laps(f));
    report_value("race_laps_done", race_laps_done(f));
    report_value("weather_type", weather_custom(f) ? "Custom" : "Realistic");
    report_value("weather_prob_perc", rain_probability(f));
}

void write_car_sections(GameFile& f, const CarSelection& cars, int verbosity, int keyed) {
    report_car(f, cars, keyed);
    controller_report(f, cars.player, keyed);
    report_car_setup(f, cars.player, verbosity, keyed);
}

}  // namespace

void report_session(GameFile& f, int verbosity, int keyed) {
    f.is_hotlap = static_cast<uint32_t>(hotlap_flag(f));
    f.track_index = static_cast<uint32_t>(track_index(f));

    SessionFacts session;
    session.code = session_code(f);
    session.started = session_started(f) != 0;
    const unsigned type = f.file_type();
    session.race_type = (type == 5 || type == 9) ? 0 : race_type(f);
    const CarSelection cars = select_cars(f, session);

    if (keyed == 0) {
        write_session_text(f, session, cars);
        if (!session.started) {
            report_text("  Session has not been started yet\n");
            report_text("\n");
        } else if (!cars.player.exists()) {
            report_text("  Player's car not found\n");
            report_text("\n");
        } else {
            write_car_sections(f, cars, verbosity, keyed);
            report_text("\n");
        }
    } else if (keyed == 1) {
        write_session_values(f, session);
        if (!cars.player.exists())
            report_value("car_nr", 0);
        else
            write_car_sections(f, cars, verbosity, keyed);
    }
    report_extended_log(f, verbosity, static_cast<uint8_t>(session.code), keyed);
}

}  // namespace quelbix
