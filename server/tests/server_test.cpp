// The league server over loopback: a server started by each test on a free
// port of 127.0.0.1, and an HTTP client sending what drivers and browsers
// send. Uploads with tokens, every refusal with its status, the live
// leaderboard and its entity tag, escaping of names from strangers, and
// results that are byte for byte the console's.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "db/league_db.h"
#include "demo/demo.h"
#include "league/clock.h"
#include "league/file_store.h"
#include "league/secrets.h"
#include "league_round.h"
#include "round/results.h"
#include "round/round.h"
#include "test_fixtures.h"
#include "web/http/serve_loop.h"
#include "web/routes/routes.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string rules_text = "title = \"Round\"\n[[rule]]\nkey = \"car_power\"\nmax = 855\n";

// A submission of the shipped round's kind by car `car_id`.
std::string hotlap(int car_id, uint32_t lap_ms = 71299, uint16_t power_units = 16020) {
    return built_hotlap(car_id, lap_ms, power_units);
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secrets_ready());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quelbix_server_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        limits.uploads_per_minute = 5;
        limits.max_body = 1u << 20;
        limits.max_files = 3;
    }
    void TearDown() override {
        stop();
        fs::remove_all(folder_);
    }

    void start() {
        db_ = std::make_unique<LeagueDb>((folder_ / "league.sqlite").string());
        files_ = std::make_unique<FileStore>((folder_ / "files").string());
        league_ = std::make_unique<LeagueService>(*db_, *files_, limits);
        mount_routes(http_, *league_);
        port_ = http_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        loop_ = std::make_unique<ServeLoop>(http_);
        // The socket is bound: connections wait in its queue until the loop runs.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_read_timeout(20, 0);
    }
    void stop() {
        if (loop_) loop_->stop();
    }

    int64_t open_event(bool match_driver_name = true) {
        Event e{0,          db_->add_season("Season"), "Round 1", "A1-Ring", utc_in(-3600), utc_in(3600),
                rules_text, match_driver_name,         ""};
        return *db_->add_event(e);
    }
    // An entrant and a new token of theirs.
    std::string entrant(const std::string& name, int64_t* id = nullptr) {
        const int64_t entrant_id = db_->add_entrant(name, "Team");
        const std::string token = new_token();
        db_->add_token(entrant_id, token_hash(token));
        if (id) *id = entrant_id;
        return token;
    }

    httplib::Result upload(int64_t event, const std::string& token,
                           const std::vector<std::pair<std::string, std::string>>& files) {
        httplib::MultipartFormDataItems items;
        for (const auto& [name, bytes] : files) items.push_back({"file", bytes, name, "application/octet-stream"});
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        return client_->Post(("/api/v1/events/" + std::to_string(event) + "/submissions").c_str(), headers, items);
    }
    json leaderboard(int64_t event) {
        const auto res = client_->Get(("/api/v1/events/" + std::to_string(event) + "/leaderboard").c_str());
        EXPECT_TRUE(res);
        return res ? json::parse(res->body) : json();
    }

    ServerLimits limits;
    std::unique_ptr<LeagueDb> db_;
    std::unique_ptr<httplib::Client> client_;

private:
    fs::path folder_;
    std::unique_ptr<FileStore> files_;
    std::unique_ptr<LeagueService> league_;
    HttpServer http_;
    std::unique_ptr<ServeLoop> loop_;
    int port_ = 0;
};

TEST_F(ServerTest, AnUploadIsJudgedStoredOnceAndRanked) {
    start();
    EXPECT_EQ(db_->schema_version(), LeagueDb::known_schema_version());
    const int64_t event = open_event();
    const std::string aron = entrant("Aron Vestergaard");
    const std::string kai = entrant("Kai Lindqvist");

    auto res = upload(event, aron, {{"aron.hlf", hotlap(1)}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201) << res->body;
    const json first = json::parse(res->body)["submissions"][0];
    EXPECT_EQ(first["allowed"], true);
    EXPECT_EQ(first["laptime_ms"], 71299);

    // The same bytes again are the same submission.
    res = upload(event, aron, {{"again.hlf", hotlap(1)}});
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["submissions"][0]["submission"], first["submission"]);

    // Too much power: stored, not allowed, every broken rule named.
    res = upload(event, kai, {{"kai.hlf", hotlap(4, 70000, 16700)}});
    EXPECT_EQ(res->status, 201);
    const json broken = json::parse(res->body)["submissions"][0];
    EXPECT_EQ(broken["allowed"], false);
    EXPECT_EQ(broken["check"]["broken"][0]["key"], "car_power");

    const json board = leaderboard(event)["leaderboard"];
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]["driver"], "Aron Vestergaard");
    EXPECT_EQ(board[0]["laptime"], "1:11.299");
    EXPECT_EQ(board[0]["gpx_version"], "GP4 1.02");
    EXPECT_EQ(board[0]["aids"], "F2");
}

