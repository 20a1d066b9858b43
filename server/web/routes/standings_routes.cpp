/*
 * Serves a season's standings in several forms from one lookup. page_for turns the season number
 * in the path and an optional class parameter into a StandingsPage. When there is none, it answers
 * the error itself: as JSON for the API and the JSON export, as an HTML message otherwise. Each
 * handler then renders the page as HTML, CSV, JSON or the frameable embed page.
 * frame_ancestors_error checks an embed's frame-ancestors list, and one shared StandingsRoutes
 * object serves all five routes.
 */
#include "web/routes/standings_routes.h"

#include <memory>
#include <regex>
#include <sstream>

#include "league/clock.h"
#include "web/http/answers.h"
#include "web/http/request.h"
#include "web/pages/public_pages.h"
#include "web/pages/standings_pages.h"

namespace quelbix::server {
namespace {

// The classes and standings are moved out, so the argument is taken by value. Each event carries
// whether it has final results, which here means a non-empty final_at.
StandingsPage page_of(ComputedStandings computed) {
    StandingsPage page;
    page.season_id = computed.season.id;
    page.season = computed.season.name;
    page.class_name = computed.class_name;
    page.classes = std::move(computed.classes);
    page.points_system = computed.settings.points;
    page.options = computed.settings.options;
    for (const Event& e : computed.events) page.events.push_back({e.id, e.name, e.closes_at, !e.final_at.empty()});
    page.standings = std::move(computed.standings);
    for (const Decision& d : computed.deductions)
        page.deductions.push_back({d.entrant_id, {d.amount}, d.reason, d.given_by, d.given_at});
    return page;
}

class StandingsRoutes {
public:
    StandingsRoutes(LeagueService& league, const EmbedSettings& embed) : league_(league), embed_(embed) {}

    void seasons_page(const Request&, Response& res) {
        html_answer(res, 200, "Seasons", seasons_html(league_.seasons()));
    }

    void standings_page(const Request& req, Response& res) {
        std::optional<StandingsPage> page = page_for(req, res, false);
        if (!page) return;
        html_answer(res, 200, standings_title(*page), standings_html(*page, utc_now()));
    }

    // CSV of the drivers, or of the teams with ?table=teams; JSON.
    void standings_export(const Request& req, Response& res) {
        // matches[2] is the second path group, which the route's pattern limits to csv or json.
        const bool json = req.matches[2].str() == "json";
        std::optional<StandingsPage> page = page_for(req, res, json);
        if (!page) return;
        if (json) return json_answer(res, 200, standings_json(*page));
        res.status = 200;
        const bool teams = req.get_param_value("table") == "teams";
        res.set_content(teams ? standings_teams_csv(*page) : standings_csv(*page), "text/csv; charset=utf-8");
        // For example, season 7's teams table downloads as standings-7-teams.csv.
        res.set_header("Content-Disposition", std::string("attachment; filename=\"standings-") +
                                                  std::to_string(page->season_id) + (teams ? "-teams" : "") + ".csv\"");
    }

    void standings_api(const Request& req, Response& res) {
        std::optional<StandingsPage> page = page_for(req, res, true);
        if (page) json_answer(res, 200, standings_json(*page));
    }

    // The one page other sites may frame, as far as the league allows.
    void embed_page(const Request& req, Response& res) {
        std::optional<StandingsPage> page = page_for(req, res, false);
        if (!page) return;
        res.status = 200;
        res.set_content(standings_embed_page(*page, utc_now()).str(), "text/html; charset=utf-8");
        // Nothing may load except inline styles, and the configured frame-ancestors list is
        // inserted as given.
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors " + embed_.frame_ancestors);
    }

private:
    std::optional<StandingsPage> page_for(const Request& req, Response& res, bool json) {
        const std::optional<int64_t> id = path_number(req);
        // A path whose number cannot be read is answered like an unknown season: 404, no such
        // season.
        StandingsLookup lookup = id ? league_.standings(*id, req.get_param_value("class"))
                                    : StandingsLookup{std::nullopt, 404, "no such season"};
        if (!lookup.standings) {
            if (json)
                error_answer(res, lookup.status, lookup.error);
            else
                message_answer(res, lookup.status, "Standings", {lookup.error + "."});
            return std::nullopt;
        }
        return page_of(std::move(*lookup.standings));
    }

    LeagueService& league_;
    EmbedSettings embed_;
};

}  // namespace

std::string frame_ancestors_error(std::string_view list) {
    // Each word must match whole: 'self', 'none', *, or an http or https origin with an optional
    // leading "*." label and an optional port of up to five digits.
    static const std::regex source(R"('self'|'none'|\*|https?://(\*\.)?[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*(:[0-9]{1,5})?)");
    std::istringstream words{std::string(list)};
    std::string word;
    int count = 0;
    while (words >> word) {
        ++count;
        if (!std::regex_match(word, source))
            return "'" + word +
                   "' is not a frame ancestor: give 'self', 'none', * or origins like https://league.example";
    }
    // An empty or all-blank list reads no words.
    if (count == 0) return "give at least one frame ancestor, or 'none'";
    // Carriage returns and newlines count as blanks to the word split above, so a list holding
    // them passes the word check; this check refuses it.
    if (list.find_first_of("\r\n;,\"") != std::string_view::npos)
        return "a frame-ancestors list is words and blanks only";
    // For example, "'none' 'self'" counts two words and is refused.
    if (list.find("'none'") != std::string_view::npos && count > 1) return "'none' stands alone";
    return {};
}

void mount_standings_routes(Router& router, LeagueService& league, const EmbedSettings& embed) {
    // The object holds the league by reference, so the league must outlive the router's handlers.
    const auto r = std::make_shared<StandingsRoutes>(league, embed);
    router.get("/seasons", r, &StandingsRoutes::seasons_page);
    router.get(R"(/seasons/(\d+)/standings)", r, &StandingsRoutes::standings_page);
    router.get(R"(/seasons/(\d+)/standings\.(csv|json))", r, &StandingsRoutes::standings_export);
    router.get(R"(/seasons/(\d+)/standings/embed)", r, &StandingsRoutes::embed_page);
    router.get(R"(/api/v1/seasons/(\d+)/standings)", r, &StandingsRoutes::standings_api);
}

}  // namespace quelbix::server
