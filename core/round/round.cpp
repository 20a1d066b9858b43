/*
 * Builds a RoundEntry for each submitted file, either from the JSON members of its analysis and
 * its verdict, or from the loader's message. rank_round sorts the entries into refused, unranked
 * and per-track lists. It orders each track by rank value and orders tracks by where their first
 * ranked file stands. The ranking holds pointers into the entries vector, so that vector must
 * outlive it and not reallocate.
 */
#include "round/round.h"

#include <algorithm>
#include <map>
#include <set>

#include "container/game_file.h"
#include "values/shown_text.h"

namespace quelbix {
namespace {

std::string text_member(const Json& members, const char* key) {
    const auto it = members.find(key);
    // A member that is missing or not a string reads as empty.
    return it != members.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

RoundEntry round_entry(const std::string& file, const Rules& rules, const Json& members, Verdict verdict) {
    RoundEntry e;
    e.file = valid_utf8(file);
    e.loaded = true;
    e.verdict = std::move(verdict);
    e.track = text_member(members, "track");
    e.driver = text_member(members, "car_driver");
    e.team = text_member(members, "car_team");
    e.engine = text_member(members, "car_engine");
    e.gpx_version = text_member(members, "gpx_version");
    // Aids are collected from car_help_f1 to car_help_f8; with f2 and f7 on, aids becomes "F2 F7".
    for (int aid = 1; aid <= 8; ++aid) {
        const std::string state = text_member(members, ("car_help_f" + std::to_string(aid)).c_str());
        if (state == "on" || state == "on?") e.aids += (e.aids.empty() ? "F" : " F") + std::to_string(aid);
    }
    if (const auto it = members.find("car_nr"); it != members.end() && it->is_number_integer())
        e.car_nr = it->get<int64_t>();
    if (const auto it = members.find(rules.rank_by); it != members.end() && it->is_number()) {
        // A time of 0 is no lap (a saved game before its first lap ends): the
        // file is allowed but not ranked.
        const ValueType type = key_type(rules.rank_by);
        const bool is_time = type == ValueType::time_ms || type == ValueType::time_ms_or_zero_absent;
        // For a key that is not a time, any number, including zero or a negative one, is kept as
        // the rank value.
        if (!is_time || it->get<double>() > 0) e.rank_value = it->get<double>();
    }
    return e;
}

RoundEntry failed_round_entry(const std::string& file, const std::string& loader_message) {
    RoundEntry e;
    e.file = valid_utf8(file);
    e.error = valid_utf8(loader_message);
    while (!e.error.empty() && e.error.back() == '\n') e.error.pop_back();
    // loaded stays false, so allowed() is false whatever the verdict says.
    e.verdict.passed = false;
    return e;
}

RoundEntry judge_file(const std::string& path, const Rules& rules, JsonAnalysis* analysis) {
    return judge_loaded_file(path, load_game_file(path), rules, analysis);
}

RoundEntry judge_loaded_file(const std::string& name, const LoadedFile& loaded, const Rules& rules,
                             JsonAnalysis* analysis) {
    if (!loaded.file) return failed_round_entry(name, loaded.error);
    JsonAnalysis own_analysis;
    JsonAnalysis& a = analysis ? *analysis : own_analysis;
    a = analyse_as_json(*loaded.file);
    return round_entry(name, rules, a.members, check_file(rules, a.members));
}

RoundRanking rank_round(const Rules& rules, const std::vector<RoundEntry>& entries) {
    RoundRanking ranking;
    ranking.title = rules.title;
    ranking.rank_by = rules.rank_by;

    // Candidates per track, with the index of each file on the command line.
    std::map<std::string, std::vector<std::size_t>> by_track;
    // Each entry goes to exactly one of the three lists, checked in this order, so a refused file
    // is never ranked even when it has a rank value.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RoundEntry& e = entries[i];
        if (!e.allowed())
            ranking.not_allowed.push_back(&e);
        else if (!e.rank_value)
            ranking.unranked.push_back(&e);
        else
            by_track[e.track].push_back(i);
    }

    struct Ordered {
        std::size_t first_index;
        TrackRanking ranking;
    };
    std::vector<Ordered> tracks;
    for (auto& [track, indices] : by_track) {
        // stable_sort keeps command-line order for entries with equal values and equal file names.
        std::stable_sort(indices.begin(), indices.end(), [&entries](std::size_t a, std::size_t b) {
            const RoundEntry& x = entries[a];
            const RoundEntry& y = entries[b];
            if (*x.rank_value != *y.rank_value) return *x.rank_value < *y.rank_value;
            return x.file < y.file;
        });
        // first_index starts at entries.size(), past any real index, and falls to the smallest
        // index ranked for this track.
        Ordered ordered{entries.size(), {track, {}}};
        std::set<std::string> drivers_ranked;
        for (const std::size_t i : indices) {
            const RoundEntry& e = entries[i];
            // The indices are sorted best first, so a driver's first file is kept. insert reports
            // false for a driver already seen, and that later file is skipped.
            if (rules.best_per_driver && !drivers_ranked.insert(e.driver).second) continue;
            const double leader =
                ordered.ranking.ranked.empty() ? *e.rank_value : *ordered.ranking.ranked.front().entry->rank_value;
            ordered.ranking.ranked.push_back(
                {&e, static_cast<int>(ordered.ranking.ranked.size()) + 1, *e.rank_value - leader});
            ordered.first_index = std::min(ordered.first_index, i);
        }
        tracks.push_back(std::move(ordered));
    }
    // Each entry belongs to one track, so no two tracks share a first_index and the order is
    // total.
    std::sort(tracks.begin(), tracks.end(),
              [](const Ordered& a, const Ordered& b) { return a.first_index < b.first_index; });
    for (Ordered& t : tracks) ranking.tracks.push_back(std::move(t.ranking));

    std::map<int, std::vector<const RoundEntry*>> same_bytes;
    for (const RoundEntry& e : entries)
        if (e.same_bytes_group > 0) same_bytes[e.same_bytes_group].push_back(&e);
    for (auto& [group, members] : same_bytes)
        if (members.size() >= 2) ranking.same_bytes.push_back(std::move(members));
    return ranking;
}

std::vector<const RoundEntry*> same_bytes_as(const RoundRanking& ranking, const RoundEntry& entry) {
    std::vector<const RoundEntry*> others;
    for (const auto& group : ranking.same_bytes) {
        // Membership is by address, so entry must be the very element the ranking points to, not a
        // copy.
        if (std::find(group.begin(), group.end(), &entry) == group.end()) continue;
        for (const RoundEntry* e : group)
            if (e != &entry) others.push_back(e);
    }
    return others;
}

}  // namespace quelbix
