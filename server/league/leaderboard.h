// An event's live leaderboard: each entrant's best allowed lap, equal times
// ordered by which file arrived first, as the real series order equal
// qualifying times.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/records.h"
#include "output/json_values.h"

namespace quelbix::server {

class LeagueDb;

struct LeaderboardRow {
    int position = 0;
    int64_t entrant_id = 0;
    std::string driver, team;  // the entrant's, UTF-8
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

// "1:11.299": a lap as the boards show it.
std::string lap_text(int64_t ms);

// The boards as the API sends them, each kept with its entity tag until the
// league changes: pollers cost no database work while nothing happens but
// one read of the league's count of changes.
class BoardCache {
public:
    struct Board {
        uint64_t changes = 0;
        std::string body, tag;  // the JSON document and its entity tag
    };
    Board board(LeagueDb& db, const Event& event, const std::string& class_name);

private:
    std::mutex mutex_;
    std::map<std::pair<int64_t, std::string>, Board> boards_;  // by event and class
};

}  // namespace quelbix::server
