// What stewards and organisers decide after files were judged: penalties on
// submissions and on the standings, verdicts overridden, events declared
// final or re-opened, and a season's points system changed or re-opened.
// Each change is checked here, written with its audit record (who, when,
// before and after) and makes cached leaderboards stale. Each returns why
// it was refused, or an empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "season/standings_settings.h"
#include "league_service.h"

namespace quelbix::server {

struct DecisionForm {
    std::string kind;                  // as Decision::kind
    std::optional<int64_t> submission_id;  // for the kinds on a file
    std::optional<int64_t> season_id, entrant_id;  // for points_deducted
    std::string class_name;            // verdict overrides and deductions: "" for the event's own rules
    std::string amount;                // seconds for time_added ("5", "2.5"), points for points_deducted ("3", "0.5")
    std::string reason;
};

// A refusal and the status it answers with.
struct Refusal {
    int status = 0;  // 0 when done
    std::string reason;
    explicit operator bool() const { return status != 0; }
};

Refusal give_decision(LeagueService& league, const Session& by, const DecisionForm& form, int64_t& id);
Refusal withdraw_decision(LeagueService& league, const Session& by, int64_t id);

// Freezes the event's leaderboards (its own and every class's) as they
// stand; only after its window has closed.
Refusal declare_final(LeagueService& league, const Session& by, const Event& event);
Refusal reopen_event(LeagueService& league, const Session& by, const Event& event, const std::string& reason);

// Whether the season's points system can change now: until its first event
// has closed, and after that only once re-opened.
bool points_frozen(LeagueDb& db, const SeasonRecord& season, const std::string& now);
Refusal change_standings(LeagueService& league, const Session& by, int64_t season_id, const StandingsSettings& settings);
Refusal reopen_points(LeagueService& league, const Session& by, int64_t season_id, const std::string& reason);

// The decision as the audit trail and the JSON pages show it.
Json decision_json(const Decision& decision);

}  // namespace quelbix::server
