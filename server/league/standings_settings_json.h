// A season's standings settings as the league stores them: a JSON object of
// their parts, read back through the same checks as a season file's
// [standings] table.
#pragma once

#include <string>
#include <string_view>

#include "season/standings_settings.h"
#include "output/json_values.h"

namespace quelbix::server {

// {"points": "f1-2010", "best_of": 0, "drop_worst": 0, "min_starts": 0,
//  "tie_breaks": ["count_back", "latest_best_result"], "team_best_drivers": 0}
Json standings_settings_json(const StandingsSettings& settings);

// The settings a stored text holds; an empty text holds the defaults.
StandingsSettingsReading standings_settings_from_json(std::string_view text);

}  // namespace quelbix::server
