// A season's standings as the league shows them: the events whose windows
// have closed, in season order, each by its leaderboard in the class asked
// for (frozen results once final, live ones while provisional), scored by
// the season's settings, less the points stewards deducted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "season/standings_settings.h"
#include "db/records.h"

namespace quelbix::server {

class LeagueDb;

struct ComputedStandings {
    SeasonRecord season;
    StandingsSettings settings;
    std::string class_name;            // "" for the events' own rules
    std::vector<std::string> classes;  // every class of the season, "" first
    std::vector<Event> events;         // the closed events, in season order
    SeasonStandings standings;
    std::vector<Decision> deductions;  // in force, of this class
    bool provisional = false;          // a counted event is not final yet
};

struct StandingsLookup {
    std::optional<ComputedStandings> standings;
    int status = 200;  // 404 no such season or class, 500 stored settings unreadable
    std::string error;
};

StandingsLookup compute_standings(LeagueDb& db, int64_t season_id, const std::string& class_name,
                                  const std::string& now);

}  // namespace quelbix::server
