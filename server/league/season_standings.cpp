/*
 * Builds one season's standings for one class. It checks that the season and class exist and reads
 * the stored scoring settings. It then gathers the leaderboard of each event whose window closed
 * by `now` and scores them, less the steward deductions still in force. Every leaderboard is
 * requested as a future before any is collected, so PostgreSQL queries can overlap while results
 * still come back in event order. A failure returns a status and message with no standings;
 * success leaves the status at 200.
 */
#include "league/season_standings.h"

#include <algorithm>
#include <future>

#include "db/league_db.h"
#include "league/leaderboard.h"
#include "league/standings_settings_json.h"

namespace quelbix::server {

StandingsLookup compute_standings(LeagueDb& db, int64_t season_id, const std::string& class_name,
                                  const std::string& now) {
    StandingsLookup lookup;
    const std::optional<SeasonRecord> season = db.season(season_id);
    // The braced return leaves the standings empty and sets status 404 with the message.
    if (!season) return {std::nullopt, 404, "no such season"};
    ComputedStandings out;
    out.season = *season;
    out.class_name = class_name;
    // "" goes first, so the events' own rules are always a valid class, even when the season lists
    // none.
    out.classes.push_back("");
    for (std::string& c : db.season_classes(season_id)) out.classes.push_back(std::move(c));
    if (std::find(out.classes.begin(), out.classes.end(), class_name) == out.classes.end())
        return {std::nullopt, 404, "the season has no such class"};
    StandingsSettingsReading settings = standings_settings_from_json(season->standings);
    // Stored settings that cannot be read are the server's fault, so this is a 500 carrying the
    // reader's own message.
    if (!settings.settings) return {std::nullopt, 500, settings.error};
    out.settings = std::move(*settings.settings);

    std::vector<EventResults> results;
    // This compares text, so `closes_at` and `now` must be written in one sortable form for the
    // text order to be the time order.
    for (Event& e : db.season_events(season_id))
        if (e.closes_at <= now) out.events.push_back(std::move(e));
    // A league kept in PostgreSQL answers the events' boards on several
    // connections at once; SQLite's one reader takes them in turn.
    const std::launch side_by_side =
        db.backend() == sql::Backend::postgresql ? std::launch::async : std::launch::deferred;
    // There is one future per closed event, and boards[i] belongs to out.events[i].
    std::vector<std::future<std::vector<LeaderboardRow>>> boards;
    for (const Event& e : out.events)
        boards.push_back(std::async(side_by_side, [&db, &e, &class_name] { return leaderboard(db, e, class_name); }));
    for (std::size_t i = 0; i < out.events.size(); ++i) {
        const Event& e = out.events[i];
        EventResults r;
        r.name = e.name;
        r.closed_at = e.closes_at;
        for (const LeaderboardRow& row : boards[i].get())
            r.results.push_back({row.entrant_id, row.driver, row.team, row.position});
        // A single counted event with no final time marks the whole table provisional.
        if (e.final_at.empty()) out.provisional = true;
        results.push_back(std::move(r));
    }
    std::vector<PointsDeduction> deductions;
    // Withdrawn decisions are skipped; each decision in force both feeds the scoring and is
    // returned for display.
    for (Decision& d : db.season_deductions(season_id, class_name)) {
        if (!d.withdrawn_at.empty()) continue;
        // The amount is passed on unchanged: hundredths of a point as give_decision stores them,
        // so 250 means 2.5 points.
        deductions.push_back({d.entrant_id, {d.amount}});
        out.deductions.push_back(std::move(d));
    }
    out.standings = season_standings(results, out.settings.options, deductions);
    // A scoring error becomes a 500, and the standings built so far are dropped.
    if (!out.standings.error.empty()) return {std::nullopt, 500, out.standings.error};
    lookup.standings = std::move(out);
    return lookup;
}

}  // namespace quelbix::server
