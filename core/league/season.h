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
//
// Read with the rules file's care: a regular file of at most 1 MiB, nesting
// and characters checked before the parser sees them, every refusal with
// its line and column.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelbix {

struct SeasonEvent {
    std::string name, track;
    std::string opens_at, closes_at;  // UTC, "2027-01-05T18:00:00Z"
    std::string rules_path;           // as written: relative to the season file
    bool match_driver_name = true;
    int line = 0;                     // where the event stands in its file
};

struct Season {
    std::string name;
    std::vector<SeasonEvent> events;
};

struct SeasonReading {
    std::optional<Season> season;
    std::string error;  // "season FILE:LINE:COLUMN: reason"
};

SeasonReading parse_season(std::string_view text, const std::string& name);
SeasonReading read_season_file(const std::string& path);

}  // namespace quelbix
