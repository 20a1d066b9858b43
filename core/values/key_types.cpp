/*
 * Declares each report key with its value type and scope in one table kept in report order, then
 * builds a copy sorted by key at compile time. A static assertion over that sorted copy rejects
 * any key declared twice. Lookups binary-search the copy, so declared_keys lists the keys
 * alphabetically rather than in report order. key_type turns a miss into ValueType::undeclared,
 * which keyed_text then formats by the value's own kind.
 */
#include "values/key_types.h"

#include <algorithm>
#include <array>

namespace quelbix {
namespace {

using T = ValueType;
// One-letter aliases keep each table row on a single line. F marks keys written once per file, and
// C marks keys written once per marked car.
constexpr KeyScope F = KeyScope::file;
constexpr KeyScope C = KeyScope::car;

// In the order the keyed form writes them.
// clang-format off
constexpr KeyDeclaration keys_in_report_order[] = {
    // Session.
    {"gpx_version",                      T::text,            F},  // "GP4 1.02"
    {"file_type",                        T::text,            F},  // "hotlap" or "game"
    {"track",                            T::text,            F},
    {"slot",                             T::count,           F},  // track number, 1-based
    {"level",                            T::text,            F},
    {"spread",                           T::text,            F},  // one of - / ~ ?
    {"frame_rate",                       T::decimal1,        F},
    {"mins_prac_fri",                    T::count,           F},
    {"mins_prac_sat",                    T::count,           F},
    {"mins_qual",                        T::count,           F},
    {"mins_warmup",                      T::count,           F},
    {"race_type",                        T::text,            F},
    {"session",                          T::text,            F},
    {"session_started",                  T::flag,            F},
    {"session_mins",                     T::count,           F},
    {"session_mins_left",                T::count_hex,       F},
    {"race_dist_perc",                   T::count,           F},
    {"race_laps",                        T::count,           F},
    {"race_laps_done",                   T::count,           F},
    {"weather_type",                     T::text,            F},  // "Custom" or "Realistic"
    {"weather_prob_perc",                T::count,           F},
    // Car.
    {"car_nr",                           T::count,           F},  // 0: no player's car
    {"car_null",                         T::flag,            F},  // the car was found by search
    {"car_driver",                       T::text,            F},
    {"car_team",                         T::text,            F},
    {"car_engine",                       T::text,            F},
    {"car_power",                        T::count,           F},  // BHP
    {"car_weight",                       T::decimal0,        F},  // kg
    {"car_fuel_laps",                    T::decimal1,        F},
    {"car_tyretype",                     T::count,           F},  // the car's tyre code
    {"car_laptime",                      T::time_ms,         F},
    {"car_laptime_s1",                   T::time_ms,         F},
    {"car_laptime_s2",                   T::time_ms,         F},
    {"car_race_time",                    T::time_ms,         F},
    {"car_race_pos",                     T::count,           F},
    {"car_laps_done",                    T::count,           F},
    {"car_out_of_race",                  T::flag,            F},
    {"car_failure",                      T::flag,            F},
    {"car_failure_lap",                  T::optional_count,  F},
    {"car_failure_type",                 T::optional_count,  F},
    {"car_failure_wheel",                T::optional_count,  F},
    {"car_qual_laptime",                 T::time_ms_or_zero_absent, F},
    {"car_grid_pos",                     T::position,        F},
    {"car_fast_laptime",                 T::time_ms,         F},
    {"car_fast_laptime_s1",              T::time_ms,         F},
    {"car_fast_laptime_s2",              T::time_ms,         F},
    {"car_fast_pos",                     T::position,        F},
    // Driver aids: "on", "on?", "off" or "---", and whether an aid record lacks the aid.
    {"car_help_f1",                      T::text,            F},
    {"car_help_f1_chg",                  T::flag,            F},
    {"car_help_f2",                      T::text,            F},
    {"car_help_f2_chg",                  T::flag,            F},
    {"car_help_f3",                      T::text,            F},
    {"car_help_f3_chg",                  T::flag,            F},
    {"car_help_f4",                      T::text,            F},
    {"car_help_f4_chg",                  T::flag,            F},
    {"car_help_f5",                      T::text,            F},
    {"car_help_f5_chg",                  T::flag,            F},
    {"car_help_f6",                      T::text,            F},
    {"car_help_f6_chg",                  T::flag,            F},
    {"car_help_f7",                      T::text,            F},
    {"car_help_f7_chg",                  T::flag,            F},
    {"car_help_f8",                      T::text,            F},
    {"car_help_f8_chg",                  T::flag,            F},
    // Controls: "analog" or "digital" devices, "analog" or "switched" modes.
    {"car_ctrl_clutch_device",           T::text,            F},
    {"car_ctrl_clutch_mode",             T::text,            F},
    {"car_ctrl_brake_device",            T::text,            F},
    {"car_ctrl_brake_mode",              T::text,            F},
    {"car_ctrl_throttle_device",         T::text,            F},
    {"car_ctrl_throttle_mode",           T::text,            F},
    {"car_ctrl_steering_device",         T::text,            F},
    {"car_ctrl_steering_mode",           T::text,            F},
    {"car_ctrl_sh",                      T::count,           F},  // percent
    // Car setup.
    {"car_setup_stops",                  T::count,           F},
    {"car_setup_fw",                     T::count,           F},
    {"car_setup_rw",                     T::count,           F},
    {"car_setup_brakebias",              T::decimal3,        F},  // front share, percent
    {"car_setup_gears",                  T::gears,           F},
    {"car_setup_diff",                   T::text,            F},  // "a/b,c/d" or the simple level
    {"car_setup_farb",                   T::count,           F},
    {"car_setup_rarb",                   T::count,           F},
    {"car_setup_tyretype",               T::text,            F},
    {"car_setup_tyretype_current",       T::text,            F},
    {"car_setup_advanced_lf",            T::advanced_setup,  F},
    {"car_setup_advanced_plankwear_lf",  T::decimal2,        F},
    {"car_setup_advanced_rf",            T::advanced_setup,  F},
    {"car_setup_advanced_plankwear_rf",  T::decimal2,        F},
    {"car_setup_advanced_lr",            T::advanced_setup,  F},
    {"car_setup_advanced_plankwear_lr",  T::decimal2,        F},
    {"car_setup_advanced_rr",            T::advanced_setup,  F},
    {"car_setup_advanced_plankwear_rr",  T::decimal2,        F},
    // Extended lap log: validity and header record.
    {"vornak_valid",                     T::flag,            F},
    {"vornak_valid_file",                T::flag,            F},
    {"vornak_gpxstart",                  T::start_time,      F},
    {"vornak_version_log",               T::text,            F},  // "1.15"
    {"vornak_version",                   T::text,            F},  // "4.30"
    {"vornak_checksum_init",             T::checksum,        F},
    {"vornak_checksum_car",              T::checksum,        F},
    {"vornak_checksum_damage",           T::checksum,        F},
    {"vornak_checksum_cc",               T::checksum,        F},
    {"vornak_pitspeedlimit",             T::optional_count,  F},  // -1: no limit
    {"vornak_freepracticecars",          T::count,           F},
    {"vornak_saverestore_enabled",       T::flag,            F},
    // Track record.
    {"vornak_track_custom",              T::flag,            F},
    {"vornak_track_nr",                  T::count,           F},
    {"vornak_track_name",                T::text,            F},
    {"vornak_track_checksum",            T::checksum,        F},
    {"vornak_track_sorvane",             T::flag,            F},
    {"vornak_track_frame_rate",          T::decimal1,        F},
    {"vornak_track_frame_rate_changed",  T::flag,            F},
    // Session record.
    {"vornak_session_failures",          T::count,           F},  // 0 none, 255 all, else bit n = class n
    {"vornak_session_randomseed",        T::number_list,     F},
    {"vornak_session_incarsetupchanges", T::count,           F},
    {"vornak_session_pitstoptime",       T::time_ms,         F},
    {"vornak_session_pitstopbugfix",     T::flag,            F},
    {"vornak_session_incompatible",      T::flag,            F},
    {"vornak_session_loaded",            T::flag,            F},
    {"vornak_session_loaded_extended",   T::flag,            F},
    {"vornak_session_loaded_laps",       T::flag,            F},
    {"vornak_session_loaded_valid",      T::flag,            F},
    // Statistics of each marked car's summary.
    {"vornak_stat_avgpo",                T::count,           C},
    {"vornak_stat_maxpo",                T::count,           C},
    {"vornak_stat_avgslomodur",          T::decimal1,        C},
    {"vornak_stat_f1",                   T::count,           C},
    {"vornak_stat_f4",                   T::count,           C},
    {"vornak_stat_f7",                   T::count,           C},
    {"vornak_stat_offtrack",             T::flag,            C},
    {"vornak_stat_offtrack_wheels",      T::count,           C},
    {"vornak_stat_offtrack_nokerbs",     T::flag,            C},
    {"vornak_stat_weight",               T::decimal0,        C},
    {"vornak_stat_fast_laptime",         T::time_ms,         C},
    {"vornak_stat_fast_laptime_s1",      T::time_ms,         C},
    {"vornak_stat_fast_laptime_s2",      T::time_ms,         C},
    {"vornak_stat_fast_lap",             T::count,           C},
    {"vornak_stat_numpitstops",          T::count,           C},
    {"vornak_stat_pitstop_laps",         T::number_list,     C},
    {"vornak_stat_minspeed",             T::decimal2,        C},
    {"vornak_stat_maxspeed",             T::decimal2,        C},
    {"vornak_stat_tyrewear_lr",          T::decimal2,        C},
    {"vornak_stat_tyrewear_rr",          T::decimal2,        C},
    {"vornak_stat_tyrewear_lf",          T::decimal2,        C},
    {"vornak_stat_tyrewear_rf",          T::decimal2,        C},
};
// clang-format on

constexpr auto sorted_keys = [] {
    // The array length comes from the table itself, so adding a row needs no other change. The
    // empty braces require KeyDeclaration to be default-constructible in a constant expression.
    std::array<KeyDeclaration, std::size(keys_in_report_order)> keys{};
    // The report-order table stays as written, and sorting happens only on this copy.
    std::copy(std::begin(keys_in_report_order), std::end(keys_in_report_order), keys.begin());
    // std::sort is usable in constant evaluation, so the whole lambda runs at compile time. The
    // comparison is string_view's byte-wise order, so a prefix sorts first: "car_help_f1" comes
    // before "car_help_f1_chg", and "car_ctrl_sh" comes before "car_failure".
    std::sort(keys.begin(), keys.end(), [](const KeyDeclaration& a, const KeyDeclaration& b) { return a.key < b.key; });
    return keys;
}();

// After sorting, equal keys sit next to each other, so one pass over neighbours finds any
// duplicate. A table with zero or one rows passes.
constexpr bool keys_unique() {
    for (std::size_t i = 1; i < sorted_keys.size(); ++i)
        if (sorted_keys[i - 1].key == sorted_keys[i].key) return false;
    return true;
}
// Two rows sharing a key fail the build rather than misbehaving at run time. Otherwise find_key
// would silently return only the first of them.
static_assert(keys_unique(), "a key is declared twice");

}  // namespace

// The span views a static array, so it stays valid for the whole run. Its order is by key, not the
// report order of the table above.
std::span<const KeyDeclaration> declared_keys() { return sorted_keys; }

// lower_bound stops at the first key not less than the one sought, and the equality test then
// separates a hit from its neighbour. "slot" lands on itself, while "slots" lands on "spread" and
// gives null.
const KeyDeclaration* find_key(std::string_view key) {
    const auto it = std::lower_bound(sorted_keys.begin(), sorted_keys.end(), key,
                                     [](const KeyDeclaration& d, std::string_view k) { return d.key < k; });
    // The end check comes before any dereference. A key above every declared one, such as "zzz",
    // leaves the iterator at end and gives null.
    return (it != sorted_keys.end() && it->key == key) ? &*it : nullptr;
}

// Callers that need only the type get undeclared for any unknown key, rather than having to handle
// null.
ValueType key_type(std::string_view key) {
    const KeyDeclaration* d = find_key(key);
    return d ? d->type : ValueType::undeclared;
}

}  // namespace quelbix
