// The report driver: selects the cars the report is about, writes the
// session lines and hands over to the car sections and the extended lap log.
#include "container/byte_view.h"
#include "report/report.h"
#include "report/report_sections.h"
#include "state/names.h"

namespace quelbix {
namespace {

// Indexed by the low two bits of spread(f), so any stored value picks one of the four marks.
constexpr char spread_marks[4] = {'-', '/', '~', '?'};
// The track number as the report shows it: the stored index plus one, in
// the game's unsigned arithmetic.
int track_number(const GameFile& f) { return static_cast<int>(static_cast<uint32_t>(track_index(f)) + 1); }

void write_session_text(const GameFile& f, const SessionFacts& session, const CarSelection& cars, Report& r) {
    // The text line passes the track name through without_controls. The keyed track value keeps
    // the name as stored.
    r.text(" %s  %s for track %d: %s\n", game_version_name(f.version), hotlap_flag(f) ? "Hotlap" : "Saved game",
           track_number(f), without_controls(track_name(f, track_index(f))).c_str());
    r.text("  Level: %s %c      Frame rate: %.1f FPS\n", level_name(level(f)), spread_marks[spread(f) & 3],
           frame_rate(f));
    r.text("  Race type: %s   Session: %s", race_type_name(session.race_type), session_name(session.code));
    // A race shows its distance and laps, with laps done only while no player's car exists and the
    // session has started, e.g. " (100%, 12/50 laps)". Any other nonzero session shows its minutes
    // and, in hexadecimal, the minutes left. Code 0 shows neither.
    if (session.code == session_race) {
        r.text(" (%d%%, ", race_distance_percent(f));
        if (!cars.player.exists() && session.started) r.text("%d/", race_laps_done(f));
        r.text("%d laps)", race_laps(f));
    } else if (session.code != 0) {
        r.text(" (%d mins; %x left)", session_minutes(f), session_minutes_left(f));
    }
    r.text("\n");
    // The qualify length is shown before the session starts, or in a warmup or race whose race
    // type is nonzero.
    if (!session.started ||
        ((session.code == session_warmup || session.code == session_race) && session.race_type != 0))
        r.text("  Qualify length: %d mins\n", qualify_minutes(f));
    r.text("  Weather type: %s", weather_custom(f) ? "Custom" : "Realistic");
    if (weather_custom(f)) r.text("   Probability of rain: %d%%", rain_probability(f));
    r.text("\n");
}

// Every session key is written whatever the session or its started state, so a keyed reader finds
// each key in every report.
void write_session_values(const GameFile& f, const SessionFacts& session, Report& r) {
    r.value("gpx_version", game_version_name(f.version));
    r.value("file_type", hotlap_flag(f) ? "hotlap" : "game");
    r.value("track", track_name(f, track_index(f)).c_str());
    r.value("slot", track_number(f));
    r.value("level", level_name(level(f)));
    r.value("spread", std::string_view(&spread_marks[spread(f) & 3], 1));
    r.value("frame_rate", frame_rate(f));
    r.value("mins_prac_fri", practice_friday_minutes(f));
    r.value("mins_prac_sat", practice_saturday_minutes(f));
    r.value("mins_qual", qualify_minutes(f));
    r.value("mins_warmup", warmup_minutes(f));
    r.value("race_type", race_type_name(session.race_type));
    r.value("session", session_name(session.code));
    r.value("session_started", session.started);
    r.value("session_mins", session_minutes(f));
    r.value("session_mins_left", session_minutes_left(f));
    r.value("race_dist_perc", race_distance_percent(f));
    r.value("race_laps", race_laps(f));
    r.value("race_laps_done", race_laps_done(f));
    r.value("weather_type", weather_custom(f) ? "Custom" : "Realistic");
    r.value("weather_prob_perc", rain_probability(f));
}

// The call order is the output order: car, then controller, then setup, all for the same player's
// car.
void write_car_sections(const GameFile& f, const CarSelection& cars, Report& r) {
    report_car(f, cars, r);
    controller_report(f, cars.player, r);
    report_car_setup(f, cars.player, r);
}

}  // namespace

// The session facts and car selection are computed once and shared by both forms. Text writes the
// car sections only for a started session with a player's car. Keyed writes them whenever the car
// exists, or car_nr 0 when it does not. The extended lap log follows in every case, even when the
// report is in neither form.
void report_session(const GameFile& f, const LapLog& log, Report& r) {
    const SessionFacts session = session_facts(f);
    const CarSelection cars = select_cars(f, session);

    if (r.is_text()) {
        write_session_text(f, session, cars, r);
        if (!session.started) {
            r.text("  Session has not been started yet\n");
            r.text("\n");
        } else if (!cars.player.exists()) {
            r.text("  Player's car not found\n");
            r.text("\n");
        } else {
            write_car_sections(f, cars, r);
            r.text("\n");
        }
    } else if (r.is_keyed()) {
        write_session_values(f, session, r);
        if (!cars.player.exists())
            r.value("car_nr", 0);
        else
            write_car_sections(f, cars, r);
    }
    report_extended_log(f, log, r);
}

}  // namespace quelbix
