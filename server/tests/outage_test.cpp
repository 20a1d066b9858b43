// The league's database out of reach: every route that needs it answers
// 503 with Retry-After (never a 400 or a 500 that hides it), whether the
// whole database is gone or only its writes fail; and with writes failing,
// every page still reads, sessions included (reading a session writes
// nothing).
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "db/storage/sqlite_database.h"
#include "league/clock.h"
#include "served_league.h"
#include "test_fixtures.h"

namespace quelbix::server {
namespace {

using testing::Login;
using testing::ServedLeague;

// A SQLite league that can be taken down: all of it, or its writes only.
class FailingDatabase : public sql::SqliteDatabase {
public:
    // nothing lets every access through, writes refuses only write access, and everything refuses
    // both; the tests switch between them while the server is running.
    enum class Down { nothing, writes, everything };
    // Keeps a reference to the test's atomic, so the atomic must outlive this database; both tests
    // declare it before the ServedLeague that owns the database, and it outlives the inner block.
    FailingDatabase(const std::string& path, std::atomic<Down>& down) : SqliteDatabase(path), down_(down) {}

protected:
    // Checked on each lend: sql::Unavailable is thrown before the base call, so no work runs, and
    // with Down::writes a read access still reaches SQLite.
    void lend(Access access, Work work, void* context) override {
        // Loaded once, so both comparisons see the same state even if the test thread changes it
        // in between.
        const Down down = down_.load();
        if (down == Down::everything || (down == Down::writes && access == Access::write))
            throw sql::Unavailable("the test took the database down");
        SqliteDatabase::lend(access, work, context);
    }

private:
    // The test's switch; this class only reads it and never resets it.
    std::atomic<Down>& down_;
};

using Down = FailingDatabase::Down;

// The rules text of every event fill creates; the writes test also sends it as an event's rules
// form, with a new event, and as the own.toml part of the season import.
const std::string own_rules = "[[rule]]\nkey = \"car_power\"\nmax = 855\n";

// What the test's league holds, by id.
struct League {
    // The plain token for the API's Bearer header and the upload form's token field; the database
    // is given only token_hash of it.
    std::string token;  // entrant 1's upload link
};

// Season 1: event 1, open, with submission 1 and its decision 1. Season 2:
// event 2 closed, event 3 closed and final. Entrant 1 with a link.
League fill(ServedLeague& served) {
    LeagueDb& db = *served.db;
    const AuditRecord audit{0, "2026-01-01T00:00:00Z", "lea", "organiser", "test", "", "", ""};
    // fill assumes an empty database that numbers rows from 1: the submission and the decision
    // below name event 1 and submission 1 by number, and the writes test posts to event 2, event
    // 3, decision 1 and season 2.
    const int64_t first = db.add_season("One");
    // Opens an hour before now and closes an hour after, so event 1 is open for uploads.
    db.add_event(Event{0, first, "Open", "A1-Ring", utc_in(-3600), utc_in(3600), own_rules, false, "", false});
    const int64_t second = db.add_season("Two");
    // Closed an hour ago and not final; the writes test posts /organise/events/2/final against it.
    db.add_event(Event{0, second, "Closed", "Imola", utc_in(-7200), utc_in(-3600), own_rules, false, "", false});
    // Unlike the other adds, its result is dereferenced and kept as the id for set_final.
    const int64_t final_event =
        *db.add_event(Event{0, second, "Final", "Imola", utc_in(-7200), utc_in(-3600), own_rules, false, "", false});
    // Makes event 3 final, the event the writes test asks to reopen.
    db.set_final(final_event, utc_in(-60), R"({"classes":[]})", audit);
    League league;
    league.token = new_token();
    // Entrant 1, whose link the writes test asks to renew, revoke, withdraw and reinstate.
    const int64_t entrant = db.add_entrant("Aron", "");
    db.add_token(entrant, token_hash(league.token));
    // Submission 1 of the open event: allowed, passed, with a 71000 ms lap.
    Submission s;
    s.event_id = 1;
    s.entrant_id = entrant;
    s.sha256 = "aa";
    s.file_name = "a.hlf";
    s.received_at = utc_now();
    s.allowed = true;
    s.lap_ms = 71000;
    s.verdict = R"({"passed":true,"broken":[]})";
    s.analysis = "{}";
    db.add_submission(s, {});
    // A time_added decision of 1000 on submission 1; as decision 1 it is the one the writes test
    // withdraws.
    Decision d;
    d.kind = DecisionKind::time_added;
    d.submission_id = 1;
    d.event_id = 1;
    d.entrant_id = entrant;
    d.amount = 1000;
    d.reason = "track limits";
    d.given_by = "sam";
    d.given_at = utc_now();
    db.add_decision(d, audit);
    return league;
}

// GET ignores form and parts; a POST is sent multipart when parts are given, otherwise as an
// encoded form. The first test passes no parts, so each of its POSTs is a form.
httplib::Result send(ServedLeague& served, const RouteEntry& route, const std::string& path,
                     const httplib::Headers& headers, const httplib::Params& form,
                     const httplib::MultipartFormDataItems& parts = {}) {
    if (route.method == "GET") return served.client->Get(path.c_str(), headers);
    if (!parts.empty()) return served.client->Post(path.c_str(), headers, parts);
    return served.client->Post(path.c_str(), headers, form);
}

// Routes that never read the database: the login form, static files, the
// analyser's page and the API's description, and an upload link's page sent
// without a token.
bool needs_no_database(const RouteEntry& route) {
    // rfind(prefix, 0) == 0 is a starts-with test, so any /static/ or /analyse pattern matches;
    // the OpenAPI route is compared in its escaped regex form, as route patterns are regexes.
    return route.method == "GET" && (route.pattern == "/login" || route.pattern.rfind("/static/", 0) == 0 ||
                                     route.pattern.rfind("/analyse", 0) == 0 ||
                                     route.pattern == R"(/api/v1/openapi\.json)" || route.pattern == "/upload");
}

TEST(Outage, EveryRouteAnswers503WithRetryAfterWhileTheDatabaseIsOutOfReach) {
    // Starts with nothing down, so fill and the organiser's login can write; the outage begins
    // only after both.
    std::atomic<Down> down{Down::nothing};
    // The process id in the name gives concurrent test processes their own files.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quelbix_outage_all_" + std::to_string(::getpid()) + ".sqlite"))
            .string();
    {
        ServedLeague served("outage_all", std::make_unique<FailingDatabase>(path, down));
        fill(served);
        served.serve();
        // The login needs the database, so it happens before the outage; its cookie and CSRF token
        // are then sent to every route.
        const Login lea = served.organiser();
        ASSERT_FALSE(lea.csrf.empty());
        // From here on every access throws, reads included.
        down = Down::everything;
        // An empty route table would let the loop pass without checking anything.
        ASSERT_FALSE(served.routes.empty());
        for (const RouteEntry& route : served.routes) {
            SCOPED_TRACE(route.method + " " + route.pattern);
            // Each route gets id 1 in its path and one shared form with csrf, name and password,
            // so a route that checks these fields before it touches the database still finds them.
            const auto res = send(served, route, testing::concrete_path(route.pattern, 1), lea.cookie,
                                  {{"csrf", lea.csrf}, {"name", "x"}, {"password", "organiser horse"}});
            // No result means no HTTP answer came back at all, and the loop stops there.
            ASSERT_TRUE(res);
            // These routes only have to stay below 500.
            if (needs_no_database(route)) {
                EXPECT_LT(res->status, 500);
                continue;
            }
            EXPECT_EQ(res->status, 503) << res->body;
            EXPECT_EQ(res->get_header_value("Retry-After"), "5");
            EXPECT_NE(res->body.find("out of reach"), std::string::npos) << res->body;
        }
        // The switch is reset while the league is still served, and /organise must answer 200
        // again without a restart.
        down = Down::nothing;
        EXPECT_EQ(served.client->Get("/organise", lea.cookie)->status, 200) << "back as soon as the database is";
    }
    // The database file and any -wal and -shm files beside it, removed after the inner block has
    // destroyed the league; remove returns false for a file that is not there.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// With the database taking reads but no writes, each change a form or the
// API sends is 503 (an event added to a season there is, too: it was once
// answered "No such season"), and every page still answers from what it
// reads.
TEST(Outage, ChangesAnswer503WhileWritesFailAndPagesStillRead) {
    std::atomic<Down> down{Down::nothing};
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quelbix_outage_writes_" + std::to_string(::getpid()) + ".sqlite"))
            .string();
    {
        ServedLeague served("outage_writes", std::make_unique<FailingDatabase>(path, down));
        const League league = fill(served);
        served.serve();
        const Login lea = served.organiser();
        // From here on only Access::write lends throw.
        down = Down::writes;

        // Its event names its rules as own.toml, which the import request sends beside it as a
        // part with that file name.
        const std::string season_file =
            "season = \"2028\"\n[[event]]\nname = \"R\"\ntrack = \"A1-Ring\"\n"
            "opens = 2028-01-01T00:00:00Z\ncloses = 2028-01-02T00:00:00Z\n"
            "rules = \"own.toml\"\n";
        // One lap file, sent to both upload routes.
        const std::string lap = built_hotlap(1);
        // pattern is the route's regex as registered and is what the coverage check compares; path
        // is the concrete URL that is posted.
        struct Change {
            std::string pattern, path;
            httplib::Params form;
            httplib::MultipartFormDataItems parts;
            httplib::Headers headers;
        };
        // The login carries no cookie, and the two upload routes authenticate by token, one as a
        // Bearer header and one as a form part, not by lea's session.
        const std::vector<Change> changes = {
            {"/login", "/login", {{"name", "lea"}, {"password", "organiser horse"}}, {}, {}},
            {"/logout", "/logout", {{"csrf", lea.csrf}}, {}, lea.cookie},
            {"/organise/entrants",
             "/organise/entrants",
             {{"csrf", lea.csrf}, {"name", "Kai"}, {"team", ""}},
             {},
             lea.cookie},
            {R"(/organise/entrants/(\d+)/link)", "/organise/entrants/1/link", {{"csrf", lea.csrf}}, {}, lea.cookie},
            {R"(/organise/entrants/(\d+)/revoke)", "/organise/entrants/1/revoke", {{"csrf", lea.csrf}}, {}, lea.cookie},
            {R"(/organise/entrants/(\d+))",
             "/organise/entrants/1",
             {{"csrf", lea.csrf}, {"name", "Aron V"}, {"team", ""}},
             {},
             lea.cookie},
            {R"(/organise/entrants/(\d+)/withdraw)",
             "/organise/entrants/1/withdraw",
             {{"csrf", lea.csrf}},
             {},
             lea.cookie},
            {R"(/organise/entrants/(\d+)/reinstate)",
             "/organise/entrants/1/reinstate",
             {{"csrf", lea.csrf}},
             {},
             lea.cookie},
            {R"(/organise/events/(\d+))",
             "/organise/events/1",
             {{"csrf", lea.csrf},
              {"name", "R"},
              {"track", "A1-Ring"},
              {"opens_at", "2028-01-01T00:00:00Z"},
              {"closes_at", "2028-01-02T00:00:00Z"}},
             {},
             lea.cookie},
            {R"(/organise/events/(\d+)/remove)", "/organise/events/1/remove", {{"csrf", lea.csrf}}, {}, lea.cookie},
            {"/organise/accounts/password",
             "/organise/accounts/password",
             {{"csrf", lea.csrf},
              {"current", "organiser horse"},
              {"password", "another horse"},
              {"again", "another horse"}},
             {},
             lea.cookie},
            {R"(/organise/accounts/(\d+)/password)",
             "/organise/accounts/2/password",
             {{"csrf", lea.csrf}, {"password", "another horse"}},
             {},
             lea.cookie},
            {R"(/organise/accounts/(\d+)/remove)", "/organise/accounts/2/remove", {{"csrf", lea.csrf}}, {}, lea.cookie},
            {"/organise/seasons", "/organise/seasons", {{"csrf", lea.csrf}, {"name", "Three"}}, {}, lea.cookie},
            {"/organise/seasons/import",
             "/organise/seasons/import",
             {},
             {{"csrf", lea.csrf, "", ""}, {"season", season_file, "s.toml", ""}, {"rules", own_rules, "own.toml", ""}},
             lea.cookie},
            {"/organise/events",
             "/organise/events",
             {{"csrf", lea.csrf},
              {"season", "1"},
              {"name", "R"},
              {"track", "A1-Ring"},
              {"opens_at", "2028-01-01T00:00:00Z"},
              {"closes_at", "2028-01-02T00:00:00Z"},
              {"rules", own_rules}},
             {},
             lea.cookie},
            {R"(/organise/events/(\d+)/rules)",
             "/organise/events/1/rules",
             {{"csrf", lea.csrf}, {"rules", own_rules}},
             {},
             lea.cookie},
            {"/organise/decisions",
             "/organise/decisions",
             {{"csrf", lea.csrf}, {"kind", "disqualified"}, {"submission", "1"}, {"reason", "cut"}},
             {},
             lea.cookie},
            {R"(/organise/decisions/(\d+)/withdraw)",
             "/organise/decisions/1/withdraw",
             {{"csrf", lea.csrf}},
             {},
             lea.cookie},
            {R"(/organise/events/(\d+)/final)", "/organise/events/2/final", {{"csrf", lea.csrf}}, {}, lea.cookie},
            {R"(/organise/events/(\d+)/reopen)",
             "/organise/events/3/reopen",
             {{"csrf", lea.csrf}, {"reason", "protest"}},
             {},
             lea.cookie},
            {R"(/organise/seasons/(\d+)/standings)",
             "/organise/seasons/1/standings",
             {{"csrf", lea.csrf}, {"points", "motogp"}},
             {},
             lea.cookie},
            {R"(/organise/seasons/(\d+)/reopen-points)",
             "/organise/seasons/2/reopen-points",
             {{"csrf", lea.csrf}, {"reason", "vote"}},
             {},
             lea.cookie},
            {R"(/api/v1/events/(\d+)/submissions)",
             "/api/v1/events/1/submissions",
             {},
             {{"file", lap, "lap.hlf", "application/octet-stream"}},
             {{"Authorization", "Bearer " + league.token}}},
            {R"(/events/(\d+)/upload)",
             "/events/1/upload",
             {},
             {{"token", league.token, "", ""}, {"file", lap, "lap.hlf", "application/octet-stream"}},
             {}},
        };
        // Patterns sent here; every POST route must be among them, so a POST route added to the
        // server fails this test until it is added to this list.
        std::set<std::string> covered;
        for (const Change& c : changes) {
            SCOPED_TRACE(c.path);
            covered.insert(c.pattern);
            // Multipart when the change carries parts, otherwise an encoded form, as send does in
            // the first test.
            const auto res = c.parts.empty() ? served.client->Post(c.path.c_str(), c.headers, c.form)
                                             : served.client->Post(c.path.c_str(), c.headers, c.parts);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 503) << res->body;
            EXPECT_EQ(res->get_header_value("Retry-After"), "5");
        }
        // POST routes are only checked for coverage, while each GET route, with id 1, must answer
        // below 500 from reads alone.
        for (const RouteEntry& route : served.routes) {
            SCOPED_TRACE(route.method + " " + route.pattern);
            if (route.method == "POST") {
                EXPECT_TRUE(covered.count(route.pattern)) << "a change this test does not send";
                continue;
            }
            // lea's cookie still names a session here because the logout above was answered 503.
            const auto res = served.client->Get(testing::concrete_path(route.pattern, 1).c_str(), lea.cookie);
            ASSERT_TRUE(res);
            EXPECT_LT(res->status, 500) << res->body;
        }
        EXPECT_EQ(served.client->Get("/organise", lea.cookie)->status, 200);
        // Reset before the league is destroyed at the end of the block.
        down = Down::nothing;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

}  // namespace
}  // namespace quelbix::server
