// The season's standings as pages, CSV and JSON, from standings worked out
// by season_standings() on a small season whose names come from hostile
// drivers: escaping in every table, the marks of dropped, missed and
// deducted results, shared places and count-back, CSV quoting with the
// formula guard, and JSON numbers as the standings hold them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "web/pages/standings_pages.h"

namespace quelbix::server {
namespace {

using nlohmann::json;

const std::string script_name = "<script>alert(\"x\")</script>";
const std::string quoted_name = "O'Neil \"Flash\"";
const std::string control_name =
    "Tab\x01"
    "Bell\x1b[31m";
const std::string formula_name = "=1+1";
const std::string minus_name = "-Minus";
const std::string at_name = "@at, comma";
const std::string image_event = "<img src=x onerror=alert(1)>";
const std::string formula_event = "=Sprint, \"Spa\"";

EventResults event(const std::string& name, const std::string& closed_at, const std::vector<int64_t>& order) {
    static const std::map<int64_t, std::pair<std::string, std::string>> drivers = {
        {1, {script_name, "<b>Red</b>"}}, {2, {quoted_name, "Blue"}}, {3, {control_name, "Blue"}},
        {4, {formula_name, ""}},          {5, {minus_name, ""}},      {6, {at_name, "=Green"}},
    };
    EventResults out{name, closed_at, {}};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [driver, team] = drivers.at(order[i]);
        out.results.push_back({order[i], driver, team, static_cast<int>(i + 1)});
    }
    return out;
}

// Points 12.5 8 5 2 1, the worst result dropped, two starts to be
// classified, count-back alone between drivers level on points:
//   1st  driver 2  20.5
//   2nd  driver 1  17.5 after 3 deducted, ahead of driver 3 on count-back
//   3rd  driver 3  17.5
//   4th  driver 6  6, missed the third event
//   not classified: drivers 4 and 5, one fourth place each, shared
// The third event is not final yet.
StandingsPage season_page() {
    StandingsPage page;
    page.season_id = 7;
    page.season = "Winter <Cup>";
    page.classes = {"", "GT Pro&<x>"};
    page.points_system = "12.5 8 5 2 1";
    page.options.points = *parse_points_system(page.points_system).system;
    page.options.drop_worst = 1;
    page.options.min_starts = 2;
    page.options.tie_breaks = {TieBreak::count_back};
    const std::vector<EventResults> events = {
        event("Round 1: Monza", "2027-01-10T18:00:00Z", {1, 2, 3, 4, 6}),
        event(image_event, "2027-01-17T18:00:00Z", {3, 1, 6, 2}),
        event(formula_event, "2027-01-24T18:00:00Z", {2, 1, 3, 5}),
    };
    for (std::size_t i = 0; i < events.size(); ++i)
        page.events.push_back({static_cast<int64_t>(100 + i), events[i].name, events[i].closed_at, i < 2});
    const std::vector<PointsDeduction> deductions = {{1, {300}}};
    page.standings = season_standings(events, page.options, deductions);
    page.deductions = {{1, {300}, "Blocking in the <b>pit</b> lane", "Steward \"Jo\"", "2027-01-18T09:30:00Z"}};
    return page;
}

// The <tr> holding `needle`, from its start to its end.
std::string row_with(const std::string& html, const std::string& needle) {
    const std::size_t at = html.find(needle);
    if (at == std::string::npos) return "(no row with " + needle + ")";
    const std::size_t start = html.rfind("<tr>", at);
    return html.substr(start, html.find("</tr>", at) - start);
}

// The text between two markers of a page.
std::string section(const std::string& html, const std::string& from, const std::string& to) {
    const std::size_t start = html.find(from);
    if (start == std::string::npos) return {};
    return html.substr(start, html.find(to, start) - start);
}

// RFC 4180 records, checking that every record ends with CR LF.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                rows.back().back() += text[++i];
            else if (c == '"')
                quoted = false;
            else
                rows.back().back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.emplace_back(1);
            ++i;
        } else {
            EXPECT_NE(c, '\n') << "a bare line feed outside quotes";
            rows.back().back() += c;
        }
    }
    EXPECT_EQ(rows.back(), std::vector<std::string>(1)) << "the last record does not end with CR LF";
    rows.pop_back();
    return rows;
}

