/*
 * Maps the games' numeric codes to display names through fixed Windows-1252 tables. Each lookup
 * goes through name_from, so an index outside its table gives that table's fallback instead of
 * failing. game_track_names merges the three games' track tables into one UTF-8 list without
 * repeats. track_name prefers the name the extended lap log recorded, and otherwise uses the table
 * that matches the file's game version.
 */
#include "state/names.h"

#include <algorithm>

#include "container/byte_view.h"
#include "values/cp1252.h"

namespace quelbix {
namespace {
// clang-format off
constexpr const char* levels[] = {"Rookie", "Amateur", "Semi-Pro", "Pro", "Ace"};
// The order is fixed: race_type_name uses the sixth entry, "Quicklaps", as its fallback, so
// reordering or shortening this table changes that fallback.
constexpr const char* race_types[] = {
    "Quickrace", "Practise", "Non-Championship", "Championship Season", "Network Race", "Quicklaps"};
constexpr const char* driver_aids[] = {
    "Auto Brake", "Auto Gear", "Spin Recovery", "Indestructible",
    "Best Line", "Best Gear", "Throttle Help", "Steering Help"};
constexpr const char* tyres[] = {
    "Soft Drys", "Hard Drys", "Intermediate", "Hard Wets", "Soft Wets", "Monsoon"};
constexpr const char* failures[] = {
    "Suspension", "Loose Wheel", "Puncture", "Engine", "Transmission", "Oil Leak",
    "Throttle", "Electrics", "Water Leak", "Brake", "Worn Tyres"};
constexpr const char* failure_classes[] = {
    "Suspension Failure", "Loose Wheel", "Puncture", "Engine Failure", "Transmission Failure",
    "Oil or Water Leaks", "Throttle or Brake Problems", "Electrical Problems"};
// "N\xFCrburgring" is the Windows-1252 spelling with u-umlaut.
constexpr const char* gp3_tracks[] = {
    "Melbourne", "Interlagos", "Buenos Aires", "Imola", "Barcelona", "Monte Carlo", "Montreal",
    "Magny-Cours", "Silverstone", "A1-Ring", "Hockenheim", "Hungaroring", "Spa-Francorchamps",
    "Monza", "N\xFCrburgring", "Suzuka"};
// This table has 17 entries to GP3's 16, in a different order and with other spellings. Names are
// compared only as exact text, so "Monte Carlo" and "Monte-Carlo" stay as separate names in
// game_track_names.
constexpr const char* gp3_2_tracks[] = {
    "Albert Park", "Interlagos", "Imola", "Silverstone", "Barcelona", "Nurburgring", "Monte-Carlo",
    "Montreal", "Magny-Cours", "A1 Ring", "Hockenheim", "Hungaroring", "Spa Francorchamps", "Monza",
    "Indianapolis", "Suzuka", "Sepang"};
constexpr const char* gp4_tracks[] = {
    "Melbourne", "Sepang", "Interlagos", "Imola", "Barcelona", "A1-Ring", "Monte-Carlo", "Montreal",
    "Nuerburgring", "Magny-Cours", "Silverstone", "Hockenheim", "Hungaroring", "Spa Francorchamps",
    "Monza", "Indianapolis", "Suzuka"};
// clang-format on

// Name field of the log's track record.
constexpr int log_track_name_pos = 28;
// The name field covers bytes 28 to 67 of the track record, so track_name views 28 + 40 = 68 bytes
// from the record's start.
constexpr int log_track_name_size = 40;
}  // namespace

// Negative and too-large indexes both fall back: level_name(5) and level_name(-1) each give
// "Unknown".
const char* level_name(int index) { return name_from(levels, index, "Unknown"); }
// Every code outside the table is taken as quick laps.
const char* race_type_name(int index) { return name_from(race_types, index, race_types[5]); }
const char* driver_aid_name(int index) { return name_from(driver_aids, index, "???"); }
const char* tyre_name(int index) { return name_from(tyres, index, "???"); }
const char* failure_name(int index) { return name_from(failures, index, "???"); }
const char* failure_long_name(int index) { return name_from(failure_classes, index, "???"); }
const char* gp3_track_name(int index) { return name_from(gp3_tracks, index, "???"); }
const char* gp3_2_track_name(int index) { return name_from(gp3_2_tracks, index, "???"); }
const char* gp4_track_name(int index) { return name_from(gp4_tracks, index, "???"); }

// The codes are sparse, so a switch is used instead of a table. Any code not listed, such as 0x04
// or 0x41, gives "Unknown".
const char* session_name(int code) {
    switch (code) {
        case 0x00: return "Unlimited practise";
        case 0x01: return "Fri practise 1";
        case 0x02: return "Pre-race warmup";
        case 0x03: return "Sat practise";
        case 0x40: return "Fri practise 2";
        case 0x44: return "Qualify";
        case 0x80: return "Race";
        default: return "Unknown";
    }
}

// Tables are walked in order GP3, GP3 2000, GP4, and each name is kept at its first position. For
// example, "Interlagos" comes from GP3, and GP4's "Monte-Carlo" is dropped because GP3 2000
// already added it.
std::vector<std::string> game_track_names() {
    std::vector<std::string> names;
    for (const std::span<const char* const> table :
         {std::span<const char* const>(gp3_tracks), std::span<const char* const>(gp3_2_tracks),
          std::span<const char* const>(gp4_tracks)})
        for (const char* name : table) {
            std::string utf8;
            // Converting before the duplicate check means names are compared in their UTF-8 form.
            // GP3's "N\xFCrburgring" becomes the two-byte u-umlaut spelling and stays distinct
            // from "Nurburgring" and "Nuerburgring".
            append_cp1252_as_utf8(utf8, name);
            if (std::find(names.begin(), names.end(), utf8) == names.end()) names.push_back(std::move(utf8));
        }
    return names;
}

// A track record in the lap log wins over the index, and track_index is then ignored. The record
// is only viewed, so it must hold at least 68 bytes.
FieldText track_name(const GameFile& file, int32_t track_index) {
    if (file.log_track)
        return field_text(ByteView{file.log_track, log_track_name_pos + log_track_name_size}, log_track_name_pos,
                          log_track_name_size);
    switch (file.version) {
        case 0:
        case 1: return field_text(gp3_track_name(track_index));
        case 2: return field_text(gp3_2_track_name(track_index));
        case 3:
        case 4: return field_text(gp4_track_name(track_index));
        default: return field_text("???");
    }
}

}  // namespace quelbix
