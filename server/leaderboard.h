// An event's live leaderboard: each entrant's best allowed lap, equal times
// ordered by which file arrived first, as the real series order equal
// qualifying times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league_db.h"
#include "output/json_values.h"

namespace quelbix::server {

struct LeaderboardRow {
    int position = 0;
    int64_t entrant_id = 0;
    std::string driver, team;       // the entrant's, UTF-8
    std::optional<int64_t> car_nr;
    int64_t lap_ms = 0, gap_ms = 0;
    std::string gpx_version, aids;  // from the file
    std::string received_at;
    int64_t submission_id = 0;
};

// The board of the event's own rules (class "") or of one of its classes:
// live while the event is provisional, its frozen results once final.
std::vector<LeaderboardRow> leaderboard(LeagueDb& db, const Event& event, const std::string& class_name = "");

// The live boards of the event's own rules and of every class, as the frozen
// results of a final event keep them: {"classes": [{"class", "rows"}]}.
Json final_results_json(LeagueDb& db, const Event& event);

// The board with its event, its class ("" for the event's own rules) and
// whether its results are final.
Json leaderboard_json(const Event& event, const std::vector<LeaderboardRow>& rows, const std::string& class_name = "");
// The page's body: the event, where its window stands at `now` and its
// table, every text escaped.
std::string leaderboard_html(const Event& event, const std::vector<LeaderboardRow>& rows, std::string_view now);

}  // namespace quelbix::server