TEST(StandingsPages, HostileNamesAreEscapedInEveryTableAndTheEmbeddedPage) {
    StandingsPage page = season_page();
    page.class_name = "GT Pro&<x>";
    ASSERT_EQ(page.standings.error, "");
    const std::string html = standings_html(page, "2027-01-25T12:00:00Z").str();
    const std::string embed = standings_embed_page(page, "2027-01-25T12:00:00Z").str();
    for (const auto& [what, text] :
         std::vector<std::pair<std::string, std::string>>{{"page", html}, {"embed", embed}}) {
        SCOPED_TRACE(what);
        for (const std::string raw : {"<script", "<img", "<b>", "<Cup>", "<x>", "\"Flash\"", "\x01", "\x1b"})
            EXPECT_EQ(text.find(raw), std::string::npos) << raw;
        EXPECT_NE(text.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"), std::string::npos);
        EXPECT_NE(text.find("Tab?Bell?[31m"), std::string::npos);
        EXPECT_NE(text.find("O&#39;Neil &quot;Flash&quot;"), std::string::npos);
    }
    // Each table of the page holds its escaped texts.
    const struct {
        std::string from, to, escaped;
    } sections[] = {
        {"<h2>Drivers</h2>", "</table>", "&lt;b&gt;Red&lt;/b&gt;"},
        {"<h2>Drivers</h2>", "</table>", "&lt;img src=x onerror=alert(1)&gt;"},
        {"<h2 id=\"deductions\">", "</ul>", "&lt;script&gt;"},
        {"<h2 id=\"deductions\">", "</ul>", "Blocking in the &lt;b&gt;pit&lt;/b&gt; lane"},
        {"<h2 id=\"deductions\">", "</ul>", "Steward &quot;Jo&quot;"},
        {"<h2>Teams</h2>", "</table>", "&lt;b&gt;Red&lt;/b&gt;"},
        {"<h2>Teams</h2>", "</table>", "=Sprint, &quot;Spa&quot;"},
        {"<p class=\"provisional\">", "</p>", "=Sprint, &quot;Spa&quot;"},
    };
    for (const auto& s : sections)
        EXPECT_NE(section(html, s.from, s.to).find(s.escaped), std::string::npos) << s.from << ": " << s.escaped;
    // The class travels in links encoded, and the links stay inside their
    // attribute.
    EXPECT_NE(html.find("href=\"/seasons/7/standings.csv?class=GT%20Pro%26%3Cx%3E&amp;table=teams\""),
              std::string::npos);
    EXPECT_NE(embed.find("href=\"/seasons/7/standings?class=GT%20Pro%26%3Cx%3E\" target=\"_top\">Full standings"),
              std::string::npos);
    EXPECT_NE(html.find("<a href=\"/seasons/7/standings\">Main</a>"), std::string::npos);
    EXPECT_EQ(embed.find("<nav>"), std::string::npos);
}

TEST(StandingsPages, DroppedMissedDeductedSharedAndCountBackAreShown) {
    const StandingsPage page = season_page();
    const std::string html = standings_html(page, "2027-01-25T12:00:00Z").str();
    const std::string escaped_script = "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;";
    const struct {
        std::string driver, shown;
    } cases[] = {
        // Driver 1's second event (8 points) is dropped; 20.5 less 3.
        {escaped_script, "<td class=\"num wide dropped\" title=\"dropped\">(P2 \u00b7 8)</td>"},
        {escaped_script, "<strong>17.5</strong> <span class=\"failed\" title=\"3 points deducted\">\u22123</span>"},
        {escaped_script, "<span class=\"note\">ahead of 3rd on count back</span>"},
        {escaped_script,
         "<li>&lt;img src=x onerror=alert(1)&gt;: <span class=\"dropped\">(P2 \u00b7 8)</span> dropped</li>"},
        {escaped_script, "<td class=\"num wide\">P1 \u00b7 12.5</td>"},
        // Driver 6 missed the third event.
        {"@at, comma", "<td class=\"num wide\">\u2013</td>"},
        {"@at, comma", "<li>=Sprint, &quot;Spa&quot; (provisional): not started</li>"},
        // The unclassified show no position and share their place.
        {"=1+1", "<tr><td class=\"num\"></td>"},
        {"=1+1", "<span class=\"note\">shared</span>"},
        {"-Minus", "<span class=\"note\">shared</span>"},
    };
    for (const auto& c : cases) EXPECT_NE(row_with(html, c.driver).find(c.shown), std::string::npos) << c.shown;
    const struct {
        std::string driver, absent;
    } not_shown[] = {
        {"Tab?Bell", "<span class=\"note\">"},  // third, nobody below it on a tie
        {"Tab?Bell", "class=\"failed\""},       // nothing deducted
    };
    for (const auto& c : not_shown) EXPECT_EQ(row_with(html, c.driver).find(c.absent), std::string::npos) << c.absent;
    EXPECT_LT(html.find("Not classified (fewer than 2 starts)"), html.find("=1+1"));
    EXPECT_GT(html.find("Not classified (fewer than 2 starts)"), html.find("@at, comma"));
    EXPECT_NE(html.find("<p class=\"provisional\">Provisional: the results of =Sprint, &quot;Spa&quot; are not final"),
              std::string::npos);
    EXPECT_NE(html.find("24 Jan, 18:00</time> \u00b7 provisional</span></th>"), std::string::npos);
    EXPECT_EQ(html.find("17 Jan, 18:00</time> \u00b7 provisional"), std::string::npos);
    EXPECT_NE(html.find("Points: 12.5 8 5 2 1 \u00b7 worst 1 result dropped \u00b7 classified from 2 starts \u00b7 "
                        "ties: count back \u00b7 teams: every driver counts"),
              std::string::npos);
    EXPECT_NE(html.find("<li><strong>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;</strong> \u22123: Blocking"),
              std::string::npos);
}

TEST(StandingsPages, RefusedOrEmptyStandingsSaySo) {
    StandingsPage refused = season_page();
    refused.standings = {{}, {}, "the tie-break \"count_back\" is given <twice>"};
    StandingsPage empty = season_page();
    empty.events.clear();
    empty.standings = {};
    const struct {
        const StandingsPage& page;
        std::string shown;
    } cases[] = {
        {refused,
         "<p class=\"failed\">These standings cannot be worked out: the tie-break &quot;count_back&quot; is "
         "given &lt;twice&gt;</p>"},
        {empty, "<p>No result has counted yet.</p>"},
    };
    for (const auto& c : cases) {
        const std::string html = standings_html(c.page, "2027-01-25T12:00:00Z").str();
        EXPECT_NE(html.find(c.shown), std::string::npos) << html;
        EXPECT_EQ(html.find("<table"), std::string::npos);
    }
    EXPECT_EQ(standings_json(refused)["error"], "the tie-break \"count_back\" is given <twice>");
    EXPECT_EQ(standings_json(empty)["provisional"], false);
}

TEST(StandingsCsv, QuotesTextsGuardsFormulasAndMarksCountedResults) {
    const StandingsPage page = season_page();
    const std::vector<std::vector<std::string>> rows = parse_csv(standings_csv(page));
    ASSERT_EQ(rows.size(), 7u);
    const std::vector<std::string> header = {"position",
                                             "entrant_id",
                                             "driver",
                                             "team",
                                             "points",
                                             "deducted",
                                             "starts",
                                             "classified",
                                             "Round 1: Monza position",
                                             "Round 1: Monza points",
                                             "Round 1: Monza counted",
                                             image_event + " position",
                                             image_event + " points",
                                             image_event + " counted",
                                             "'" + formula_event + " position",
                                             "'" + formula_event + " points",
                                             "'" + formula_event + " counted"};
    EXPECT_EQ(rows[0], header);
    const std::vector<std::vector<std::string>> expected = {
        {"1", "2", quoted_name, "Blue", "20.5", "0", "3", "yes", "2", "8", "yes", "4", "2", "no", "1", "12.5", "yes"},
        {"2", "1", script_name, "<b>Red</b>", "17.5", "3", "3", "yes", "1", "12.5", "yes", "2", "8", "no", "2", "8",
         "yes"},
        // Control characters show as '?', as in every other output.
        {"3", "3", "Tab?Bell?[31m", "Blue", "17.5", "0", "3", "yes", "3", "5", "no", "1", "12.5", "yes", "3", "5",
         "yes"},
        {"4", "6", "'" + at_name, "'=Green", "6", "0", "2", "yes", "5", "1", "yes", "3", "5", "yes", "", "", "no"},
        {"", "4", "'" + formula_name, "", "2", "0", "1", "no", "4", "2", "yes", "", "", "no", "", "", "no"},
        {"", "5", "'" + minus_name, "", "2", "0", "1", "no", "", "", "no", "", "", "no", "4", "2", "yes"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i + 1], expected[i]) << "row " << i + 1;

    const std::vector<std::vector<std::string>> teams = parse_csv(standings_teams_csv(page));
    const std::vector<std::vector<std::string>> expected_teams = {
        {"position", "team", "points", "Round 1: Monza points", image_event + " points",
         "'" + formula_event + " points"},
        {"1", "Blue", "45", "13", "14.5", "17.5"},
        {"2", "<b>Red</b>", "28.5", "12.5", "8", "8"},
        {"3", "'=Green", "6", "1", "5", "0"},
    };
    EXPECT_EQ(teams, expected_teams);
}

TEST(StandingsJson, ParsesBackWithPointsAsNumbersAndNullPositions) {
    StandingsPage page = season_page();
    page.standings.drivers[0].name += "\xff";  // not UTF-8: replaced where the answer is written
    const json doc = json::parse(standings_json(page).dump(-1, ' ', false, json::error_handler_t::replace));
    EXPECT_EQ(doc["season"], (json{{"id", 7}, {"name", "Winter <Cup>"}}));
    EXPECT_EQ(doc["points_system"], "12.5 8 5 2 1");
    EXPECT_EQ(doc["options"], json::parse(R"({"best_of":0,"drop_worst":1,"min_starts":2,"tie_breaks":["count_back"],
                                             "team_best_drivers":0})"));
    EXPECT_EQ(doc["provisional"], true);
    EXPECT_EQ(doc["events"][2],
              (json{{"id", 102}, {"name", formula_event}, {"closes_at", "2027-01-24T18:00:00Z"}, {"final", false}}));
    const json& second = doc["drivers"][1];
    EXPECT_EQ(second["position"], 2);
    EXPECT_EQ(second["name"], script_name);
    EXPECT_EQ(second["points"].get<double>(), 17.5);
    EXPECT_EQ(second["deducted"], 3);
    EXPECT_EQ(second["separation"], "points");
    EXPECT_EQ(second["events"], json::parse(R"([
        {"event_id":100,"position":1,"points":12.5,"mark":"counted"},
        {"event_id":101,"position":2,"points":8,"mark":"dropped"},
        {"event_id":102,"position":2,"points":8,"mark":"counted"}])"));
    EXPECT_EQ(doc["drivers"][0]["name"], quoted_name + "\xef\xbf\xbd");
    EXPECT_EQ(doc["drivers"][2]["separation"], "count_back");
    const json& unclassified = doc["drivers"][5];
    EXPECT_TRUE(unclassified["position"].is_null());
    EXPECT_EQ(unclassified["classified"], false);
    EXPECT_EQ(unclassified["separation"], "shared");
    EXPECT_TRUE(unclassified["events"][0]["position"].is_null());
    EXPECT_EQ(unclassified["events"][0]["mark"], "not_started");
    EXPECT_EQ(doc["teams"][1], json::parse(R"({"position":2,"team":"<b>Red</b>","points":28.5,"separation":"points",
        "events":[{"event_id":100,"points":12.5},{"event_id":101,"points":8},{"event_id":102,"points":8}]})"));
    const json deduction = {{"entrant_id", 1},
                            {"points", 3},
                            {"reason", "Blocking in the <b>pit</b> lane"},
                            {"by", "Steward \"Jo\""},
                            {"at", "2027-01-18T09:30:00Z"}};
    EXPECT_EQ(doc["deductions"], json::array({deduction}));
}

TEST(StandingsPaths, ClassesGoInTheQueryEncoded) {
    const struct {
        std::string class_name, suffix, path;
    } cases[] = {
        {"", "", "/seasons/7/standings"},
        {"", ".json", "/seasons/7/standings.json"},
        {"GT", "/embed", "/seasons/7/standings/embed?class=GT"},
        {"a&b=c d/#?", ".csv", "/seasons/7/standings.csv?class=a%26b%3Dc%20d%2F%23%3F"},
        {"Ünï", "", "/seasons/7/standings?class=%C3%9Cn%C3%AF"},
    };
    for (const auto& c : cases) EXPECT_EQ(standings_path(7, c.class_name, c.suffix), c.path) << c.class_name;
}

}  // namespace
}  // namespace quelbix::server
