// A league season's plan, read from a TOML file:
//
//   season = "GP4 hotlap league 2027"
//   [[event]]
//   name = "Round 1: Monza"
//   track = "Monza"
//   opens = 2027-01-05T18:00:00Z       # a date and time with its offset
//   closes = 2027-01-12T18:00:00Z
//   rules = "rules/gp4_simulation.toml" # the rules file --check reads, beside this file
//   match_driver_name = true            # optional: the in-game name must be the entrant's
//   any_track = false                   # optional: true takes files of any track (a custom
//                                       # track the games do not name)
//   classes = { open = "rules/gp4_open.toml" }  # optional: more rule sets, each
//                                       # with its own leaderboard and standings
//
//   [standings]                         # optional; these are the defaults
//   points = "f1-2010"                  # a preset, "spread 25 1", or a list: [25, 18, 15]
//   best_of = 0                         # count only the best N results (0: all)
//   drop_worst = 0                      # or drop the worst N
//   min_starts = 0                      # events driven to be classified
//   tie_breaks = ["count_back", "latest_best_result"]
//   team_best_drivers = 0               # only a team's best N drivers per event count
//
// A class's name is 1 to 40 bytes of UTF-8 without control characters, and
// an event names each class once. The event's own `rules` make its main
// leaderboard; a file counts in every class whose rules it passes.
//
// Read with the rules file's care: a regular file of at most 1 MiB, nesting
// and characters checked before the parser sees them, every refusal with
// its line and column.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "season/standings_settings.h"

namespace quelbix {

struct SeasonClass {
    std::string name;
    std::string rules_path;  // as written: relative to the season file
};

struct SeasonEvent {
    std::string name, track;
    std::string opens_at, closes_at;  // UTC, "2027-01-05T18:00:00Z"
    std::string rules_path;           // as written: relative to the season file
    bool match_driver_name = true;
    bool any_track = false;            // files of any track count, not only of `track`
    std::vector<SeasonClass> classes;  // in the order written
    int line = 0;                      // where the event stands in its file
};

struct Season {
    std::string name;
    StandingsSettings standings = default_standings_settings();
    std::vector<SeasonEvent> events;
};

// Why `name` cannot name a class, or an empty text.
std::string class_name_error(std::string_view name);

struct SeasonReading {
    std::optional<Season> season;
    std::string error;  // "season FILE:LINE:COLUMN: reason"
};

SeasonReading parse_season(std::string_view text, const std::string& name);
SeasonReading read_season_file(const std::string& path);

}  // namespace quelbix
