/*
 * Judges an uploaded file: it is loaded from memory, analysed to JSON members and checked against
 * the rules, with the league's own track and driver comparisons on top. A track name is compared
 * with every blank removed and ASCII case ignored. A driver name loses only the blanks around it,
 * so blanks inside must match.
 */
#include "league/judging.h"

#include <cctype>
#include <cstdint>
#include <span>

#include "container/game_file.h"
#include "state/names.h"
#include "round/check.h"
#include "output/json_report.h"

namespace quelbix::server {
namespace {

// Returns a narrower view of the same characters, with no copy; all-blank text gives an empty
// view.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The letters of a name without its blanks, in ASCII lower case.
std::string folded(std::string_view s) {
    // "Spa Francorchamps" becomes "spafrancorchamps", so it matches "SpaFrancorchamps".
    std::string out;
    for (const char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Keeps messages readable when the file names no track.
std::string track_text(const std::string& track) { return track.empty() ? "an unnamed track" : track; }

}  // namespace

Judgement judge_upload(std::string_view bytes, const std::string& file_name, const Rules& rules) {
    Judgement j;
    const LoadedFile loaded =
        load_game_file_from_memory(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!loaded.file) {
        // The loader's own reason is used when it gives one.
        j.entry = failed_round_entry(file_name, loaded.error.empty() ? "not a game file" : loaded.error);
        return j;
    }
    j.members = analyse_as_json(*loaded.file).members;
    // The entry is judged from the analysis, by the same call used to judge stored files again, so
    // an upload and a later re-judgement agree.
    j.entry = stored_entry(file_name, rules, j.members);
    return j;
}

RoundEntry stored_entry(const std::string& file_name, const Rules& rules, const Json& members) {
    return round_entry(file_name, rules, members, check_file(rules, members));
}

bool same_track(std::string_view in_file, std::string_view event_track) {
    return folded(in_file) == folded(event_track);
}

bool known_track(std::string_view track) {
    // The game's names are read once, on the first call; a function-local static is initialised
    // only once, even across threads.
    static const std::vector<std::string> names = game_track_names();
    for (const std::string& name : names)
        if (same_track(track, name)) return true;
    return false;
}

std::string league_refusal(const Event& event, std::string_view entrant, const RoundEntry& entry) {
    // An event that takes any track skips the track comparison.
    if (!event.any_track && !same_track(entry.track, event.track))
        return "driven at " + track_text(entry.track) + "; this event is at " + event.track;
    if (event.match_driver_name && !same_driver(entry.driver, entrant))
        return "the driver in the file, '" + entry.driver + "', is not the entrant, '" + std::string(entrant) + "'";
    return {};
}

void add_league_checks(RoundEntry& entry, const Event& event, std::string_view entrant) {
    // A file that did not load keeps its entry unchanged.
    if (!entry.loaded) return;
    if (!event.any_track && !same_track(entry.track, event.track)) {
        entry.verdict.passed = false;
        // The broken rule holds the key, the file's value, what was expected, and a message worded
        // like league_refusal's.
        entry.verdict.broken.push_back({"track", Json(entry.track), "the event's track, " + event.track,
                                        "driven at " + track_text(entry.track) + "; this event is at " + event.track});
    }
    if (event.match_driver_name && !same_driver(entry.driver, entrant)) {
        entry.verdict.passed = false;
        entry.verdict.broken.push_back({"driver", Json(entry.driver), "the entrant's name, " + std::string(entrant),
                                        "the driver in the file is not the entrant"});
    }
}

bool same_driver(std::string_view in_game, std::string_view entrant) {
    in_game = trimmed(in_game);
    entrant = trimmed(entrant);
    // After trimming, " Ann " matches "ann"; "An n" and "Ann" differ in length and so fail here.
    if (in_game.size() != entrant.size()) return false;
    for (std::size_t i = 0; i < in_game.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(in_game[i])) !=
            std::tolower(static_cast<unsigned char>(entrant[i])))
            return false;
    return true;
}

}  // namespace quelbix::server
