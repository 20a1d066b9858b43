// How a season turns its events' results into standings, as an organiser
// writes it (the season file's [standings] table, a web form) and as the
// league keeps it: the points system as text plus the counting options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "season/standings.h"

namespace quelbix {

struct StandingsSettings {
    std::string points;        // "f1-2010", "spread 25 1", "25 18 15 12.5"
    StandingsOptions options;  // options.points is `points` read
};

// f1-2010, every result counted, no minimum of starts, count-back then the
// later best result, every driver of a team counted.
StandingsSettings default_standings_settings();

struct StandingsSettingsReading {
    std::optional<StandingsSettings> settings;
    std::string error;  // why the values were refused
};

// The settings from their parts, every part checked: the points system as
// parse_points_system() reads it, whole counts from 0 to 1000, tie-break
// names each at most once, best_of and drop_worst not both.
StandingsSettingsReading standings_settings(std::string_view points, int best_of, int drop_worst, int min_starts,
                                            std::span<const std::string_view> tie_breaks, int team_best_drivers);

// The points system as parse_points_system() reads it back: the preset's
// name, "spread FIRST LAST" or the list.
std::string points_system_text(const PointsSystem& system);

// "f1-2010; best 8 results; at least 3 starts; ties: count_back, then
// latest_best_result; best 2 drivers of a team per event", for pages.
std::string standings_settings_summary(const StandingsSettings& settings);

}  // namespace quelbix