// Each refusal with its status and a message that says why.
TEST_F(ServerTest, UploadsAreRefusedWithAStatusThatSaysWhy) {
    start();
    const int64_t event = open_event();
    Event closed{0,    db_->add_season("Old"), "Round 0", "A1-Ring", utc_in(-7200), utc_in(-3600), rules_text, true, "",
                 false};
    const int64_t closed_event = *db_->add_event(closed);
    int64_t revoked_id = 0;
    const std::string revoked = entrant("Lio Marchetti", &revoked_id);
    db_->revoke_tokens(revoked_id);
    const std::string aron = entrant("Aron Vestergaard");

    struct Case {
        const char* what;
        int64_t event;
        std::string token;
        std::vector<std::pair<std::string, std::string>> files;
        int status;
        std::string message;  // part of the answer
    };
    const Case cases[] = {
        {"no token", event, "", {{"a.hlf", hotlap(1)}}, 401, "upload token is needed"},
        {"unknown token", event, new_token(), {{"a.hlf", hotlap(1)}}, 401, "not valid"},
        {"revoked token", event, revoked, {{"a.hlf", hotlap(2)}}, 401, "not valid"},
        {"window closed", closed_event, aron, {{"a.hlf", hotlap(1)}}, 403, "outside the event's window"},
        {"no such event", 999, aron, {{"a.hlf", hotlap(1)}}, 404, "no such event"},
        {"another driver's file",
         event,
         aron,
         {{"kai.hlf", hotlap(4)}},
         422,
         "the driver in the file, 'Kai Lindqvist', is not the entrant, 'Aron Vestergaard'"},
        {"not a game file", event, aron, {{"notes.txt", "just text"}}, 422, "not a game file"},
        {"too many files",
         event,
         aron,
         {{"1", hotlap(1)}, {"2", hotlap(1)}, {"3", hotlap(1)}, {"4", hotlap(1)}},
         413,
         "at most 3 files"},
        // Just over the limit: the server refuses it by its declared length
        // and reads what follows for a while (up to 1 MiB) before closing;
        // a body much larger would meet a closed connection, and this
        // client, which sends all before it reads, would miss the answer.
        {"too large",
         event,
         aron,
         {{"big.hlf", std::string((1u << 20) + 1, 'x')}},
         413,
         "larger than the server takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto res = upload(c.event, c.token, c.files);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status) << res->body;
        EXPECT_NE(res->body.find(c.message), std::string::npos) << res->body;
    }
    EXPECT_TRUE(leaderboard(event)["leaderboard"].empty());

    // The minute's allowance of one token (five, two spent on refusals
    // already counted above), then 429.
    int status = 0;
    for (int i = 0; i < 6 && status != 429; ++i) status = upload(event, aron, {{"a.hlf", hotlap(1)}})->status;
    EXPECT_EQ(status, 429);
}

// Equal times: the file that arrived first ranks first; each entrant once.
TEST_F(ServerTest, EqualTimesRankByArrivalAndEachEntrantOnce) {
    start();
    const int64_t event = open_event();
    const std::string tim = entrant("Tim Okonkwo");
    const std::string aron = entrant("Aron Vestergaard");
    EXPECT_EQ(upload(event, tim, {{"tim.hlf", hotlap(21, 71299)}})->status, 201);
    EXPECT_EQ(upload(event, aron, {{"slow.hlf", hotlap(1, 72000)}, {"fast.hlf", hotlap(1, 71299)}})->status, 201);
    const json board = leaderboard(event)["leaderboard"];
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0]["driver"], "Tim Okonkwo");
    EXPECT_EQ(board[1]["driver"], "Aron Vestergaard");
    EXPECT_EQ(board[1]["gap_ms"], 0);
}

