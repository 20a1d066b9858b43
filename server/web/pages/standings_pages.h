// A season's standings as the league shows them: the page, a small page for
// another site's <iframe>, CSV of the drivers and of the teams, and JSON.
// Pure functions of a page model that the web layer fills from the
// league's standings (league/season_standings.h). Every text in the model
// (drivers', teams' and events' names, classes, reasons, stewards) may come
// from strangers: the pages are templates that escape every text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_values.h"
#include "season/points_system.h"
#include "season/standings.h"
#include "web/pages/html.h"

namespace quelbix::server {

struct StandingsEventColumn {
    int64_t event_id = 0;
    std::string name;       // "Round 1: Monza"
    std::string closes_at;  // UTC ISO 8601
    bool final = false;     // a steward declared it final; otherwise its results are provisional
};

struct StandingsDeductionShown {
    int64_t entrant_id = 0;
    Points points;               // taken off: positive
    std::string reason, by, at;  // why, which steward, when (UTC ISO 8601)
};

struct StandingsPage {
    int64_t season_id = 0;
    std::string season;                // the season's name
    std::string class_name;            // the class these standings are of ("" = the events' main rules)
    std::vector<std::string> classes;  // every class of the season, "" first when it has main-rule results
    std::string points_system;         // as the organiser wrote it: "f1-2010", "spread 25 1", "25 18 15"
    StandingsOptions options;
    std::vector<StandingsEventColumn> events;  // season order, the events counted so far
    SeasonStandings standings;                 // from season_standings() over those events
    std::vector<StandingsDeductionShown> deductions;
};

// Whether any counted event is still short of its steward's final word.
bool standings_provisional(const StandingsPage& page);

// "/seasons/3/standings" followed by `suffix` (".csv", ".json", "/embed" or
// nothing), with "?class=GT%20Pro" for a class other than the main rules.
std::string standings_path(int64_t season_id, std::string_view class_name, std::string_view suffix = "");

// "Winter Cup standings", "Winter Cup standings: GT": plain text, for a
// page's title (html_page escapes it).
std::string standings_title(const StandingsPage& page);

// The body of the standings page for html_page: the drivers' table (a
// breakdown by event on wide screens and behind a "By event" switch on a
// phone), the deductions with their reasons, the teams' table, the rules
// the standings follow and the links to the other forms and classes. No
// script.
SafeHtml standings_html(const StandingsPage& page, std::string_view now);

// A whole page for another site's <iframe>: no site bar, the drivers in a
// compact table, a link to the full standings that opens in the top window.
// The route that serves it has to let other sites frame it.
SafeHtml standings_embed_page(const StandingsPage& page, std::string_view now);

// RFC 4180 CSV, one row per driver in standings order:
// position (empty for the unclassified), entrant_id, driver, team, points,
// deducted, starts, classified (yes/no), then for each event
// "<event> position", "<event> points" (both empty when not started) and
// "<event> counted" (yes/no: a dropped or missed event is not counted).
std::string standings_csv(const StandingsPage& page);
// The same for the teams: position, team, points, "<event> points".
std::string standings_teams_csv(const StandingsPage& page);

// The standings as one JSON document; points as numbers (12.5), positions
// of the unclassified as null.
Json standings_json(const StandingsPage& page);

}  // namespace quelbix::server
