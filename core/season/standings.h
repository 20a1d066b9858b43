// A season's standings, drivers' and teams', from the classified results of
// its events. Pure computation: the caller reads the events' leaderboards
// (and, for a league with classes, runs this once per class with that
// class's leaderboards: a class is just another set of results here).
//
// Drivers
// - Every event scores each classified driver by the points system (see
//   points_system.h); a spread spreads over the drivers of that event.
// - best_of N counts a driver's N best scores, drop_worst N drops the N
//   worst; they exclude each other. Both look at every event of the season:
//   an event a driver did not take part in is a score of nothing, dropped
//   before any result. At least one event always counts, so early in a
//   season drop_worst drops at most (events - 1). Of equal scores the
//   earlier event is the one dropped; the total is the same either way.
// - A driver is classified with at least min_starts events driven; the
//   unclassified follow the classified, ordered among themselves the same
//   way, without a position.
// - Drivers level on points are separated by the tie-break steps in the
//   order the options give:
//     count_back          most first places, then most seconds, and so on
//                         through every position; over every result driven,
//                         dropped ones included
//     latest_best_result  whose best position was reached later (the closing
//                         time of that event; of several events with that
//                         position, the latest) stands ahead
//   Drivers no step separates share the place: they show the same position
//   (1, 2, 2, 4) and are listed by entrant id, lowest first. Names never
//   order anything.
// - A driver's name and team shown are those of the last event driven.
//
// Teams
// - A team's score in an event is the sum of its drivers' points there, by
//   the team each result was driven for (a driver who changes teams brings
//   nothing of the old team's points along); with team_best_drivers N only
//   its N best-placed drivers of each event count, and count-back then
//   looks at those drivers' positions only. Results with no team count for
//   no team. best_of, drop_worst and min_starts are for drivers only: every
//   event counts for a team. Ties as for drivers; teams sharing a place are
//   listed by team name (bytewise), their positions equal.
//
// No state is kept between calls; the inputs are only read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "season/points_system.h"

namespace quelbix {

// One line of an event's classification. Equal positions are impossible:
// drivers level in an event were already ordered by arrival.
struct EventResult {
    int64_t entrant_id = 0;
    std::string name, team;  // UTF-8; team may be empty
    int position = 0;        // 1..(number of results), each once
};

// Points a steward took off a driver's season total, for a reason kept
// beside it by the league.
struct PointsDeduction {
    int64_t entrant_id = 0;
    Points points;  // taken off: positive
};

struct EventResults {
    std::string name;                  // as errors name it, "Round 3: Monza"
    std::string closed_at;             // UTC, "2027-01-12T18:00:00Z": the date of its results
    std::vector<EventResult> results;  // in any order
};

enum class TieBreak : uint8_t { count_back, latest_best_result };

// "count_back", "latest_best_result".
std::string_view tie_break_name(TieBreak step);

struct TieBreakReading {
    std::optional<std::vector<TieBreak>> steps;
    std::string error;
};
// A list of step names, each at most once; an empty list means every tie is
// shared.
TieBreakReading parse_tie_breaks(std::span<const std::string_view> names);

struct StandingsOptions {
    PointsSystem points;
    int best_of = 0;     // 0: no limit
    int drop_worst = 0;  // 0: none dropped
    int min_starts = 0;  // events driven to be classified
    std::vector<TieBreak> tie_breaks = {TieBreak::count_back, TieBreak::latest_best_result};
    int team_best_drivers = 0;  // 0: every driver of a team counts
};

// Why the options cannot be used (negative counts, best_of with
// drop_worst, a tie-break step twice, an empty points list or a spread
// running up), or an empty text.
std::string check_standings_options(const StandingsOptions& options);

// How a row stands against the row above it.
enum class Separation : uint8_t {
    first,               // the first row of the classified, or of the unclassified
    points,              // fewer points
    count_back,          // level on points, behind on count-back
    latest_best_result,  // level until then, best result reached earlier
    shared,              // level on everything: the same position
};
std::string_view separation_name(Separation separation);

enum class EventMark : uint8_t { not_started, counted, dropped };

struct EventScore {
    int position = 0;  // in the event; 0 when not started
    Points points;
    EventMark mark = EventMark::not_started;
};

struct DriverStanding {
    int64_t entrant_id = 0;
    std::string name, team;
    bool classified = false;
    int position = 0;  // 0 when not classified
    int starts = 0;
    Points total;                    // of the counted scores, less what was deducted
    Points deducted;                 // taken off by stewards
    std::vector<EventScore> events;  // one per event, in season order
    Separation separation = Separation::first;
};

struct TeamStanding {
    std::string team;
    int position = 0;
    Points total;
    std::vector<Points> events;  // one per event, in season order
    Separation separation = Separation::first;
};

struct SeasonStandings {
    std::vector<DriverStanding> drivers;  // in order, the classified first
    std::vector<TeamStanding> teams;      // in order
    std::string error;                    // why the options or results were refused; then both lists are empty
};

// The standings after `events`, given in season order. Deductions come off
// a driver's total before the drivers are ordered (a total may fall below
// zero); a deduction of a driver without results changes nothing. Team
// totals keep every point their drivers scored.
SeasonStandings season_standings(std::span<const EventResults> events, const StandingsOptions& options,
                                 std::span<const PointsDeduction> deductions = {});

}  // namespace quelbix