// A poller gets 304 while nothing changed, and the new board after a lap.
TEST_F(ServerTest, TheLeaderboardAnswersNotModifiedUntilItChanges) {
    start();
    const int64_t event = open_event();
    const std::string aron = entrant("Aron Vestergaard");
    const std::string path = "/api/v1/events/" + std::to_string(event) + "/leaderboard";
    auto res = client_->Get(path.c_str());
    ASSERT_TRUE(res);
    const std::string tag = res->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    res = client_->Get(path.c_str(), {{"If-None-Match", tag}});
    EXPECT_EQ(res->status, 304);
    EXPECT_TRUE(res->body.empty());
    upload(event, aron, {{"a.hlf", hotlap(1)}});
    res = client_->Get(path.c_str(), {{"If-None-Match", tag}});
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("ETag"), tag);
}

// Names from strangers are text on every page; answers carry the headers
// that keep browsers from reading them any other way.
TEST_F(ServerTest, HostileNamesAreEscapedAndPagesCarryTheirSecurityHeaders) {
    start();
    Event e{0,    db_->add_season("S"), "<b>Round</b>", "A1-Ring", utc_in(-60), utc_in(3600), rules_text, false, "",
            false};
    const int64_t event = *db_->add_event(e);
    const std::string token = entrant("<script>alert(1)</script>=HYPERLINK(\"x\")");
    EXPECT_EQ(upload(event, token, {{"<img src=x>.hlf", hotlap(1)}})->status, 201);
    const std::string id = std::to_string(event);
    for (const std::string& path : std::vector<std::string>{"/", "/events/" + id, "/events/" + id + "/results.html"}) {
        SCOPED_TRACE(path);
        const auto res = client_->Get(path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body.find("<script>alert"), std::string::npos);
        EXPECT_EQ(res->body.find("<img"), std::string::npos);
        EXPECT_EQ(res->body.find("<b>Round"), std::string::npos);
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_NE(res->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
    }
    EXPECT_NE(client_->Get(("/events/" + std::to_string(event)).c_str())->body.find("&lt;script&gt;"),
              std::string::npos);
}

// The results of an event are what `quelbix --check --results` writes for
// the same files in the order they arrived.
TEST_F(ServerTest, ResultsAreTheConsolesForTheSameFiles) {
    start();
    const int64_t event = open_event();
    const std::vector<std::tuple<std::string, int, uint32_t, uint16_t>> laps = {
        {"tim.hlf", 21, 71299, 16020}, {"kai.hlf", 4, 70500, 16700}, {"aron.hlf", 1, 71100, 16020}};
    const fs::path folder = fs::temp_directory_path() / ("quelbix_server_results_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const RulesReading rules = parse_rules(rules_text, "r.toml");
    ASSERT_TRUE(rules.rules);
    std::vector<RoundEntry> entries;
    for (const auto& [name, car, lap, power] : laps) {
        const std::string bytes = hotlap(car, lap, power);
        const std::string token = entrant(car == 21 ? "Tim Okonkwo" : car == 4 ? "Kai Lindqvist" : "Aron Vestergaard");
        ASSERT_EQ(upload(event, token, {{name, bytes}})->status, 201);
        std::ofstream(folder / name, std::ios::binary) << bytes;
        entries.push_back(judge_file((folder / name).string(), *rules.rules));
        entries.back().file = name;  // the console names the file as given
    }
    const RoundRanking standings = rank_round(*rules.rules, entries);
    for (const auto& [kind, format] : {std::pair{"csv", ResultsFormat::csv}, std::pair{"html", ResultsFormat::html},
                                       std::pair{"json", ResultsFormat::json}}) {
        SCOPED_TRACE(kind);
        const auto res = client_->Get(("/events/" + std::to_string(event) + "/results." + kind).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, results_in(format, standings));
    }
    fs::remove_all(folder);
}

// The JSON API is what server/openapi.json says: the same routes, each
// answered by its own handler (not the server's "not found").
TEST_F(ServerTest, TheApiIsTheOneItsOpenApiFileDescribes) {
    start();
    std::ifstream in(QUELBIX_OPENAPI_FILE);
    ASSERT_TRUE(in);
    const json openapi = json::parse(in);
    std::set<std::pair<std::string, std::string>> described, served;
    for (const auto& [path, methods] : openapi["paths"].items())
        for (const auto& [method, operation] : methods.items()) {
            std::string upper = method;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            described.insert({upper, path});
        }
    for (const ApiRoute& r : api_routes()) served.insert({r.method, r.path});
    EXPECT_EQ(described, served);

    const int64_t event = open_event();
    for (const auto& [method, path] : served) {
        SCOPED_TRACE(method + " " + path);
        std::string concrete = path;
        if (const std::size_t at = concrete.find("{id}"); at != std::string::npos)
            concrete.replace(at, 4, std::to_string(event));
        const auto res = method == "GET" ? client_->Get(concrete.c_str()) : client_->Post(concrete.c_str());
        ASSERT_TRUE(res);
        EXPECT_NE(res->body.find('{'), std::string::npos) << res->body;  // JSON, not the server's page
        EXPECT_EQ(res->body.find("\"not found\""), std::string::npos) << res->body;
        std::string lower = method;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(openapi["paths"][path][lower]["responses"].contains(std::to_string(res->status)))
            << res->status << " is not described";
    }
}

// The session cookie's value in a login answer.
std::string session_of(const httplib::Result& res) {
    const std::string set = res->get_header_value("Set-Cookie");
    const std::string name = "qbx_session=";
    return set.rfind(name, 0) == 0 ? set.substr(name.size(), set.find(';') - name.size()) : std::string();
}

// The CSRF token a page's forms carry.
std::string csrf_in(const std::string& page) {
    const std::string mark = "name=\"csrf\" value=\"";
    const std::size_t at = page.find(mark);
    return at == std::string::npos ? std::string()
                                   : page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
}

// An organiser logs in, adds an entrant whose new link uploads, changes the
// rules (every stored file judged again), revokes the link and logs out;
// forms without the session's CSRF token, stale sessions and wrong
// passwords are refused.
TEST_F(ServerTest, AnOrganiserRunsTheLeagueBehindLoginAndCsrf) {
    start();
    db_->add_organiser("lea", *password_hash("correct horse"));
    const int64_t event = open_event();

    auto res = client_->Post("/login", httplib::Params{{"name", "lea"}, {"password", "wrong horse"}});
    EXPECT_EQ(res->status, 403);
    EXPECT_TRUE(res->get_header_value("Set-Cookie").empty());
    res = client_->Get("/organise");
    EXPECT_EQ(res->status, 303);
    EXPECT_EQ(res->get_header_value("Location"), "/login");

    res = client_->Post("/login", httplib::Params{{"name", "lea"}, {"password", "correct horse"}});
    EXPECT_EQ(res->status, 303);
    const std::string set_cookie = res->get_header_value("Set-Cookie");
    EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
    const httplib::Headers session{{"Cookie", "qbx_session=" + session_of(res)}};
    res = client_->Get("/organise", session);
    ASSERT_EQ(res->status, 200);
    const std::string csrf = csrf_in(res->body);
    ASSERT_FALSE(csrf.empty());

    // Without the token, or with another, nothing changes.
    EXPECT_EQ(client_->Post("/organise/seasons", session, httplib::Params{{"name", "X"}})->status, 403);
    EXPECT_EQ(client_->Post("/organise/seasons", session, httplib::Params{{"name", "X"}, {"csrf", "forged"}})->status,
              403);
    EXPECT_EQ(db_->seasons().size(), 1u);

    // A new entrant's link is shown once and uploads.
    res = client_->Post("/organise/entrants", session,
                        httplib::Params{{"name", "Aron Vestergaard"}, {"team", "Falcon"}, {"csrf", csrf}});
    ASSERT_EQ(res->status, 200);
    const std::string mark = "upload?token=";
    const std::size_t at = res->body.find(mark);
    ASSERT_NE(at, std::string::npos);
    const std::string token = res->body.substr(at + mark.size(), 43);
    const std::string link = "/events/" + std::to_string(event) + "/upload?token=" + token;
    res = client_->Get(link.c_str());
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("Sending as <strong>Aron Vestergaard</strong> (Falcon)"), std::string::npos) << res->body;
    EXPECT_EQ(upload(event, token, {{"aron.hlf", hotlap(1)}})->status, 201);

    // Stricter rules: the stored lap is judged again and leaves the board.
    res = client_->Post(("/organise/events/" + std::to_string(event) + "/rules").c_str(), session,
                        httplib::Params{{"rules", "[[rule]]\nkey = \"car_power\"\nmax = 800\n"}, {"csrf", csrf}});
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("aron.hlf: no longer allowed"), std::string::npos) << res->body;
    EXPECT_TRUE(leaderboard(event)["leaderboard"].empty());
    res = client_->Post(("/organise/events/" + std::to_string(event) + "/rules").c_str(), session,
                        httplib::Params{{"rules", "[[rule]]\nkey = \"car_powr\"\nmax = 1\n"}, {"csrf", csrf}});
    EXPECT_EQ(res->status, 400);  // refused rules change nothing

    // The organiser sees the submission's report and file; nobody else does.
    const int64_t id = db_->submissions(event).front().id;
    const std::string file_path = "/organise/submissions/" + std::to_string(id) + "/file";
    EXPECT_EQ(client_->Get(file_path.c_str())->status, 303);
    res = client_->Get(file_path.c_str(), session);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, hotlap(1));
    EXPECT_EQ(client_->Get(("/organise/submissions/" + std::to_string(id) + ".json").c_str(), session)->status, 200);

    // Revoked: the link uploads no more.
    const int64_t entrant_id = db_->entrants().front().id;
    EXPECT_EQ(client_
                  ->Post(("/organise/entrants/" + std::to_string(entrant_id) + "/revoke").c_str(), session,
                         httplib::Params{{"csrf", csrf}})
                  ->status,
              303);
    EXPECT_EQ(upload(event, token, {{"aron.hlf", hotlap(1, 71000)}})->status, 401);
    res = client_->Get(link.c_str());  // the driver learns it before choosing files
    EXPECT_EQ(res->status, 401);
    EXPECT_NE(res->body.find("This upload link is not valid"), std::string::npos);
    EXPECT_EQ(res->body.find("<form"), std::string::npos);

    // Logged out: the cookie no longer opens anything.
    EXPECT_EQ(client_->Post("/logout", session, httplib::Params{{"csrf", csrf}})->status, 303);
    EXPECT_EQ(client_->Get("/organise", session)->status, 303);

    // A session past its expiry is gone.
    const std::string old = new_token();
    db_->add_session(*db_->organiser_id("lea"), token_hash(old), new_token(), utc_in(-1), utc_in(-2));
    EXPECT_EQ(client_->Get("/organise", {{"Cookie", "qbx_session=" + old}})->status, 303);
}

