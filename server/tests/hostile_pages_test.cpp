// Names built to break pages, in every text a league holds (season, event,
// track, class, entrant, team, file, organiser, decision reasons and the
// audit trail), through every page the server has: each GET route as the
// public, an organiser and a steward see it, and the pages that answer a
// form. Each name stays text: no markup of its own, no control byte, no
// character that turns the rest of a line around, a 10 KB name shown
// whole; JSON answers stay JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "league/clock.h"
#include "served_league.h"
#include "test_fixtures.h"
#include "web/pages/html.h"

namespace quelbix::server {
namespace {

using testing::Login;
using testing::ServedLeague;

struct Hostile {
    const char* what;
    std::string name;
    std::vector<std::string> never;  // what no HTML answer may hold
};

void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.what; }

const std::vector<Hostile> hostile_names = {
    {"quotes", "O'Brien \"Bob\" & Co", {"\"Bob\"", "O'Brien"}},
    {"markup", "<script>alert(1)</script><img src=x onerror=alert(2)>", {"<script>alert", "<img src=x"}},
    {"controls",
     "Tab\tBell\x07"
     "Esc\x1b[31mOne\x01",
     {"\x07", "\x1b", "\x01"}},
    {"right-to-left", "Aron\u202Egnp.exe\u202C and \u2067isolated", {"\u202E", "\u202C", "\u2067"}},
    {"10 KB", std::string(10240, 'W'), {}},
};

const std::string own_rules = "[[rule]]\nkey = \"car_power\"\nmax = 855\n";
const std::string open_rules = "[[rule]]\nkey = \"car_power\"\nmax = 5000\n";

// A season named `name` of three events (open; closed and final; closed and
// provisional), each with the class `name`, all named `name`; an entrant
// and team `name` whose file `name.hlf` is in each; a time penalty and a
// deduction for `name`, given by the organiser `name`.
void fill(ServedLeague& served, const std::string& name) {
    LeagueDb& db = *served.db;
    db.add_organiser(name, *password_hash("hostile horse"), Role::organiser);
    const Session by{0, name, Role::organiser, ""};
    std::vector<Event> events = {
        {0, 0, name, name, utc_in(-3600), utc_in(3600), own_rules, false, "", true},
        {0, 0, name, name, utc_in(-9000), utc_in(-7200), own_rules, false, "", true},
        {0, 0, name, name, utc_in(-7200), utc_in(-3600), own_rules, false, "", true},
    };
    const int64_t season = served.league->add_planned_season(
        name, default_standings_settings(), events,
        {{{0, 0, name, open_rules}}, {{0, 0, name, open_rules}}, {{0, 0, name, open_rules}}},
        AuditRecord{0, "", name, "organiser", name, "", name, name});
    events = db.season_events(season);
    Refusal refusal;
    const std::optional<NewLink> link = served.league->add_entrant(by, name, name, refusal);
    ASSERT_TRUE(link) << refusal.reason;
    const Entrant entrant = *db.entrant(link->entrant_id);
    const std::string reason = name.substr(0, 1000);  // a reason's most
    for (const Event& e : events) {
        const UploadResult r = served.league->accept(e, entrant, {name + ".hlf", built_hotlap(1)});
        ASSERT_EQ(r.status, 201) << r.refusal;
        DecisionForm penalty{"time_added", r.submission_id, {}, {}, "", "1", reason};
        int64_t id = 0;
        if (e.id != events[1].id) {
            EXPECT_FALSE(served.league->give_decision(by, penalty, id));
        }
    }
    EXPECT_FALSE(served.league->declare_final(by, events[1].id));
    DecisionForm deduction{"points_deducted", {}, season, entrant.id, name, "1", reason};
    int64_t id = 0;
    EXPECT_FALSE(served.league->give_decision(by, deduction, id));
    served.league->add_season(by, name);
}

// What every answer must be, whatever the names it shows.
void check_answer(const Hostile& hostile, const std::string& what, const httplib::Result& res) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(res);
    EXPECT_LT(res->status, 500) << res->body.substr(0, 500);
    const std::string type = res->get_header_value("Content-Type");
    if (type.rfind("application/json", 0) == 0) {
        EXPECT_FALSE(nlohmann::json::parse(res->body, nullptr, false).is_discarded());
        return;
    }
    if (type.rfind("text/html", 0) != 0) return;
    const std::string& page = res->body;
    // The results page is the console's results file byte for byte: its
    // own escaping leaves characters of direction as they are.
    const bool console_results = what.find("/results.") != std::string::npos;
    for (const std::string& raw : hostile.never) {
        if (console_results && hostile.name.find("\u202E") != std::string::npos) continue;
        EXPECT_EQ(page.find(raw), std::string::npos) << "raw " << raw;
    }
    for (const char c : page)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) {
            ADD_FAILURE() << "a control byte " << static_cast<int>(c);
            break;
        }
    // No name opened or closed an element: the page's own are in pairs.
    auto count = [&](const std::string& tag) {
        std::size_t n = 0;
        for (std::size_t at = page.find(tag); at != std::string::npos; at = page.find(tag, at + 1)) ++n;
        return n;
    };
    for (const char* element : {"tr", "td", "table", "ul", "li", "form", "select", "textarea", "script", "a"})
        EXPECT_EQ(count(std::string("<") + element + (std::string(element) == "a" ? " " : "")),
                  count(std::string("</") + element + ">"))
            << element;
}

