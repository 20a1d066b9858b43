/*
 * Builds leaderboards. Live boards come from db.best_laps, numbered in the order it returns them,
 * with each gap measured to the first row. Once an event is final, its board is read back from the
 * JSON that final_results_json wrote (row_json and row_of are the two directions), leaving out
 * entrants withdrawn since. leaderboard_json shapes a board for the API. BoardCache keeps each
 * serialized body and its tag by event and class, reusing them while db.changes() is unchanged.
 */
#include "league/leaderboard.h"

#include <set>

#include "db/league_db.h"
#include "league/audit_records.h"
#include "league/secrets.h"
#include "state/time_text.h"

namespace quelbix::server {
namespace {

// These keys must match the ones row_of reads back from frozen results.
Json row_json(const LeaderboardRow& r) {
    return Json{{"position", r.position},
                {"entrant_id", r.entrant_id},
                {"driver", r.driver},
                {"team", r.team},
                {"car_nr", r.car_nr ? Json(*r.car_nr) : Json(nullptr)},
                {"lap_ms", r.lap_ms},
                {"gap_ms", r.gap_ms},
                {"gpx_version", r.gpx_version},
                {"aids", r.aids},
                {"received_at", r.received_at},
                {"submission_id", r.submission_id}};
}

// A missing key reads as zero or empty; car_nr is set only when stored as an integer, so a stored
// null leaves it empty.
LeaderboardRow row_of(const Json& j) {
    LeaderboardRow r;
    r.position = j.value("position", 0);
    r.entrant_id = j.value("entrant_id", int64_t{0});
    r.driver = j.value("driver", "");
    r.team = j.value("team", "");
    if (j.contains("car_nr") && j["car_nr"].is_number_integer()) r.car_nr = j["car_nr"].get<int64_t>();
    r.lap_ms = j.value("lap_ms", int64_t{0});
    r.gap_ms = j.value("gap_ms", int64_t{0});
    r.gpx_version = j.value("gpx_version", "");
    r.aids = j.value("aids", "");
    r.received_at = j.value("received_at", "");
    r.submission_id = j.value("submission_id", int64_t{0});
    return r;
}

std::vector<LeaderboardRow> live_board(LeagueDb& db, const Event& event, const std::string& class_name) {
    std::vector<LeaderboardRow> rows;
    // No sorting happens here: positions follow the order best_laps returns.
    for (const BoardLap& lap : db.best_laps(event.id, class_name)) {
        const Submission& s = lap.submission;
        LeaderboardRow row;
        row.position = static_cast<int>(rows.size()) + 1;
        row.entrant_id = s.entrant_id;
        row.driver = lap.driver;
        row.team = lap.team;
        row.car_nr = s.car_nr;
        row.gpx_version = s.gpx_version;
        row.aids = s.aids;
        // lap_ms is dereferenced without a check, so each lap best_laps returns must carry a time.
        row.lap_ms = *s.lap_ms;
        // With a leader at 71299 ms, a lap of 71500 ms gets a gap of 201.
        row.gap_ms = rows.empty() ? 0 : row.lap_ms - rows.front().lap_ms;
        row.received_at = s.received_at;
        row.submission_id = s.id;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<LeaderboardRow> leaderboard(LeagueDb& db, const Event& event, const std::string& class_name) {
    // An empty final_at means the event is still provisional.
    if (event.final_at.empty()) return live_board(db, event, class_name);
    std::vector<LeaderboardRow> rows;
    // Parsing with exceptions off: malformed text yields a discarded value, which is not an
    // object, so the board comes back empty.
    const Json frozen = Json::parse(db.final_results(event.id), nullptr, false);
    if (!frozen.is_object() || !frozen.contains("classes")) return rows;
    std::vector<LeaderboardRow> kept;
    for (const Json& board : frozen["classes"])
        if (board.value("class", "") == class_name)
            for (const Json& row : board["rows"]) kept.push_back(row_of(row));
    // An entrant withdrawn since is hidden here too: those behind move up.
    const std::set<int64_t> withdrawn = kept.empty() ? std::set<int64_t>() : db.withdrawn_entrants();
    for (LeaderboardRow& row : kept) {
        if (withdrawn.count(row.entrant_id)) continue;
        // With nobody withdrawn, the frozen positions and gaps are kept as stored. Otherwise they
        // are recomputed: with three rows and the second entrant withdrawn, the third becomes
        // position 2, and its gap is measured to the first row.
        if (!withdrawn.empty()) {
            row.position = static_cast<int>(rows.size()) + 1;
            row.gap_ms = rows.empty() ? 0 : row.lap_ms - rows.front().lap_ms;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Json final_results_json(LeagueDb& db, const Event& event) {
    Json boards = Json::array();
    // "" stands for the event's own rules and comes first, then one board per class.
    std::vector<std::string> names = {""};
    for (const EventClass& c : db.classes(event.id)) names.push_back(c.name);
    for (const std::string& name : names) {
        Json rows = Json::array();
        for (const LeaderboardRow& row : live_board(db, event, name)) rows.push_back(row_json(row));
        boards.push_back(Json{{"class", name}, {"rows", std::move(rows)}});
    }
    return Json{{"classes", std::move(boards)}};
}

Json leaderboard_json(const Event& event, const std::vector<LeaderboardRow>& rows, const std::string& class_name) {
    Json doc = Json::object();
    doc["event"] = {{"id", event.id},
                    {"name", event.name},
                    {"track", event.track},
                    {"opens_at", event.opens_at},
                    {"closes_at", event.closes_at},
                    {"final_at", event.final_at.empty() ? Json(nullptr) : Json(event.final_at)}};
    doc["class"] = class_name;
    Json list = Json::array();
    for (const LeaderboardRow& r : rows) {
        Json row = Json::object();
        row["position"] = r.position;
        row["driver"] = r.driver;
        row["team"] = r.team;
        row["car_nr"] = r.car_nr ? Json(*r.car_nr) : Json(nullptr);
        row["laptime"] = lap_text(r.lap_ms);
        row["laptime_ms"] = r.lap_ms;
        row["gap_ms"] = r.gap_ms;
        row["gpx_version"] = r.gpx_version;
        row["aids"] = r.aids;
        row["received_at"] = r.received_at;
        list.push_back(std::move(row));
    }
    doc["leaderboard"] = std::move(list);
    return doc;
}

// lap_time_text takes unsigned 32-bit milliseconds; its text is copied out through c_str().
std::string lap_text(int64_t ms) { return lap_time_text(static_cast<uint32_t>(ms)).c_str(); }

BoardCache::Board BoardCache::board(LeagueDb& db, const Event& event, const std::string& class_name) {
    // The count is read before building, so a change made during the build leaves the cached board
    // stamped with the older count, and the next poll rebuilds it.
    const uint64_t changes = db.changes();
    {
        std::lock_guard lock(mutex_);
        const auto it = boards_.find({event.id, class_name});
        // The cached board is returned as a copy, so the lock is not held by the caller.
        if (it != boards_.end() && it->second.changes == changes) return it->second;
    }
    Board board;
    board.changes = changes;
    // Texts that are not UTF-8 (a name sent so) are replaced, as in every
    // JSON answer, rather than failing every poll of the board.
    board.body = compact_json(leaderboard_json(event, leaderboard(db, event, class_name), class_name)) + "\n";
    // The first 32 characters of the body's hash, in quotes as an HTTP entity tag needs: the same
    // body always gets the same tag.
    board.tag = "\"" + token_hash(board.body).substr(0, 32) + "\"";
    std::lock_guard lock(mutex_);
    // Two polls may build the same board at once; the later write replaces the earlier, and each
    // is correct for the count it read.
    boards_[{event.id, class_name}] = board;
    return board;
}

}  // namespace quelbix::server