// A season file plans events whose rules come from the files it names;
// one rules file it cannot read adds nothing at all.
TEST_F(ServerTest, ASeasonFileAddsItsEventsWithTheirRulesOrNothing) {
    start();
    FileStore files((fs::temp_directory_path() / ("quelbix_season_files_" + std::to_string(::getpid()))).string());
    LeagueService league(*db_, files);
    EXPECT_EQ(league.import_season(std::string(QUELBIX_EXAMPLES_DIR) + "/seasons/gp4_2027.toml", {}), "");
    const std::vector<Event> events = db_->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].opens_at, "2027-01-22T18:00:00Z");
    EXPECT_FALSE(events[2].match_driver_name);
    // Each event is judged by the rules of its own track: their title and
    // the track file's checksum are the track's, and a file of the shipped
    // round (driven at the A1-Ring) passes the A1-Ring's rules only.
    const std::string round_file = std::string(QUELBIX_EXAMPLES_DIR) + "/round/aron_vestergaard.hlf";
    for (const Event& e : events) {
        SCOPED_TRACE(e.name);
        const RulesReading rules = parse_rules(e.rules, "r");
        ASSERT_TRUE(rules.rules);
        EXPECT_NE(rules.rules->title.find(e.track), std::string::npos) << rules.rules->title;
        EXPECT_FALSE(e.any_track);
        EXPECT_EQ(judge_file(round_file, *rules.rules).allowed(), e.track == "A1-Ring");
    }

    const fs::path bad = fs::temp_directory_path() / ("quelbix_bad_season_" + std::to_string(::getpid()) + ".toml");
    std::ofstream(bad) << "season = \"x\"\n[[event]]\nname = \"R\"\ntrack = \"Monza\"\nopens = 2027-01-01T00:00:00Z\n"
                          "closes = 2027-01-02T00:00:00Z\nrules = \"missing.toml\"\n";
    const std::string error = league.import_season(bad.string(), {});
    EXPECT_NE(error.find("event 'R' (line 2): rules "), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_EQ(db_->events().size(), 3u);
    EXPECT_EQ(db_->seasons().size(), 1u);
    fs::remove(bad);
    fs::remove_all(files.folder());
}

