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

// An aid-record array reaching past the data: a consistency line with its
// offsets from the data's start (array start and length, data start and
// length, array end and data end), and internal error 1.
void write_aid_records_beyond_data(const GameFile& f, const AidRecordSpan& span, Report& r) {
    const int64_t end = span.start + span.length;
    r.text("%llx + %llx > %llx + %llx (%llx > %llx) \n", static_cast<unsigned long long>(span.start),
           static_cast<unsigned long long>(span.length), 0ull, static_cast<unsigned long long>(f.data_length),
           static_cast<unsigned long long>(end), static_cast<unsigned long long>(f.data_length));
    r.internal_error(1);
}

AidReport gather_aids(const GameFile& f, CarRecord player, Report& r) {
    const AidWords words = aid_words(f, player);
    const AidRecords records = find_aid_records(f);
    if (records.beyond_data) write_aid_records_beyond_data(f, records.span, r);
    AidReport aids{};
    for (int i = 0; i < 8; ++i) {
        aids.state[i] = aid_state(words, i);
        aids.changed[i] = aid_changed(f, records.start, records.count, i);
    }
    return aids;
}

bool analog_mode(int modes, int k) { return (modes >> k) & 1; }
bool analog_device(int modes, int k) { return (modes >> (4 + k)) & 1; }

// The game's lock unit: 11650 units per 4096 degrees, rounded.
int max_lock_degrees(int raw) { return (raw * 4096 + 5825) / 11650; }

void write_text(const GameFile& f, CarRecord player, const AidReport& aids, Report& r) {
    const int modes = car_u8(f, player, ctrl::modes);
    for (int i = 0; i < 8; ++i) {
        const int k = i / 2;
        const bool even = i % 2 == 0;
        r.text("  F%d %-14s: ", i + 1, driver_aid_name(i));
        r.text("%-4s", aid_state_text(aids.state[i]));
        r.text(aids.changed[i] ? "*" : " ");
        r.text("   %-8s ", even ? controls[k].title : "");
        if (even)
            r.text("dev/mode: %-8s/ %-8s\n", analog_device(modes, k) ? "analog" : "digital",
                   analog_mode(modes, k) ? "analog" : "switched");
        else if (analog_mode(modes, k))
            r.text("%8s: %d%%\n", "lsz", car_u8(f, player, controls[k].lsz_field));
        else
            r.text("\n");
    }
    r.text("     %-14s: %3d%%             max lock: %-2d      rwcs: %d%%\n", "SH percentage",
           car_u8(f, player, ctrl::sh_percentage), max_lock_degrees(car_u8(f, player, ctrl::max_lock_raw)),
           car_u8(f, player, ctrl::rwcs_percentage));
}

void write_values(const GameFile& f, CarRecord player, const AidReport& aids, Report& r) {
    char key[40];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(key, sizeof key, "car_help_f%d", i + 1);
        r.value(key, aid_state_text(aids.state[i]));
        std::snprintf(key, sizeof key, "car_help_f%d_chg", i + 1);
        r.value(key, aids.changed[i]);
    }
    const int modes = car_u8(f, player, ctrl::modes);
    for (int k = 0; k < 4; ++k) {
        std::snprintf(key, sizeof key, "car_ctrl_%s_device", controls[k].key);
        r.value(key, analog_device(modes, k) ? "analog" : "digital");
        std::snprintf(key, sizeof key, "car_ctrl_%s_mode", controls[k].key);
        r.value(key, analog_mode(modes, k) ? "analog" : "switched");
    }
    r.value("car_ctrl_sh", car_u8(f, player, ctrl::sh_percentage));
}

}  // namespace

void controller_report(const GameFile& f, CarRecord player, Report& r) {
    if (!r.is_text() && !r.is_keyed()) return;
    const AidReport aids = gather_aids(f, player, r);
    if (r.is_text())
        write_text(f, player, aids, r);
    else
        write_values(f, player, aids, r);
}

}  // namespace quelbix
