// Controller configuration and driver aids of the player's car: the eight
// aids F1 to F8 with their state and changed mark, beside them the device,
// mode and lsz percentage of the four controls, then the SH percentage,
// maximum steering lock and rwcs percentage.
#include <cstdio>

#include "report/report.h"
#include "report/report_sections.h"
#include "state/controller_layout.h"
#include "state/driver_aids.h"
#include "state/names.h"

namespace quelbix {
namespace {

namespace ctrl = layout::controller;

struct Control {
    const char* title;  // in text lines
    const char* key;    // in keyed names
    int32_t lsz_field;
};

// In report order; control k owns bits k (analog mode) and 4 + k (analog
// device) of the controller modes.
// clang-format off
constexpr Control controls[4] = {
    {"Clutch",   "clutch",   ctrl::lsz_clutch},
    {"Brake",    "brake",    ctrl::lsz_brake},
    {"Throttle", "throttle", ctrl::lsz_throttle},
    {"Steering", "steering", ctrl::lsz_steering},
};
// clang-format on

struct AidReport {
    AidState state[8];
    bool changed[8];
};

AidReport gather_aids(const GameFile& f, CarRecord player) {
    const AidWords words = aid_words(f, player);
    int count = 0;
    const int64_t records = find_aid_records(f, count);
    AidReport aids{};
    for (int i = 0; i < 8; ++i) {
        aids.state[i] = aid_state(words, i);
        aids.changed[i] = aid_changed(f, records, count, i);
    }
    return aids;
}

bool analog_mode(int modes, int k) { return (modes >> k) & 1; }
bool analog_device(int modes, int k) { return (modes >> (4 + k)) & 1; }

// The game's lock unit: 11650 units per 4096 degrees, rounded.
int max_lock_degrees(int raw) { return (raw * 4096 + 5825) / 11650; }

void write_text(const GameFile& f, CarRecord player, const AidReport& aids) {
    const int modes = car_u8(f, player, ctrl::modes);
    for (int i = 0; i < 8; ++i) {
        const int k = i / 2;
        const bool even = i % 2 == 0;
        report_text("  F%d %-14s: ", i + 1, driver_aid_name(i));
        report_text("%-4s", aid_state_text(aids.state[i]));
        report_text(aids.changed[i] ? "*" : " ");
        report_text("   %-8s ", even ? controls[k].title : "");
        if (even)
            report_text("dev/mode: %-8s/ %-8s\n", analog_device(modes, k) ? "analog" : "digital",
                        analog_mode(modes, k) ? "analog" : "switched");
        else if (analog_mode(modes, k))
            report_text("%8s: %d%%\n", "lsz", car_u8(f, player, controls[k].lsz_field));
        else
            report_text("\n");
    }
    report_text("     %-14s: %3d%%             max lock: %-2d      rwcs: %d%%\n", "SH percentage",
                car_u8(f, player, ctrl::sh_percentage), max_lock_degrees(car_u8(f, player, ctrl::max_lock_raw)),
                car_u8(f, player, ctrl::rwcs_percentage));
}

void write_values(const GameFile& f, CarRecord player, const AidReport& aids) {
    char key[40];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(key, sizeof key, "car_help_f%d", i + 1);
        report_value(key, aid_state_text(aids.state[i]));
        std::snprintf(key, sizeof key, "car_help_f%d_chg", i + 1);
        report_value(key, aids.changed[i]);
    }
    const int modes = car_u8(f, player, ctrl::modes);
    for (int k = 0; k < 4; ++k) {
        std::snprintf(key, sizeof key, "car_ctrl_%s_device", controls[k].key);
        report_value(key, analog_device(modes, k) ? "analog" : "digital");
        std::snprintf(key, sizeof key, "car_ctrl_%s_mode", controls[k].key);
        report_value(key, analog_mode(modes, k) ? "analog" : "switched");
    }
    report_value("car_ctrl_sh", car_u8(f, player, ctrl::sh_percentage));
}

}  // namespace

void controller_report(const GameFile& f, CarRecord player, int keyed) {
    if (keyed != 0 && keyed != 1) return;
    const AidReport aids = gather_aids(f, player);
    if (keyed == 0)
        write_text(f, player, aids);
    else
        write_values(f, player, aids);
}

}  // namespace quelbix
