#include "leaderboard.h"

#include "html.h"
#include "shown_times.h"
#include "state/time_text.h"

namespace quelbix::server {
namespace {

std::string lap_text(int64_t ms) { return lap_time_text(static_cast<uint32_t>(ms)).c_str(); }

std::string gap_text(int64_t gap_ms) {
    if (gap_ms <= 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "+%.3f", static_cast<double>(gap_ms) / 1000.0);
    return text;
}

// What a phone shows under the driver's name in place of the wide columns.
std::string phone_line(const LeaderboardRow& r) {
    if (r.aids.empty()) return r.team;
    return r.team.empty() ? "aids " + r.aids : r.team + " \u00b7 aids " + r.aids;
}

}  // namespace

std::vector<LeaderboardRow> leaderboard(LeagueDb& db, const Event& event) {
    std::vector<LeaderboardRow> rows;
    for (const Submission& s : db.best_laps(event.id)) {
        LeaderboardRow row;
        row.position = static_cast<int>(rows.size()) + 1;
        if (const auto entrant = db.entrant(s.entrant_id)) {
            row.driver = entrant->name;
            row.team = entrant->team;
        }
        row.car_nr = s.car_nr;
        row.gpx_version = s.gpx_version;
        row.aids = s.aids;
        row.lap_ms = *s.lap_ms;
        row.gap_ms = rows.empty() ? 0 : row.lap_ms - rows.front().lap_ms;
        row.received_at = s.received_at;
        row.submission_id = s.id;
        rows.push_back(std::move(row));
    }
    return rows;
}

Json leaderboard_json(const Event& event, const std::vector<LeaderboardRow>& rows) {
    Json doc = Json::object();
    doc["event"] = {{"id", event.id}, {"name", event.name}, {"track", event.track},
                    {"opens_at", event.opens_at}, {"closes_at", event.closes_at}};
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

std::string leaderboard_html(const Event& event, const std::vector<LeaderboardRow>& rows, std::string_view now) {
    std::string html = "<h1>" + html_escaped(event.name) + "</h1>\n<p class=\"meta\">" + html_escaped(event.track) +
                       " &middot; " + window_html(event, now) + "</p>\n";
    if (rows.empty()) return html + "<p>No lap has been allowed yet.</p>\n";
    // On a phone the narrow columns stay and the team and aids move under
    // the driver's name; the others are for wider screens.
    html += "<div class=\"scroll\"><table class=\"board\">\n<thead><tr><th class=\"num\">Pos</th><th>Driver</th>"
            "<th class=\"num\">Lap time</th><th class=\"num\">Gap</th><th class=\"wide\">Team</th>"
            "<th class=\"num wide\">Car</th><th class=\"wide\">Version</th><th class=\"wide\">Aids</th>"
            "<th class=\"wide\">Received</th></tr></thead>\n<tbody>\n";
    for (const LeaderboardRow& r : rows) {
        html += "<tr><td class=\"num\">" + std::to_string(r.position) + "</td><td>" + html_escaped(r.driver) +
                "<span class=\"sub\">" + html_escaped(phone_line(r)) + "</span></td><td class=\"num\">" + lap_text(r.lap_ms) +
                "</td><td class=\"num\">" + gap_text(r.gap_ms) + "</td><td class=\"wide\">" + html_escaped(r.team) +
                "</td><td class=\"num wide\">" + (r.car_nr ? std::to_string(*r.car_nr) : std::string()) +
                "</td><td class=\"wide\">" + html_escaped(r.gpx_version) + "</td><td class=\"wide\">" + html_escaped(r.aids) +
                "</td><td class=\"wide\">" + time_html(r.received_at, TimeForm::short_form) + "</td></tr>\n";
    }
    return html + "</tbody>\n</table></div>\n";
}

}  // namespace quelbix::server