// Through the web the season file comes with the rules files it names:
// each is found by its file name, never opened as a path, and a season
// whose rules file was not sent adds nothing.
TEST_F(ServerTest, ASeasonSentThroughTheWebTakesItsRulesFromTheSentFiles) {
    start();
    db_->add_organiser("lea", *password_hash("correct horse"));
    auto res = client_->Post("/login", httplib::Params{{"name", "lea"}, {"password", "correct horse"}});
    const httplib::Headers session{{"Cookie", "qbx_session=" + session_of(res)}};
    const std::string csrf = csrf_in(client_->Get("/organise", session)->body);
    auto read = [](const std::string& path) {
        std::ifstream in(std::string(QUELBIX_EXAMPLES_DIR) + path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string season = read("/seasons/gp4_2027.toml");
    const std::string melbourne = read("/seasons/gp4_2027/melbourne.toml"),
                      ring = read("/seasons/gp4_2027/a1_ring.toml"), monza = read("/seasons/gp4_2027/monza.toml");
    auto send = [&](const std::string& token, const std::vector<std::pair<std::string, std::string>>& rules_files) {
        httplib::MultipartFormDataItems items{{"csrf", token, "", ""}, {"season", season, "gp4_2027.toml", ""}};
        for (const auto& [name, text] : rules_files) items.push_back({"rules", text, name, ""});
        return client_->Post("/organise/seasons/import", session, items);
    };

    EXPECT_EQ(send("forged", {{"melbourne.toml", melbourne}, {"a1_ring.toml", ring}, {"monza.toml", monza}})->status,
              403);
    res = send(csrf, {{"melbourne.toml", melbourne}, {"a1_ring.toml", ring}, {"other.toml", monza}});
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("its rules file &#39;monza.toml&#39; was not among the files sent"), std::string::npos)
        << res->body;
    EXPECT_TRUE(db_->events().empty());
    EXPECT_EQ(send(csrf, {{"melbourne.toml", melbourne}, {"a1_ring.toml", ring}, {"monza.toml", monza}})->status, 303);
    const std::vector<Event> events = db_->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].rules, melbourne);
    EXPECT_EQ(events[2].rules, monza);
    EXPECT_FALSE(events[2].match_driver_name);
}

