// One round of a league: every submitted file's verdict and what the
// results need of it, and the ranking of the allowed files, track by track.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "round/check.h"
#include "container/game_file.h"
#include "round/rules.h"
#include "output/json_report.h"

namespace quelbix {

// One submitted file, as the results need it. Texts are UTF-8.
struct RoundEntry {
    std::string file;   // as given, as valid UTF-8
    std::string error;  // the loader's message when the file could not be loaded
    bool loaded = false;
    Verdict verdict;
    std::string track, driver, team, engine, gpx_version;
    std::string aids;  // the driver aids on, "F2 F7", or empty
    std::optional<int64_t> car_nr;
    std::optional<double> rank_value;  // the rank key's value; none when the file has none
    int same_bytes_group = 0;          // above 0: the files of the round with this number hold the same bytes

    bool allowed() const { return loaded && verdict.passed; }
};

// The entry of a loaded file from the members of its JSON analysis.
RoundEntry round_entry(const std::string& file, const Rules& rules, const Json& members, Verdict verdict);
// The entry of a file that could not be loaded: not allowed, with the reason.
RoundEntry failed_round_entry(const std::string& file, const std::string& loader_message);

// Loads the file at `path`, analyses it and checks it against the rules.
// `analysis`, when given, receives the file's JSON members. A file that
// could not be loaded carries the loader's reason as its `error`.
RoundEntry judge_file(const std::string& path, const Rules& rules, JsonAnalysis* analysis = nullptr);
// The same for a file already loaded (or refused), named `name`: a file
// image read in memory, as a browser hands it over.
RoundEntry judge_loaded_file(const std::string& name, const LoadedFile& loaded, const Rules& rules,
                             JsonAnalysis* analysis = nullptr);

struct RankedEntry {
    const RoundEntry* entry = nullptr;
    int position = 0;  // 1-based
    double gap = 0;    // rank value less the track leader's
};

struct TrackRanking {
    std::string track;
    std::vector<RankedEntry> ranked;
};

struct RoundRanking {
    std::string title;
    std::string rank_by;
    // Tracks in the order in which each track's first ranked file appears
    // in `entries`; within a track by rank value ascending, ties by file name.
    std::vector<TrackRanking> tracks;
    std::vector<const RoundEntry*> not_allowed;  // in `entries` order
    std::vector<const RoundEntry*> unranked;     // allowed but without a rank value
    // Files of the round that hold the same bytes, a group per
    // `same_bytes_group`, each in `entries` order; empty in most rounds.
    std::vector<std::vector<const RoundEntry*>> same_bytes;
};

// The other files of the round that hold the same bytes as `entry`.
std::vector<const RoundEntry*> same_bytes_as(const RoundRanking& ranking, const RoundEntry& entry);

// Ranks the allowed entries. With best_per_driver only each driver's best
// file per track is ranked. The ranking point into `entries`.
RoundRanking rank_round(const Rules& rules, const std::vector<RoundEntry>& entries);

}  // namespace quelbix
