// The pages read the league in a fixed number of statements: the same for
// one submission (one entrant, one decision, one deduction) as for two
// hundred of each. A query per row would make the counts part.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "league/clock.h"
#include "league/secrets.h"
#include "served_league.h"

namespace quelbix::server {
namespace {

using testing::ServedLeague;

// Ids of the season fill creates and of its one event.
struct Filled {
    int64_t season = 0, event = 0;
};

// A season with one closed event of `count` submissions by as many
// entrants, each with a time penalty, a points deduction and a class
// verdict; the verdicts name a broken rule.
Filled fill(ServedLeague& served, int count) {
    LeagueDb& db = *served.db;
    const AuditRecord audit{0, "2026-01-01T00:00:00Z", "lea", "organiser", "test", "", "", ""};
    // Closed an hour ago; its id and season fields are 0 here, and the ids are read back after the
    // season is added.
    Event event{
        0,    0,  "Round 1", "Monza", utc_in(-7200), utc_in(-3600), "[[rule]]\nkey = \"car_power\"\nmax = 855\n",
        true, "", false};
    Filled filled;
    // Adds the season with this event and one class, open, whose car_power limit is 5000 rather
    // than 855.
    filled.season = db.add_season_with_events("Season", "", {event},
                                              {{{0, 0, "open", "[[rule]]\nkey = \"car_power\"\nmax = 5000\n"}}}, audit);
    // at(0) throws if no event came back, which fails the test at once.
    filled.event = db.season_events(filled.season).at(0).id;
    const int64_t open_class = db.classes(filled.event).at(0).id;
    for (int i = 0; i < count; ++i) {
        // Teams cycle through 7 names (i % 7), so they repeat once count passes 7.
        const int64_t entrant = db.add_entrant("Driver " + std::to_string(i), "Team " + std::to_string(i % 7));
        // Only the first entrant has a token; the /upload page sends it URL-encoded in its query.
        if (i == 0) db.add_token(entrant, token_hash("a driver's token"));
        Submission s;
        s.event_id = filled.event;
        s.entrant_id = entrant;
        s.sha256 = "file" + std::to_string(i);
        s.file_name = "lap" + std::to_string(i) + ".hlf";
        s.received_at = utc_in(-5000);
        // Even-numbered submissions are allowed and odd ones are not, so both kinds are on the
        // pages.
        s.allowed = i % 2 == 0;
        s.lap_ms = 70000 + i;
        // The overall verdict fails on car_power 900 against 855, while the open class's result
        // below passes.
        s.verdict =
            R"({"passed":false,"broken":[{"key":"car_power","value":900,"test":"at most 855","message":null}]})";
        s.analysis = "{}";
        // .first is the new submission's id, which the time penalty names.
        const int64_t id =
            db.add_submission(s, {{open_class, true, 70000 + i, R"({"passed":true,"broken":[]})"}}).first;
        Decision penalty;
        penalty.kind = DecisionKind::time_added;
        penalty.submission_id = id;
        penalty.event_id = filled.event;
        penalty.entrant_id = entrant;
        penalty.amount = 1000;
        penalty.reason = "track limits";
        penalty.given_by = "sam";
        penalty.given_at = utc_in(-3000);
        db.add_decision(penalty, audit);
        Decision deduction;
        deduction.kind = DecisionKind::points_deducted;
        deduction.season_id = filled.season;
        deduction.entrant_id = entrant;
        // Odd entrants lose points in class open, and even ones with an empty class name.
        deduction.class_name = i % 2 ? "open" : "";
        deduction.amount = 100;
        deduction.reason = "unsafe rejoin";
        deduction.given_by = "sam";
        deduction.given_at = utc_in(-3000);
        db.add_decision(deduction, audit);
    }
    return filled;
}

// Statements each page ran, by path; and that each answered 200 showing
// every one of the league's `count` submissions or entrants where it lists
// them.
std::map<std::string, uint64_t> statements_of_pages(int count) {
    // Each count gets its own league, named after it, so the runs for 1 and 200 share no rows.
    ServedLeague served("queries_" + std::to_string(count));
    const Filled filled = fill(served, count);
    served.serve();
    const testing::Login lea = served.organiser(), sam = served.steward();
    const std::string event = std::to_string(filled.event), season = std::to_string(filled.season);
    struct Page {
        std::string path;
        const httplib::Headers* who;
        std::string listed;  // in the page once per submission or entrant
    };
    const httplib::Headers nobody;
    // An empty listed string skips the count check for that page.
    const std::vector<Page> pages = {
        {"/organise", &lea.cookie, "<li><a href=\"/organise/entrants/"},
        {"/organise", &sam.cookie, ""},
        {"/organise/events/" + event, &lea.cookie, "/file\">file</a>"},
        {"/organise/events/" + event, &sam.cookie, "track limits"},
        {"/organise/seasons/" + season, &lea.cookie, "unsafe rejoin"},
        {"/organise/seasons/" + season, &sam.cookie, "<option value=\""},
        {"/organise/audit", &sam.cookie, ""},
        {"/organise/accounts", &lea.cookie, ""},
        {"/organise/entrants/1", &lea.cookie, ""},
        {"/upload?token=a%20driver%27s%20token", &nobody, ""},
        {"/events/" + event, &nobody, ""},
        {"/events/" + event + "?class=open", &nobody, ""},
        {"/api/v1/events/" + event + "/leaderboard", &nobody, ""},
        {"/api/v1/events/" + event + "/leaderboard?class=open", &nobody, "\"driver\""},
        {"/seasons/" + season + "/standings", &nobody, ""},
        {"/seasons/" + season + "/standings?class=open", &nobody, "<tr><td class=\"num\">"},
        {"/", &nobody, ""},
        {"/seasons", &nobody, ""},
    };
    std::map<std::string, uint64_t> statements;
    for (const Page& page : pages) {
        SCOPED_TRACE(page.path);
        // The difference of statements_run around a single request; nothing else queries the
        // database meanwhile.
        const uint64_t before = served.db->statements_run();
        const auto res = served.client->Get(page.path.c_str(), *page.who);
        const uint64_t run = served.db->statements_run() - before;
        EXPECT_TRUE(res && res->status == 200);
        if (!res) continue;
        if (!page.listed.empty()) {
            std::size_t found = 0;
            // Searching again from at + 1 counts every occurrence, overlapping ones included.
            for (std::size_t at = res->body.find(page.listed); at != std::string::npos;
                 at = res->body.find(page.listed, at + 1))
                ++found;
            EXPECT_GE(found, static_cast<std::size_t>(count)) << page.listed;
        }
        // Tells the organiser's and steward's reads of one path apart by comparing header
        // pointers.
        const std::string who = page.who == &lea.cookie ? " (organiser)" : page.who == &sam.cookie ? " (steward)" : "";
        statements[page.path + who] = run;
    }
    return statements;
}

TEST(PageQueries, APageRunsAsManyStatementsForTwoHundredSubmissionsAsForOne) {
    const std::map<std::string, uint64_t> one = statements_of_pages(1), many = statements_of_pages(200);
    // Equal maps need the same pages with the same statement count for each, for 1 and for 200
    // submissions.
    EXPECT_EQ(one, many);
    for (const auto& [page, run] : one) {
        ::testing::Test::RecordProperty(page, static_cast<int>(run));
        // No page may run more than 8 statements.
        EXPECT_LE(run, 8u) << page;
    }
}

}  // namespace
}  // namespace quelbix::server
