// A throw-away league to look at: one season of four events, each with the
// class "open" beside its own rules. The shipped league round's files are
// judged into the first three: the first event closed with final results,
// the second closed and provisional with a steward's time penalty, the third
// open. The fourth is still to come.
#pragma once

#include <string>
#include <vector>

#include "league/league_service.h"

namespace quelbix::server {

struct DemoEntrant {
    int64_t id = 0;
    std::string name;
    std::string token;  // shown once
};

struct DemoLeague {
    int64_t season = 0;
    int64_t final_event = 0, provisional_event = 0, open_event = 0, coming_event = 0;
    std::vector<DemoEntrant> entrants;
    std::string organiser, password;  // a login for the organiser's pages, shown once
};

// Seeds `league` through its service from the shipped examples folder
// (round/ and rules/); throws std::runtime_error when they cannot be read.
DemoLeague seed_demo_league(LeagueService& league, const std::string& examples);

}  // namespace quelbix::server
