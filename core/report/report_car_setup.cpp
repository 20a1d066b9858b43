// Car setup of the player's car on the file's track: wings, brake balance,
// gears, differential, anti-roll bars, tyre type, per-wheel advanced
// settings (with plank values at higher verbosity) and, in a race, the
// pit-stop strategy.
#include <array>
#include <cstdio>

#include "values/keyed_text.h"
#include "report/report.h"
#include "report/report_sections.h"
#include "state/car_setup.h"
#include "state/car_setup_layout.h"
#include "state/names.h"

namespace quelbix {
namespace {

namespace setup = layout::setup;

// Wheels in report order: left front, right front, left rear, right rear.
constexpr int wheel_order[4] = {2, 3, 0, 1};
// Key names by wheel number.
constexpr const char* wheel_keys[4] = {"lr", "rr", "lf", "rf"};

struct SetupFacts {
    ByteView data;
    int64_t track_setups = 0;  // position of the car's TrackSetups
    int64_t setup = 0;         // position of the setup in use
    int number = 0;            // its number, 0 to 3
    bool auto_pit = false;
    int stop_count = 0;
    int64_t stop_points = 0;  // position of the strategy's four stop points
    uint8_t id_byte = 0;
    uint8_t current_tyre = 0;  // the car record's own tyre type

    uint8_t at(int32_t field) const { return data.u8(setup + field); }
    int advanced(int wheel, int k) const { return at(setup::advanced + 4 * (k - 1) + wheel); }
};

SetupFacts gather(const GameFile& f, CarRecord player) {
    SetupFacts s;
    s.data = game_data(f);
    s.id_byte = car_id_byte(f, player);
    s.current_tyre = car_u8(f, player, layout::car::tyre_type);
    s.track_setups = track_setups(f, s.id_byte);
    s.number = selected_setup(s.data, s.track_setups);
    s.setup = car_setup_at(f, s.id_byte, s.number);
    s.auto_pit = s.data.u8(s.track_setups + setup::auto_pit) != 0;
    s.stop_count = s.at(s.auto_pit ? setup::auto_stop_count : setup::stop_count);
    s.stop_points = s.setup + (s.auto_pit ? setup::auto_stop_percent : setup::stop_percent);
    return s;
}

double front_share(const SetupFacts& s) { return 50 + s.at(setup::brake_balance) * 0.125; }
double rear_share(const SetupFacts& s) { return 50 - s.at(setup::brake_balance) * 0.125; }

// The wheel's seven advanced values as the report shows them: value 6 in
// tens, value 7 in halves.
struct AdvancedValues {
    std::array<double, 7> shown{};
    Value value() const { return Value(std::span<const double>(shown)); }
};
AdvancedValues advanced_values(const SetupFacts& s, int wheel) {
    AdvancedValues out;
    for (int k = 1; k <= 5; ++k) out.shown[k - 1] = s.advanced(wheel, k);
    out.shown[5] = s.advanced(wheel, 6) * 10;
    out.shown[6] = s.advanced(wheel, 7) * 0.5;
    return out;
}

// Gears 1 to 6, and for GP4 files the seventh, absent when the setup has none.
struct GearValues {
    std::array<double, 7> gears{};
    std::size_t count = 6;
    Value value() const { return Value(std::span<const double>(gears.data(), count)); }
};
GearValues gear_values(const SetupFacts& s, int32_t version) {
    GearValues out;
    for (int g = 1; g <= 6; ++g) out.gears[g - 1] = gear_value(s.data, s.setup, g);
    if (version >= gp4_100) {
        const uint8_t seventh = gear_value(s.data, s.setup, 7);
        out.gears[6] = seventh != 0 ? seventh : absent_number;
        out.count = 7;
    }
    return out;
}

void write_text(const GameFile& f, const SetupFacts& s, Report& r) {
    r.text("  Setup:");
    if (f.version >= 2 && (s.data.u8(s.track_setups + setup::in_track_file) >> s.number) & 1)
        r.text(" (actual wings, brake balance and gears are in track file)");
    r.text("\n");
    r.text("  %d,%d  R%2.3f:%2.3fF  %s  %s\n", s.at(setup::front_wing), s.at(setup::rear_wing), rear_share(s),
           front_share(s), gears_text(s.data, s.setup, f.version).c_str(),
           diff_text(s.data, s.setup, f.version).c_str());
    r.text("  ARB: F %05d R %04d     Tyre type: %s", front_arb_value(s.at(setup::front_arb)),
           rear_arb_value(s.at(setup::rear_arb)), tyre_name(s.at(setup::tyre_type)));
    if (s.current_tyre != s.at(setup::tyre_type)) r.text(" (current: %s)", tyre_name(s.current_tyre));
    r.text("\n");
    for (const int wheel : wheel_order) {
        r.text("  %s", keyed_text(ValueType::advanced_setup, advanced_values(s, wheel).value()).text);
        if (r.verbosity() >= 4) r.text(" [%4.2f]", plank_value(f, wheel, s.id_byte));
        if (wheel == 3 || wheel == 1) r.text("\n");
    }
    if (session_code(f) == session_race) {
        r.text("  %sstop strategy: %d stop(s)", s.auto_pit ? "Automatic pit" : "Pit", s.stop_count);
        if (s.stop_count > 0) {
            // Room for four stop points; a larger count is shown as stored.
            const int listed = s.stop_count < setup::stop_points ? s.stop_count : setup::stop_points;
            r.text(" (");
            for (int i = 0; i < listed; ++i) r.text("%s%d%%", i == 0 ? "" : ", ", s.data.u8(s.stop_points + i));
            r.text(")");
        }
        r.text("\n");
    }
}

void write_values(const GameFile& f, const SetupFacts& s, Report& r) {
    r.value("car_setup_stops", s.stop_count);
    r.value("car_setup_fw", s.at(setup::front_wing));
    r.value("car_setup_rw", s.at(setup::rear_wing));
    r.value("car_setup_brakebias", front_share(s));
    r.value("car_setup_gears", gear_values(s, f.version).value());
    r.value("car_setup_diff", diff_text(s.data, s.setup, f.version).c_str());
    r.value("car_setup_farb", front_arb_value(s.at(setup::front_arb)));
    r.value("car_setup_rarb", rear_arb_value(s.at(setup::rear_arb)));
    r.value("car_setup_tyretype", tyre_name(s.at(setup::tyre_type)));
    r.value("car_setup_tyretype_current", tyre_name(s.current_tyre));
    char key[64];
    for (const int wheel : wheel_order) {
        std::snprintf(key, sizeof key, "car_setup_advanced_%s", wheel_keys[wheel]);
        r.value(key, advanced_values(s, wheel).value());
        std::snprintf(key, sizeof key, "car_setup_advanced_plankwear_%s", wheel_keys[wheel]);
        r.value(key, plank_value(f, wheel, s.id_byte));
    }
}

}  // namespace

void report_car_setup(const GameFile& f, CarRecord player, Report& r) {
    const SetupFacts s = gather(f, player);
    if (r.is_text())
        write_text(f, s, r);
    else if (r.is_keyed())
        write_values(f, s, r);
}

}  // namespace quelbix
