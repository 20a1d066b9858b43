/*
 * Renders one StandingsPage in five forms: the full standings page, a compact embeddable page, a
 * drivers CSV, a teams CSV and a JSON document. Each driver's per-event scores are found by column
 * index through score_of, so a driver holding fewer scores than page.events shows the missing ones
 * as not started. Driver and team tables both build a list of Placing values first, so that
 * tie_notes can compare each row with the row below it. Every link to the standings, its CSV, JSON
 * and embed forms, and each class, comes from standings_path, so the class query is encoded the
 * same way everywhere.
 */
#include "web/pages/standings_pages.h"

#include "output/csv_cells.h"
#include "web/pages/shown_times.h"

namespace quelbix::server {
namespace {

// "1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "21st".
std::string ordinal(int n) {
    // Both remainders are needed because 11, 12 and 13 take "th" despite their last digit: 112
    // gives tens 12 and "112th", while 21 gives tens 21, ones 1 and "21st".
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
    // Only exactly one is singular, so zero reads "0 starts".
    return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

// A step or separation name as a reader says it: "count back".
std::string words(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '_') c = ' ';
    return out;
}

// Points taken off, with a real minus sign: "−5".
std::string minus(Points points) { return "\u2212" + points_text(points); }

// Points are held in hundredths, so 1550 becomes the JSON number 15.5.
Json points_json(Points points) { return json_number(static_cast<double>(points.hundredths) / 100.0); }

// Returns null when the driver has no score at that column; every caller treats null as not
// started.
const EventScore* score_of(const DriverStanding& driver, std::size_t event) {
    return event < driver.events.size() ? &driver.events[event] : nullptr;
}

// "P3 · 15", "(P5 · 4)" when dropped, "–" when not started.
std::string score_text(const EventScore* score) {
    // A missing score and a not-started one both show as a dash, so a short events list needs no
    // special case.
    if (!score || score->mark == EventMark::not_started) return "\u2013";
    const std::string text = "P" + std::to_string(score->position) + " \u00b7 " + points_text(score->points);
    return score->mark == EventMark::dropped ? "(" + text + ")" : text;
}

// The class with the empty name is the main class and is labelled "Main".
std::string class_label(std::string_view class_name) { return class_name.empty() ? "Main" : std::string(class_name); }

// What a reader needs of a row to say how it stands against its neighbours.
struct Placing {
    int position = 0;  // 0: unclassified
    Separation separation = Separation::first;
    std::string_view name;
};

// The small notes of row `i`: which tie-break put it ahead of the row
// below, and whether it shares its place.
void tie_notes(View& row, const std::vector<Placing>& rows, std::size_t i) {
    // The note goes on the row that won, and it names the row below. It is written only when that
    // row was separated by count back or latest best result; other separations leave "ahead" false
    // and no "below" or "step".
    bool ahead = false;
    if (i + 1 < rows.size()) {
        const Placing& next = rows[i + 1];
        if (next.separation == Separation::count_back || next.separation == Separation::latest_best_result) {
            ahead = true;
            // An unclassified row has position 0, so it is named by its driver or team instead of
            // an ordinal.
            row.text("below", next.position > 0 ? ordinal(next.position) : std::string(next.name))
                .text("step", words(separation_name(next.separation)));
        }
    }
    row.flag("ahead", ahead);
    // A row's separation tells how it stands against the row above, so the first row of a shared
    // place is found through its successor's mark; both rows then get "shared".
    row.flag("shared", rows[i].separation == Separation::shared ||
                           (i + 1 < rows.size() && rows[i + 1].separation == Separation::shared));
}

// One head per event column, with its closing time in the short form and marked provisional while
// the event is not final.
std::vector<View> event_heads(const StandingsPage& page) {
    std::vector<View> heads;
    for (const StandingsEventColumn& e : page.events)
        heads.push_back(View()
                            .text("name", e.name)
                            .html("closes_html", time_html(e.closes_at, TimeForm::short_form))
                            .flag("provisional", !e.final));
    return heads;
}

// Every event of one driver, for the phone where the event columns are
// hidden (a <details> opens it without a script).
std::vector<View> breakdown(const StandingsPage& page, const DriverStanding& d) {
    std::vector<View> items;
    for (std::size_t e = 0; e < page.events.size(); ++e) {
        const EventScore* score = score_of(d, e);
        const EventMark mark = score ? score->mark : EventMark::not_started;
        items.push_back(View()
                            .text("event", page.events[e].name)
                            .flag("final", page.events[e].final)
                            .flag("not_started", mark == EventMark::not_started)
                            .flag("dropped", mark == EventMark::dropped)
                            .flag("counted", mark == EventMark::counted)
                            .text("score", score_text(score)));
    }
    return items;
}

// The drivers' table. `full`: with the event columns and the breakdown;
// otherwise the compact form of the embedded page.
SafeHtml drivers_table(const StandingsPage& page, bool full) {
    const std::vector<DriverStanding>& drivers = page.standings.drivers;
    std::vector<Placing> placings;
    // Placings are built for the whole table before the loop, so tie_notes can look at row i + 1
    // while row i is built.
    for (const DriverStanding& d : drivers) placings.push_back({d.position, d.separation, d.name});
    // Four fixed columns, plus one per event in the full form; the count is handed to every row's
    // template.
    const std::size_t columns = 4 + (full ? page.events.size() : 0);
    std::vector<View> rows;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const DriverStanding& d = drivers[i];
        // True on the first unclassified row after a classified one, or on row 0 when it is
        // unclassified. new_group also needs i > 0, so a table that starts unclassified sets no
        // new_group on its first row.
        const bool unclassified_start = !d.classified && (i == 0 || drivers[i - 1].classified);
        std::vector<View> cells;
        if (full)
            for (std::size_t e = 0; e < page.events.size(); ++e) {
                const EventScore* score = score_of(d, e);
                cells.push_back(View()
                                    .flag("dropped", score && score->mark == EventMark::dropped)
                                    .text("score", score_text(score)));
            }
        View row;
        row.flag("new_group", unclassified_start && i > 0)
            .flag("unclassified_start", unclassified_start)
            .number("columns", static_cast<int64_t>(columns))
            .text("min_starts", counted(page.options.min_starts, "start"))
            .text("position", d.classified ? std::to_string(d.position) : std::string())
            .text("name", d.name)
            .text("team", d.team)
            .flag("has_breakdown", full && !page.events.empty())
            .list("breakdown", full ? breakdown(page, d) : std::vector<View>())
            .text("points", points_text(d.total))
            .flag("deducted", d.deducted.hundredths != 0)
            .text("deducted_points", points_text(d.deducted))
            .text("minus", minus(d.deducted))
            .list("cells", cells);
        tie_notes(row, placings, i);
        rows.push_back(std::move(row));
    }
    return render(Template::standings_drivers, View()
                                                   .flag("full", full)
                                                   .list("event_heads", full ? event_heads(page) : std::vector<View>())
                                                   .list("drivers", rows));
}

std::vector<View> teams(const StandingsPage& page) {
    const std::vector<TeamStanding>& teams = page.standings.teams;
    std::vector<Placing> placings;
    for (const TeamStanding& t : teams) placings.push_back({t.position, t.separation, t.team});
    std::vector<View> rows;
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const TeamStanding& t = teams[i];
        std::vector<View> cells;
        for (std::size_t e = 0; e < page.events.size(); ++e)
            cells.push_back(View().text("points", e < t.events.size() ? points_text(t.events[e]) : std::string()));
        View row;
        // Team positions are shown as they are, with no classified test as drivers have.
        row.number("position", t.position)
            .text("team", t.team)
            .text("points", points_text(t.total))
            .list("cells", cells);
        tie_notes(row, placings, i);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<View> deductions(const StandingsPage& page) {
    std::vector<View> items;
    for (const StandingsDeductionShown& x : page.deductions) {
        // The entrant's number stands in when no driver in the standings has that entrant id; if
        // several match, the last one's name is kept.
        std::string driver = "Entrant " + std::to_string(x.entrant_id);
        for (const DriverStanding& d : page.standings.drivers)
            if (d.entrant_id == x.entrant_id) driver = d.name;
        items.push_back(View()
                            .text("driver", driver)
                            .text("points", minus(x.points))
                            .text("reason", x.reason)
                            .text("by", x.by)
                            .html("at_html", time_html(x.at)));
    }
    return items;
}

// One line with every rule the standings follow.
std::string rules_line(const StandingsPage& page) {
    const StandingsOptions& o = page.options;
    // With best_of 5, min_starts 3, no tie breaks and team_best_drivers 2 the line reads: "Points:
    // … · best 5 results count · classified from 3 starts · ties are shared · teams: best 2
    // drivers of each event count". A positive best_of hides any drop_worst.
    std::string line = "Points: " + page.points_system + " \u00b7 ";
    if (o.best_of > 0)
        line += "best " + counted(o.best_of, "result") + " count";
    else if (o.drop_worst > 0)
        line += "worst " + counted(o.drop_worst, "result") + " dropped";
    else
        line += "every result counts";
    if (o.min_starts > 0) line += " \u00b7 classified from " + counted(o.min_starts, "start");
    if (o.tie_breaks.empty()) {
        line += " \u00b7 ties are shared";
    } else {
        line += " \u00b7 ties: ";
        for (std::size_t i = 0; i < o.tie_breaks.size(); ++i)
            line += (i == 0 ? "" : ", then ") + words(tie_break_name(o.tie_breaks[i]));
    }
    line += o.team_best_drivers > 0
                ? " \u00b7 teams: best " + counted(o.team_best_drivers, "driver") + " of each event count"
                : std::string(" \u00b7 teams: every driver counts");
    return line;
}

std::string provisional_events(const StandingsPage& page) {
    std::string names;
    for (const StandingsEventColumn& e : page.events)
        if (!e.final) names += (names.empty() ? "" : ", ") + e.name;
    return names;
}

SafeHtml as_of(const StandingsPage& page, std::string_view now) {
    // With three event columns: "After 3 events, as of " followed by `now` as a <time> element;
    // the fixed text is escaped before the two are joined.
    return escaped("After " + counted(static_cast<int>(page.events.size()), "event") + ", as of ") + time_html(now);
}

}  // namespace

// A page with no events is never provisional.
bool standings_provisional(const StandingsPage& page) {
    for (const StandingsEventColumn& e : page.events)
        if (!e.final) return true;
    return false;
}

std::string standings_path(int64_t season_id, std::string_view class_name, std::string_view suffix) {
    // Season 7, class "Pro Am" and suffix ".csv" give "/seasons/7/standings.csv?class=" followed
    // by the encoded class; the main class adds no query at all.
    std::string path = "/seasons/" + std::to_string(season_id) + "/standings" + std::string(suffix);
    if (!class_name.empty()) path += "?class=" + url_encoded(class_name);
    return path;
}

std::string standings_title(const StandingsPage& page) {
    // "Summer standings" for the main class, "Summer standings: Pro" for another.
    return page.season + " standings" + (page.class_name.empty() ? "" : ": " + page.class_name);
}

SafeHtml standings_html(const StandingsPage& page, std::string_view now) {
    // A non-empty error marks the page failed; the drivers table is then not rendered, though team
    // and deduction lists are still filled.
    const bool failed = !page.standings.error.empty();
    std::vector<View> classes;
    for (const std::string& c : page.classes)
        classes.push_back(View()
                              .text("label", class_label(c))
                              .text("href", standings_path(page.season_id, c))
                              .flag("current", c == page.class_name));
    const std::string csv = standings_path(page.season_id, page.class_name, ".csv");
    View view;
    view.text("season", page.season)
        .flag("has_class", !page.class_name.empty())
        .text("class_name", page.class_name)
        .html("as_of_html", as_of(page, now))
        .flag("provisional", standings_provisional(page))
        .text("provisional_events", provisional_events(page))
        .flag("failed", failed)
        .text("error", page.standings.error)
        .flag("has_drivers", !page.standings.drivers.empty())
        .html("drivers_html", failed || page.standings.drivers.empty() ? SafeHtml() : drivers_table(page, true))
        .flag("has_deductions", !page.deductions.empty())
        .list("deductions", deductions(page))
        .flag("has_teams", !page.standings.teams.empty())
        .list("event_heads", event_heads(page))
        .list("teams", teams(page))
        .text("rules", rules_line(page))
        .text("csv", csv)
        .text("teams_csv", csv + (csv.find('?') == std::string::npos ? "?" : "&") + "table=teams")
        .text("json", standings_path(page.season_id, page.class_name, ".json"))
        .text("embed", standings_path(page.season_id, page.class_name, "/embed"))
        .flag("has_classes", page.classes.size() > 1)
        .list("classes", classes);
    return render(Template::standings, view);
}

SafeHtml standings_embed_page(const StandingsPage& page, std::string_view now) {
    const bool failed = !page.standings.error.empty();
    // Empty is kept apart from failed so the two can be told apart, and the compact table is
    // rendered only when neither holds.
    const bool empty = !failed && page.standings.drivers.empty();
    const SafeHtml body = render(Template::standings_embed,
                                 View()
                                     .text("season", page.season)
                                     .flag("has_class", !page.class_name.empty())
                                     .text("class_name", page.class_name)
                                     .flag("provisional", standings_provisional(page))
                                     .html("as_of_html", as_of(page, now))
                                     .flag("failed", failed)
                                     .flag("empty", empty)
                                     .flag("has_drivers", !failed && !empty)
                                     .html("drivers_html", failed || empty ? SafeHtml() : drivers_table(page, false))
                                     .text("full", standings_path(page.season_id, page.class_name)));
    return html_page(standings_title(page), body, true);
}

std::string standings_csv(const StandingsPage& page) {
    // Three columns per event follow the fixed ones; event names pass through csv_text_cell
    // because they come from the data, and each record ends with CRLF.
    std::string csv = "position,entrant_id,driver,team,points,deducted,starts,classified";
    for (const StandingsEventColumn& e : page.events)
        csv += "," + csv_text_cell(e.name + " position") + "," + csv_text_cell(e.name + " points") + "," +
               csv_text_cell(e.name + " counted");
    csv += "\r\n";
    for (const DriverStanding& d : page.standings.drivers) {
        csv += (d.classified ? std::to_string(d.position) : std::string()) + "," + std::to_string(d.entrant_id) + "," +
               csv_text_cell(d.name) + "," + csv_text_cell(d.team) + "," + points_text(d.total) + "," +
               points_text(d.deducted) + "," + std::to_string(d.starts) + "," + (d.classified ? "yes" : "no");
        for (std::size_t e = 0; e < page.events.size(); ++e) {
            const EventScore* score = score_of(d, e);
            // A missing or not-started score leaves position and points empty and "counted" as
            // "no"; a dropped score still has its position and points, with "no".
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
    // Tie breaks are written by name in their order of use.
    for (const TieBreak step : o.tie_breaks) tie_breaks.push_back(std::string(tie_break_name(step)));
    doc["options"] = {{"best_of", o.best_of},
                      {"drop_worst", o.drop_worst},
                      {"min_starts", o.min_starts},
                      {"tie_breaks", tie_breaks},
                      {"team_best_drivers", o.team_best_drivers}};
    doc["provisional"] = standings_provisional(page);
    // The error key is present only when the standings carry one.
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
            const EventMark mark = score ? score->mark : EventMark::not_started;
            const bool started = mark != EventMark::not_started;
            scores.push_back({{"event_id", page.events[e].event_id},
                              {"position", started ? Json(score->position) : Json(nullptr)},
                              {"points", points_json(started ? score->points : Points{})},
                              {"mark", mark == EventMark::counted   ? "counted"
                                       : mark == EventMark::dropped ? "dropped"
                                                                    : "not_started"}});
        }
        // Unclassified drivers get a null position, matching the empty CSV cell.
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
        // Team scores stop at the shorter of the event columns and the team's totals, so unlike
        // the CSV no empty entries are added.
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