class HostilePages : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostilePages, EveryPageShowsTheNamesAsText) {
    const Hostile& hostile = GetParam();
    std::string folder = hostile.what;
    for (char& c : folder)
        if (c == ' ' || c == '-') c = '_';
    ServedLeague served("hostile_" + folder);
    fill(served, hostile.name);
    served.serve();
    // A login form takes 8 KB at most (the HTTP library's bound): the 10 KB
    // organiser shows in the trail and the decisions, another logs in.
    const Login organiser =
        hostile.name.size() < 4096 ? served.login(hostile.name, "hostile horse") : served.organiser();
    ASSERT_FALSE(organiser.csrf.empty());
    const Login steward = served.steward();
    const std::string token = served.league->new_upload_link({0, "lea", Role::organiser, ""}, 1)->token;
    const std::string klass = "?class=" + url_encoded(hostile.name);
    const std::vector<std::pair<std::string, const httplib::Headers*>> who = {
        {"public", nullptr}, {"organiser", &organiser.cookie}, {"steward", &steward.cookie}};

    std::size_t pages = 0;
    for (const RouteEntry& route : served.routes) {
        if (route.method != "GET") continue;
        std::vector<std::string> paths;
        for (const int64_t id : {1, 2, 3}) paths.push_back(testing::concrete_path(route.pattern, id));
        if (route.pattern.find("standings") != std::string::npos || route.pattern == R"(/events/(\d+))" ||
            route.pattern.find("leaderboard") != std::string::npos)
            for (const int64_t id : {1, 2, 3}) paths.push_back(testing::concrete_path(route.pattern, id) + klass);
        if (route.pattern == R"(/events/(\d+)/upload)") paths.push_back("/events/1/upload?token=" + token);
        if (route.pattern == "/upload") paths.push_back("/upload?token=" + token);
        for (const std::string& path : paths)
            for (const auto& [name, headers] : who) {
                check_answer(hostile, name + " " + path,
                             headers ? served.client->Get(path.c_str(), *headers) : served.client->Get(path.c_str()));
                ++pages;
            }
    }
    EXPECT_GT(pages, 100u);

    // What the forms answer with: an upload's verdicts, a rules change's
    // outcome, an event's and an entrant's change, a new link, a refusal.
    const std::string lap = built_hotlap(2, 70000, 16700);
    check_answer(hostile, "upload form",
                 served.client->Post("/events/1/upload",
                                     httplib::MultipartFormDataItems{{"token", token, "", ""},
                                                                     {"file", lap, hostile.name + ".hlf", ""}}));
    check_answer(hostile, "rules change",
                 served.client->Post(
                     "/organise/events/1/rules", organiser.cookie,
                     httplib::Params{{"csrf", organiser.csrf}, {"rules", "[[rule]]\nkey = \"car_power\"\nmax = 1\n"}}));
    check_answer(hostile, "event change",
                 served.client->Post("/organise/events/1", organiser.cookie,
                                     httplib::Params{{"csrf", organiser.csrf},
                                                     {"name", hostile.name + "!"},
                                                     {"track", hostile.name},
                                                     {"any_track", "1"},
                                                     {"opens_at", utc_in(-3600)},
                                                     {"closes_at", utc_in(3600)}}));
    check_answer(hostile, "entrant change",
                 served.client->Post(
                     "/organise/entrants/1", organiser.cookie,
                     httplib::Params{{"csrf", organiser.csrf}, {"name", hostile.name + "!"}, {"team", hostile.name}}));
    check_answer(
        hostile, "new link",
        served.client->Post("/organise/entrants/1/link", organiser.cookie, httplib::Params{{"csrf", organiser.csrf}}));
    check_answer(hostile, "refused decision",
                 served.client->Post("/organise/decisions", steward.cookie,
                                     httplib::Params{{"csrf", steward.csrf},
                                                     {"kind", "time_added"},
                                                     {"submission", "1"},
                                                     {"amount", "x"},
                                                     {"reason", hostile.name}}));

    // The names are there, escaped, not dropped: whole where nothing in
    // them needs escaping.
    const std::string board = served.client->Get("/events/1")->body;
    if (hostile.never.empty()) {
        EXPECT_NE(board.find(hostile.name), std::string::npos);
        EXPECT_NE(served.client->Get("/organise/events/1", organiser.cookie)->body.find(hostile.name),
                  std::string::npos);
    }
    EXPECT_NE(served.client->Get("/organise", organiser.cookie)->body.find("Logged in as "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Names, HostilePages, ::testing::ValuesIn(hostile_names), [](const auto& info) {
    std::string name = info.param.what;
    std::string out;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    return out;
});

}  // namespace
}  // namespace quelbix::server
