/*
 * Builds an event's leaderboard rows and presents them as JSON and HTML. While an event has no
 * final_at, rows come live from the database's best laps. Once final, they are read back from the
 * frozen results that final_results_json produces, stored per class as JSON rows. row_json and
 * row_of are the two ends of that storage and must keep the same keys. leaderboard_json and
 * leaderboard_html only present rows already built, escaping every text that comes from the
 * entrant or the file.
 */
#include "leaderboard.h"

#include "html.h"
#include "shown_times.h"
#include "state/time_text.h"

namespace quelbix::server {
namespace {

// Lap times go through lap_time_text, which takes an unsigned 32-bit millisecond count.
std::string lap_text(int64_t ms) { return lap_time_text(static_cast<uint32_t>(ms)).c_str(); }

std::string gap_text(int64_t gap_ms) {
    // Only a time behind the leader gets a gap: the leader and any equal time show nothing, and
    // 1234 ms shows as "+1.234".
    if (gap_ms <= 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "+%.3f", static_cast<double>(gap_ms) / 1000.0);
    return text;
}

// What a phone shows under the driver's name in place of the wide columns.
std::string phone_line(const LeaderboardRow& r) {
    // Team alone when there are no aids; otherwise "Red · aids TC", or "aids TC" when the team is
    // empty.
    if (r.aids.empty()) return r.team;
    return r.team.empty() ? "aids " + r.aids : r.team + " \u00b7 aids " + r.aids;
}

// One row as kept in final results; car_nr is null when the entrant has none.
Json row_json(const LeaderboardRow& r) {
    return Json{{"position", r.position},       {"entrant_id", r.entrant_id},   {"driver", r.driver},
                {"team", r.team},               {"car_nr", r.car_nr ? Json(*r.car_nr) : Json(nullptr)},
                {"lap_ms", r.lap_ms},           {"gap_ms", r.gap_ms},           {"gpx_version", r.gpx_version},
                {"aids", r.aids},               {"received_at", r.received_at}, {"submission_id", r.submission_id}};
}

// The reverse of row_json: a missing key leaves 0 or an empty text, so damaged stored rows still
// read.
LeaderboardRow row_of(const Json& j) {
    LeaderboardRow r;
    r.position = j.value("position", 0);
    r.entrant_id = j.value("entrant_id", int64_t{0});
    r.driver = j.value("driver", "");
    r.team = j.value("team", "");
    // car_nr stays empty unless stored as an integer, which is how row_json's null comes back.
    if (j.contains("car_nr") && j["car_nr"].is_number_integer()) r.car_nr = j["car_nr"].get<int64_t>();
    r.lap_ms = j.value("lap_ms", int64_t{0});
    r.gap_ms = j.value("gap_ms", int64_t{0});
    r.gpx_version = j.value("gpx_version", "");
    r.aids = j.value("aids", "");
    r.received_at = j.value("received_at", "");
    r.submission_id = j.value("submission_id", int64_t{0});
    return r;
}

// Rows follow the order best_laps returns, each position one more than the last, so equal times
// still get distinct positions.
std::vector<LeaderboardRow> live_board(LeagueDb& db, const Event& event, const std::string& class_name) {
    std::vector<LeaderboardRow> rows;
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
        // Dereferenced without a check: each lap best_laps returns is taken to carry a time.
        row.lap_ms = *s.lap_ms;
        // Each gap is against the first row: laps of 90000, 90500 and 91000 ms give gaps of 0, 500
        // and 1000.
        row.gap_ms = rows.empty() ? 0 : row.lap_ms - rows.front().lap_ms;
        row.received_at = s.received_at;
        row.submission_id = s.id;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<LeaderboardRow> leaderboard(LeagueDb& db, const Event& event, const std::string& class_name) {
    // An empty final_at means the event is not final, so the board is built live.
    if (event.final_at.empty()) return live_board(db, event, class_name);
    std::vector<LeaderboardRow> rows;
    // Parsed without exceptions: damaged text becomes a discarded value, which the next check
    // turns into an empty board.
    const Json frozen = Json::parse(db.final_results(event.id), nullptr, false);
    if (!frozen.is_object() || !frozen.contains("classes")) return rows;
    // A class missing from the stored results gives no rows.
    for (const Json& board : frozen["classes"])
        if (board.value("class", "") == class_name)
            for (const Json& row : board["rows"]) rows.push_back(row_of(row));
    return rows;
}

Json final_results_json(LeagueDb& db, const Event& event) {
    Json boards = Json::array();
    // The empty name stands for the event's own rules and comes before each of its classes.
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
    // final_at is null until the event is final, so readers can tell final results from live ones.
    doc["event"] = {{"id", event.id}, {"name", event.name}, {"track", event.track},
                    {"opens_at", event.opens_at}, {"closes_at", event.closes_at},
                    {"final_at", event.final_at.empty() ? Json(nullptr) : Json(event.final_at)}};
    doc["class"] = class_name;
    Json list = Json::array();
    for (const LeaderboardRow& r : rows) {
        Json row = Json::object();
        row["position"] = r.position;
        row["driver"] = r.driver;
        row["team"] = r.team;
        row["car_nr"] = r.car_nr ? Json(*r.car_nr) : Json(nullptr);
        // The lap time goes out both as text and in milliseconds; entrant and submission ids are
        // not part of this document.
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
                       " &middot; " + window_html(event, now);
    // Final results are marked first; otherwise a closed window marks them provisional. closes_at
    // and now compare as texts, which follows time order while both use the same fixed-width UTC
    // form.
    if (!event.final_at.empty())
        html += " &middot; <strong>final results</strong>";
    else if (std::string_view(event.closes_at) <= now)
        html += " &middot; provisional results";
    html += "</p>\n";
    // With no rows the table is left out and a line says so.
    if (rows.empty()) return html + "<p>No lap has been allowed yet.</p>\n";
    // On a phone the narrow columns stay and the team and aids move under
    // the driver's name; the others are for wider screens.
    html += "<div class=\"scroll\"><table class=\"board\">\n<thead><tr><th class=\"num\">Pos</th><th>Driver</th>"
            "<th class=\"num\">Lap time</th><th class=\"num\">Gap</th><th class=\"wide\">Team</th>"
            "<th class=\"num wide\">Car</th><th class=\"wide\">Version</th><th class=\"wide\">Aids</th>"
            "<th class=\"wide\">Received</th></tr></thead>\n<tbody>\n";
    for (const LeaderboardRow& r : rows) {
        // Every entrant or file text is escaped; the .sub span repeats team and aids for the phone
        // view, where the .wide cells are hidden.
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
