/*
 * Renders one season's standings for readers from a single StandingsPage: a full HTML page, a
 * compact embeddable page, two CSV tables and a JSON document. A driver's event scores are indexed
 * by the event's position in page.events and read through score_of, so a short score list reads as
 * not started. The HTML tables share helper pieces: event column heads, tie notes built from
 * Placing rows, total cells and per-driver breakdowns. The page around them adds deductions, a
 * rules line and links to the other forms. Times pass through time_html, and points stay in
 * hundredths until they are printed.
 */
#include "standings_pages.h"

#include <httplib.h>

#include "html.h"
#include "output/csv_cells.h"
#include "shown_times.h"

namespace quelbix::server {
namespace {

// "1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "21st".
std::string ordinal(int n) {
    // Teens take "th" whatever their last digit: 112 has tens 12 and reads "112th", while 121 has
    // tens 21 and ones 1 and reads "121st".
    const int tens = n % 100, ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

// "1 start", "3 starts".
std::string counted(int n, std::string_view thing) {
    // Every count other than one gets a plain "s", so zero also reads plural: "0 starts".
    return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// A step or separation name as a reader says it: "count back".
std::string words(std::string_view name) {
    // Only underscores change; the rest is kept as it is, so "latest_best_result" reads "latest
    // best result".
    std::string out(name);
    for (char& c : out)
        if (c == '_') c = ' ';
    return out;
}

// Points taken off, with a real minus sign: "−5".
std::string minus(Points points) { return "\u2212" + points_text(points); }

// Points are held as hundredths, and JSON gets the decimal value: 1550 becomes 15.5.
Json points_json(Points points) { return json_number(static_cast<double>(points.hundredths) / 100.0); }

const EventScore* score_of(const DriverStanding& driver, std::size_t event) {
    // A driver whose score list is shorter than the event list gets null here, and every caller
    // treats null as not started.
    return event < driver.events.size() ? &driver.events[event] : nullptr;
}

// "P3 · 15", "(P5 · 4)" when dropped, "–" when not started.
std::string score_text(const EventScore* score) {
    // A dropped score keeps its position and points but is bracketed, so the reader still sees
    // what was left out of the total.
    if (!score || score->mark == EventMark::not_started) return "\u2013";
    const std::string text = "P" + std::to_string(score->position) + " \u00b7 " + points_text(score->points);
    return score->mark == EventMark::dropped ? "(" + text + ")" : text;
}

// An empty class name stands for the season's main rules.
std::string class_label(std::string_view class_name) { return class_name.empty() ? "Main" : std::string(class_name); }

std::string link(std::string_view href, std::string_view text_html, std::string_view extra = "") {
    // Only the href is escaped; text_html and extra go in as given, so callers pass text that is
    // already escaped or fixed.
    return "<a href=\"" + html_escaped(href) + "\"" + std::string(extra) + ">" + std::string(text_html) + "</a>";
}

// What a reader needs of a row to say how it stands against its neighbours.
struct Placing {
    // Position 0 makes a tie note name the row instead of giving its place.
    int position = 0;  // 0: unclassified
    Separation separation = Separation::first;
    // This views the standing's string, so a Placing must not outlive the standings it was built
    // from.
    std::string_view name;
};

// The small notes under row `i`: which tie-break put it ahead of the row
// below, and whether it shares its place.
std::string tie_notes(const std::vector<Placing>& rows, std::size_t i) {
    std::string notes;
    // A row's separation says how it was split from the row above, so the note for row i reads the
    // separation of row i + 1. Example: if the 4th row has count_back, the 3rd row gets "ahead of
    // 4th on count back".
    if (i + 1 < rows.size()) {
        const Placing& next = rows[i + 1];
        if (next.separation == Separation::count_back || next.separation == Separation::latest_best_result)
            notes += "<span class=\"note\">ahead of " +
                     (next.position > 0 ? ordinal(next.position) : html_escaped(next.name)) + " on " +
                     words(separation_name(next.separation)) + "</span>";
    }
    // A row is marked shared when it shares with the row above or the row below shares with it, so
    // both rows of a tie get the note.
    if (rows[i].separation == Separation::shared || (i + 1 < rows.size() && rows[i + 1].separation == Separation::shared))
        notes += "<span class=\"note\">shared</span>";
    return notes;
}

std::vector<Placing> driver_placings(const SeasonStandings& standings) {
    std::vector<Placing> rows;
    // Drivers keep their standings order, so index i here is index i in drivers_table.
    for (const DriverStanding& d : standings.drivers) rows.push_back({d.position, d.separation, d.name});
    return rows;
}

std::string total_html(const DriverStanding& d) {
    std::string html = "<strong>" + points_text(d.total) + "</strong>";
    // A deduction is shown only when it is nonzero, with the amount repeated in the title.
    if (d.deducted.hundredths != 0)
        html += " <span class=\"failed\" title=\"" + points_text(d.deducted) + " points deducted\">" + minus(d.deducted) +
                "</span>";
    return html;
}

// Every event of one driver as a list, for the phone where the event
// columns are hidden; a <details> opens it without a script.
std::string breakdown_html(const StandingsPage& page, const DriverStanding& d) {
    // With no events there is nothing to list, so no empty <details> is emitted.
    if (page.events.empty()) return {};
    std::string html = "<details class=\"sub\"><summary>By event</summary><ul>";
    for (std::size_t e = 0; e < page.events.size(); ++e) {
        const EventScore* score = score_of(d, e);
        // An event that is not yet final is marked provisional on its line.
        html += "<li>" + html_escaped(page.events[e].name) + (page.events[e].final ? ": " : " (provisional): ");
        if (!score || score->mark == EventMark::not_started)
            html += "not started";
        else if (score->mark == EventMark::dropped)
            html += "<span class=\"dropped\">" + score_text(score) + "</span> dropped";
        else
            html += score_text(score);
        html += "</li>";
    }
    return html + "</ul></details>";
}

std::string event_cell(const EventScore* score) {
    if (score && score->mark == EventMark::dropped)
        return "<td class=\"num wide dropped\" title=\"dropped\">" + score_text(score) + "</td>";
    return "<td class=\"num wide\">" + score_text(score) + "</td>";
}

std::string event_heads(const StandingsPage& page) {
    std::string html;
    for (const StandingsEventColumn& e : page.events) {
        html += "<th class=\"num wide wrap\">" + html_escaped(e.name) + "<span class=\"note\">" +
                time_html(e.closes_at, TimeForm::short_form) + (e.final ? "" : " \u00b7 provisional") + "</span></th>";
    }
    return html;
}

// The drivers' table. `full`: with the event columns and the breakdown;
// otherwise the compact form of the embedded page.
std::string drivers_table(const StandingsPage& page, bool full) {
    const std::vector<DriverStanding>& drivers = page.standings.drivers;
    const std::vector<Placing> placings = driver_placings(page.standings);
    // Position, driver, team and points, plus one column per event in the full form; the Not
    // classified heading spans all of them.
    const std::size_t columns = 4 + (full ? page.events.size() : 0);
    std::string html = std::string("<div class=\"scroll\"><table class=\"board") + (full ? "" : " compact") +
                       "\">\n<thead><tr><th class=\"num\">Pos</th><th>Driver</th><th class=\"wide\">Team</th>"
                       "<th class=\"num\">Points</th>" +
                       (full ? event_heads(page) : std::string()) + "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const DriverStanding& d = drivers[i];
        // A Not classified heading goes in wherever an unclassified driver opens the table or
        // follows a classified one. After a classified row it also starts a new <tbody>, so the
        // unclassified rows form their own group.
        if (!d.classified && (i == 0 || drivers[i - 1].classified))
            html += std::string(i == 0 ? "" : "</tbody>\n<tbody>") + "<tr><th class=\"wrap\" colspan=\"" +
                    std::to_string(columns) +
                    "\">Not classified (fewer than " + counted(page.options.min_starts, "start") + ")</th></tr>\n";
        // Unclassified drivers get an empty position cell. The team is written twice: in a sub
        // span under the name and in its own wide column.
        html += "<tr><td class=\"num\">" + (d.classified ? std::to_string(d.position) : std::string()) +
                "</td><td class=\"wrap\">" + html_escaped(d.name) + "<span class=\"sub\">" + html_escaped(d.team) +
                "</span>" + tie_notes(placings, i) + (full ? breakdown_html(page, d) : std::string()) +
                "</td><td class=\"wide\">" + html_escaped(d.team) + "</td><td class=\"num\">" + total_html(d) + "</td>";
        // The compact form writes no event cells, matching its column count of four.
        if (full)
            for (std::size_t e = 0; e < page.events.size(); ++e) html += event_cell(score_of(d, e));
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table></div>\n";
}

std::string teams_table(const StandingsPage& page) {
    const std::vector<TeamStanding>& teams = page.standings.teams;
    std::vector<Placing> placings;
    // Teams have no classification rule, so each team's position is always shown.
    for (const TeamStanding& t : teams) placings.push_back({t.position, t.separation, t.team});
    std::string html = "<div class=\"scroll\"><table class=\"board\">\n<thead><tr><th class=\"num\">Pos</th>"
                       "<th>Team</th><th class=\"num\">Points</th>" +
                       event_heads(page) + "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const TeamStanding& t = teams[i];
        html += "<tr><td class=\"num\">" + std::to_string(t.position) + "</td><td class=\"wrap\">" +
                html_escaped(t.team) + tie_notes(placings, i) + "</td><td class=\"num\"><strong>" +
                points_text(t.total) + "</strong></td>";
        // A team whose event list is shorter than page.events gets empty cells for the rest, so
        // the row stays as wide as the head.
        for (std::size_t e = 0; e < page.events.size(); ++e)
            html += "<td class=\"num wide\">" + (e < t.events.size() ? points_text(t.events[e]) : std::string()) +
                    "</td>";
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table></div>\n";
}

std::string deductions_list(const StandingsPage& page) {
    // When no deduction was given, nothing is returned, not even the heading.
    if (page.deductions.empty()) return {};
    std::string html = "<h2 id=\"deductions\">Points deductions</h2>\n<ul>\n";
    for (const StandingsDeductionShown& x : page.deductions) {
        std::string driver = "Entrant " + std::to_string(x.entrant_id);
        // The name comes from a scan of the drivers in these standings; an entrant missing from
        // them keeps the "Entrant N" label.
        for (const DriverStanding& d : page.standings.drivers)
            if (d.entrant_id == x.entrant_id) driver = d.name;
        html += "<li><strong>" + html_escaped(driver) + "</strong> " + minus(x.points) + ": " + html_escaped(x.reason) +
                " <span class=\"meta\">(" + html_escaped(x.by) + ", " + time_html(x.at) + ")</span></li>\n";
    }
    return html + "</ul>\n";
}

// One line with every rule the standings follow.
std::string rules_line(const StandingsPage& page) {
    const StandingsOptions& o = page.options;
    std::string html = "<p class=\"meta\">Points: " + html_escaped(page.points_system) + " \u00b7 ";
    // best_of takes precedence: drop_worst is shown only when best_of is zero, and every result
    // counts when both are zero.
    if (o.best_of > 0)
        html += "best " + counted(o.best_of, "result") + " count";
    else if (o.drop_worst > 0)
        html += "worst " + counted(o.drop_worst, "result") + " dropped";
    else
        html += "every result counts";
    if (o.min_starts > 0) html += " \u00b7 classified from " + counted(o.min_starts, "start");
    // An empty tie-break list means tied drivers share the place; otherwise the steps are listed
    // in their stored order, e.g. "ties: count back, then latest best result".
    if (o.tie_breaks.empty()) {
        html += " \u00b7 ties are shared";
    } else {
        html += " \u00b7 ties: ";
        for (std::size_t i = 0; i < o.tie_breaks.size(); ++i)
            html += (i == 0 ? "" : ", then ") + words(tie_break_name(o.tie_breaks[i]));
    }
    html += o.team_best_drivers > 0
                ? " \u00b7 teams: best " + counted(o.team_best_drivers, "driver") + " of each event count"
                : std::string(" \u00b7 teams: every driver counts");
    return html + "</p>\n";
}

std::string provisional_note(const StandingsPage& page) {
    // Lists, separated by commas, each event that is not yet final; nothing is emitted when all of
    // them are final.
    if (!standings_provisional(page)) return {};
    std::string names;
    for (const StandingsEventColumn& e : page.events)
        if (!e.final) names += (names.empty() ? "" : ", ") + html_escaped(e.name);
    return "<p class=\"provisional\">Provisional: the results of " + names + " are not final yet.</p>\n";
}

std::string heading(const StandingsPage& page) {
    return "<h1>" + html_escaped(page.season) + " standings" +
           (page.class_name.empty() ? std::string() : ": " + html_escaped(page.class_name)) + "</h1>\n";
}

std::string links(const StandingsPage& page) {
    // When a class is set, the CSV path already carries ?class=, so the teams parameter is joined
    // with &: "/seasons/4/standings.csv?class=GT3&table=teams", but
    // "/seasons/4/standings.csv?table=teams" for the main rules.
    const std::string csv = standings_path(page.season_id, page.class_name, ".csv");
    std::string html = "<p class=\"meta\">Also as " + link(csv, "CSV") + " (" +
                       link(csv + (csv.find('?') == std::string::npos ? "?" : "&") + "table=teams", "teams") + "), " +
                       link(standings_path(page.season_id, page.class_name, ".json"), "JSON") + ", " +
                       link(standings_path(page.season_id, page.class_name, "/embed"), "embedded") + "</p>\n";
    // The class switcher appears only when the season has more than one class, and the current
    // class is shown bold instead of as a link.
    if (page.classes.size() > 1) {
        html += "<p class=\"meta\">Classes:";
        for (const std::string& c : page.classes)
            html += " " + (c == page.class_name ? "<strong>" + html_escaped(class_label(c)) + "</strong>"
                                                : link(standings_path(page.season_id, c), html_escaped(class_label(c))));
        html += "</p>\n";
    }
    return html;
}

std::string as_of(const StandingsPage& page, std::string_view now) {
    // Counts every event column, final or not, and stamps the page with the time it was rendered.
    return "After " + counted(static_cast<int>(page.events.size()), "event") + ", as of " + time_html(now);
}

}  // namespace

bool standings_provisional(const StandingsPage& page) {
    // True as soon as any event column is not final; a page with no events is not provisional.
    for (const StandingsEventColumn& e : page.events)
        if (!e.final) return true;
    return false;
}

std::string standings_path(int64_t season_id, std::string_view class_name, std::string_view suffix) {
    std::string path = "/seasons/" + std::to_string(season_id) + "/standings" + std::string(suffix);
    // The class name is percent-encoded as a query value; the main rules, with an empty class
    // name, get no query at all.
    if (!class_name.empty()) path += "?class=" + httplib::detail::encode_query_param(std::string(class_name));
    return path;
}

std::string standings_title(const StandingsPage& page) {
    // Plain text, unlike heading(), which escapes its parts.
    return page.season + " standings" + (page.class_name.empty() ? "" : ": " + page.class_name);
}

std::string standings_html(const StandingsPage& page, std::string_view now) {
    // The heading, as-of line and provisional note come first, so even a failed calculation shows
    // when it was attempted and over what events.
    std::string html = heading(page) + "<p class=\"meta\">" + as_of(page, now) + "</p>\n" + provisional_note(page);
    // When the standings could not be worked out, the page stops after the error and the links,
    // with no tables, deductions or rules line.
    if (!page.standings.error.empty())
        return html + "<p class=\"failed\">These standings cannot be worked out: " +
               html_escaped(page.standings.error) + "</p>\n" + links(page);
    html += "<h2>Drivers</h2>\n";
    // This is always the full drivers table, with event columns and per-driver breakdowns.
    html += page.standings.drivers.empty() ? "<p>No result has counted yet.</p>\n" : drivers_table(page, true);
    html += deductions_list(page);
    // The Teams section is left out when there are no team standings.
    if (!page.standings.teams.empty()) html += "<h2>Teams</h2>\n" + teams_table(page);
    return html + rules_line(page) + links(page);
}

std::string standings_embed_page(const StandingsPage& page, std::string_view now) {
    std::string body = "<p><strong>" + html_escaped(page.season) + "</strong>" +
                       (page.class_name.empty() ? std::string() : " \u00b7 " + html_escaped(page.class_name)) +
                       (standings_provisional(page) ? " <span class=\"provisional\">provisional</span>" : "") +
                       "<span class=\"note\">" + as_of(page, now) + "</span></p>\n";
    if (!page.standings.error.empty())
        body += "<p class=\"failed\">These standings cannot be worked out.</p>\n";
    else if (page.standings.drivers.empty())
        body += "<p>No result has counted yet.</p>\n";
    else
        body += drivers_table(page, false);
    body += "<p class=\"meta\">" +
            link(standings_path(page.season_id, page.class_name), "Full standings", " target=\"_top\"") + "</p>\n";
    return html_embedded_page(standings_title(page), body);
}

std::string standings_csv(const StandingsPage& page) {
    // The header comes first, then one row per driver, and every row ends with CRLF. Each event
    // adds three columns named after it, passed through csv_text_cell like every free text.
    std::string csv = "position,entrant_id,driver,team,points,deducted,starts,classified";
    for (const StandingsEventColumn& e : page.events)
        csv += "," + csv_text_cell(e.name + " position") + "," + csv_text_cell(e.name + " points") + "," +
               csv_text_cell(e.name + " counted");
    csv += "\r\n";
    for (const DriverStanding& d : page.standings.drivers) {
        // Unclassified drivers get an empty position and "no" in the classified column.
        csv += (d.classified ? std::to_string(d.position) : std::string()) + "," + std::to_string(d.entrant_id) + "," +
               csv_text_cell(d.name) + "," + csv_text_cell(d.team) + "," + points_text(d.total) + "," +
               points_text(d.deducted) + "," + std::to_string(d.starts) + "," + (d.classified ? "yes" : "no");
        for (std::size_t e = 0; e < page.events.size(); ++e) {
            const EventScore* score = score_of(d, e);
            // A missing or not-started score gives two empty cells and "no". A dropped score keeps
            // its position and points but also reads "no", so only counted results read "yes".
            const bool started = score && score->mark != EventMark::not_started;
            csv += "," + (started ? std::to_string(score->position) : std::string()) + "," +
                   (started ? points_text(score->points) : std::string()) + "," +
                   (started && score->mark == EventMark::counted ? "yes" : "no");
        }
        csv += "\r\n";
    }
    return csv;
}

std::string standings_teams_csv(const StandingsPage& page) {
    std::string csv = "position,team,points";
    for (const StandingsEventColumn& e : page.events) csv += "," + csv_text_cell(e.name + " points");
    csv += "\r\n";
    for (const TeamStanding& t : page.standings.teams) {
        csv += std::to_string(t.position) + "," + csv_text_cell(t.team) + "," + points_text(t.total);
        for (std::size_t e = 0; e < page.events.size(); ++e)
            csv += "," + (e < t.events.size() ? points_text(t.events[e]) : std::string());
        csv += "\r\n";
    }
    return csv;
}

Json standings_json(const StandingsPage& page) {
    const StandingsOptions& o = page.options;
    Json doc = Json::object();
    doc["season"] = {{"id", page.season_id}, {"name", page.season}};
    doc["class"] = page.class_name;
    doc["points_system"] = page.points_system;
    Json tie_breaks = Json::array();
    for (const TieBreak step : o.tie_breaks) tie_breaks.push_back(std::string(tie_break_name(step)));
    // Every option is written, zeros included.
    doc["options"] = {{"best_of", o.best_of},       {"drop_worst", o.drop_worst},
                      {"min_starts", o.min_starts}, {"tie_breaks", tie_breaks},
                      {"team_best_drivers", o.team_best_drivers}};
    doc["provisional"] = standings_provisional(page);
    // The error key exists only when the standings failed; the rest of the document is written all
    // the same.
    if (!page.standings.error.empty()) doc["error"] = page.standings.error;

    Json events = Json::array();
    for (const StandingsEventColumn& e : page.events)
        events.push_back({{"id", e.event_id}, {"name", e.name}, {"closes_at", e.closes_at}, {"final", e.final}});
    doc["events"] = std::move(events);

    Json drivers = Json::array();
    for (const DriverStanding& d : page.standings.drivers) {
        Json scores = Json::array();
        for (std::size_t e = 0; e < page.events.size(); ++e) {
            const EventScore* score = score_of(d, e);
            // A missing score is treated as not started: position null, points 0 and mark
            // "not_started".
            const EventMark mark = score ? score->mark : EventMark::not_started;
            const bool started = mark != EventMark::not_started;
            scores.push_back({{"event_id", page.events[e].event_id},
                              {"position", started ? Json(score->position) : Json(nullptr)},
                              {"points", points_json(started ? score->points : Points{})},
                              {"mark", mark == EventMark::counted   ? "counted"
                                       : mark == EventMark::dropped ? "dropped"
                                                                    : "not_started"}});
        }
        // Unclassified drivers get a null position but keep their points and starts.
        drivers.push_back({{"position", d.classified ? Json(d.position) : Json(nullptr)},
                           {"entrant_id", d.entrant_id},
                           {"name", d.name},
                           {"team", d.team},
                           {"points", points_json(d.total)},
                           {"deducted", points_json(d.deducted)},
                           {"starts", d.starts},
                           {"classified", d.classified},
                           {"separation", std::string(separation_name(d.separation))},
                           {"events", std::move(scores)}});
    }
    doc["drivers"] = std::move(drivers);

    Json teams = Json::array();
    for (const TeamStanding& t : page.standings.teams) {
        Json scores = Json::array();
        // Team scores stop at the shorter of the event list and the team's own list, so, unlike
        // the CSV, no empty entries pad the row.
        for (std::size_t e = 0; e < page.events.size() && e < t.events.size(); ++e)
            scores.push_back({{"event_id", page.events[e].event_id}, {"points", points_json(t.events[e])}});
        teams.push_back({{"position", t.position},
                         {"team", t.team},
                         {"points", points_json(t.total)},
                         {"separation", std::string(separation_name(t.separation))},
                         {"events", std::move(scores)}});
    }
    doc["teams"] = std::move(teams);

    Json deductions = Json::array();
    for (const StandingsDeductionShown& x : page.deductions)
        deductions.push_back({{"entrant_id", x.entrant_id},
                              {"points", points_json(x.points)},
                              {"reason", x.reason},
                              {"by", x.by},
                              {"at", x.at}});
    doc["deductions"] = std::move(deductions);
    return doc;
}

}  // namespace quelbix::server