// The demo league: the shipped round judged into an open event, one event
// to come, and an upload link per driver.
TEST_F(ServerTest, TheDemoLeagueHoldsTheShippedRound) {
    start();
    FileStore files((fs::temp_directory_path() / ("quelbix_demo_files_" + std::to_string(::getpid()))).string());
    LeagueService league(*db_, files);
    const DemoLeague demo = seed_demo_league(league, QUELBIX_EXAMPLES_DIR);
    EXPECT_EQ(demo.entrants.size(), 10u);  // eleven files, one driver sent two
    EXPECT_EQ(db_->events().size(), 4u);
    EXPECT_EQ(db_->submissions(demo.open_event).size(), 11u);
    EXPECT_FALSE(db_->event(demo.final_event)->final_at.empty());
    EXPECT_EQ(db_->event_decisions(demo.provisional_event).size(), 1u);
    std::vector<std::string> drivers;
    const json board = leaderboard(demo.open_event);
    for (const json& row : board["leaderboard"]) drivers.push_back(row["driver"]);
    // Ben's second file is his best; Aron's and Tim's equal laps in the order they arrived.
    EXPECT_EQ(drivers,
              (std::vector<std::string>{"Ben Hollister", "Aron Vestergaard", "Tim Okonkwo", "Niall O'Brannon"}));
    EXPECT_EQ(upload(demo.open_event, demo.entrants.front().token, {{"a.hlf", hotlap(1)}})->status,
              demo.entrants.front().name == "Aron Vestergaard" ? 200 : 422);
    const auto login = client_->Post("/login", httplib::Params{{"name", demo.organiser}, {"password", demo.password}});
    EXPECT_EQ(login->status, 303);
    EXPECT_FALSE(login->get_header_value("Set-Cookie").empty());
    fs::remove_all(files.folder());
}

// --listen takes a port of digits only: 1 to 65535, or 0 for any free
// one. Anything else is refused before the server starts, not read as 0
// (which would bind a port nobody asked for).
TEST(ServerOptions, ListenTakesAPortOfDigitsOnly) {
    const fs::path errors = fs::temp_directory_path() / ("quelbix_listen_" + std::to_string(::getpid()));
    for (const std::string listen : {"127.0.0.1:http", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:", "127.0.0.1:80x",
                                     "127.0.0.1: 80", "127.0.0.1:+80", "127.0.0.1:99999999999", ":8080", "8080"}) {
        SCOPED_TRACE(listen);
        const std::string command = std::string(QUELBIX_SERVER_BINARY) + " --data " + errors.string() +
                                    "-data --listen '" + listen + "' 2>" + errors.string();
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        std::ifstream in(errors);
        const std::string message((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(message.find("--listen"), std::string::npos) << message;
    }
    EXPECT_FALSE(fs::exists(errors.string() + "-data")) << "refused before anything was made";
    fs::remove(errors);
}

}  // namespace
}  // namespace quelbix::server
