// A league's season beyond one leaderboard: classes judged beside the
// event's own rules, stewards' decisions on the boards, final results kept
// frozen until re-opened, standings settings frozen once an event closed,
// points deducted, every change in the audit trail; and over loopback, who
// may do what and the standings pages, exports and embeddable page.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "db/league_db.h"
#include "league/clock.h"
#include "league/file_store.h"
#include "league/leaderboard.h"
#include "league/season_standings.h"
#include "league/secrets.h"
#include "league_round.h"
#include "test_fixtures.h"
#include "web/http/serve_loop.h"
#include "web/routes/routes.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The event's own rules take 16020 power units and refuse 16700; the class
// "open" takes both, the class "tight" neither.
const std::string own_rules = "title = \"Main\"\n[[rule]]\nkey = \"car_power\"\nmax = 855\n";
const std::string open_rules = "title = \"Open\"\n[[rule]]\nkey = \"car_power\"\nmax = 5000\n";
// A maximum of 1 refuses every lap these tests build, so the tight class's boards stay empty.
const std::string tight_rules = "title = \"Tight\"\n[[rule]]\nkey = \"car_power\"\nmax = 1\n";

// The file name joins car id and lap time, so each test file gets a distinct name. The default
// power passes the event's own rules. 16700 is the value they refuse.
UploadedFile lap_file(int car_id, uint32_t lap_ms, uint16_t power_units = 16020) {
    return {"car" + std::to_string(car_id) + "_" + std::to_string(lap_ms) + ".hlf",
            built_hotlap(car_id, lap_ms, power_units)};
}

// Builds the season's TOML: the season line, the standings text pasted as given, then one
// [[event]] per window named "Round 1", "Round 2" and so on. Each event points at own.toml and at
// both class files, which import() supplies by those names.
std::string season_file(const std::string& standings, const std::vector<std::pair<std::string, std::string>>& windows) {
    std::string text = "season = \"2027\"\n" + standings;
    int n = 0;
    for (const auto& [opens, closes] : windows)
        text += "[[event]]\nname = \"Round " + std::to_string(++n) + "\"\ntrack = \"A1-Ring\"\nopens = " + opens +
                "\ncloses = " + closes +
                "\nrules = \"own.toml\"\nmatch_driver_name = false\n"
                "classes = { open = \"open.toml\", tight = \"tight.toml\" }\n";
    return text;
}

class SeasonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Password hashing in serve() depends on the secrets being ready, so the whole fixture
        // stops here otherwise.
        ASSERT_TRUE(secrets_ready());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own folder, named after the test and the process id, and cleared
        // first. Database and stored files never carry over between tests.
        folder_ = fs::temp_directory_path() /
                  ("quelbix_season_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        db_ = std::make_unique<LeagueDb>((folder_ / "league.sqlite").string());
        files_ = std::make_unique<FileStore>((folder_ / "files").string());
        league_ = std::make_unique<LeagueService>(*db_, *files_, ServerLimits{});
        steward_ = Session{0, "sam", Role::steward, ""};
    }
    void TearDown() override {
        // loop_ is set only when the test called serve(). It is stopped before the folder it reads
        // from is removed.
        if (loop_) loop_->stop();
        fs::remove_all(folder_);
    }

    // A season of events with the given windows, all with both classes.
    int64_t import(const std::string& standings, const std::vector<std::pair<std::string, std::string>>& windows) {
        // An empty error string means the import worked. The new season is taken as the last one
        // listed, which is the only one in a fresh database.
        const std::string error = league_->import_sent_season(
            season_file(standings, windows), "season s.toml",
            {{"own.toml", own_rules}, {"open.toml", open_rules}, {"tight.toml", tight_rules}},
            AuditRecord{0, "", "lea", "organiser", "", "", "", ""});
        EXPECT_EQ(error, "");
        return db_->seasons().back().id;
    }
    Entrant entrant(const std::string& name, const std::string& team = "") {
        // Added straight through the database, not the service, so no audit record is written. The
        // expected trail below relies on this.
        return *db_->entrant(db_->add_entrant(name, team));
    }
    int64_t send(int64_t event, const Entrant& who, const UploadedFile& file) {
        // Every upload here must be accepted with 201. The submission id is returned so decisions
        // can name the lap.
        const UploadResult r = league_->accept(*db_->event(event), who, file);
        EXPECT_EQ(r.status, 201) << r.refusal;
        return r.submission_id;
    }
    // The board's drivers and lap times, "Name 71.299".
    std::vector<std::string> board(int64_t event, const std::string& class_name = "") {
        std::vector<std::string> rows;
        // Rows keep the leaderboard's order. An empty class_name reads the board of the event's
        // own rules.
        for (const LeaderboardRow& r : leaderboard(*db_, *db_->event(event), class_name))
            rows.push_back(r.driver + " " + std::to_string(r.lap_ms));
        return rows;
    }
    // The reason is built from the submission id, so it is never blank, since a blank reason is
    // refused. The returned id is what withdraw_decision needs.
    int64_t decide(const std::string& kind, int64_t submission, const std::string& amount = "",
                   const std::string& class_name = "") {
        DecisionForm form;
        form.kind = kind;
        form.submission_id = submission;
        form.amount = amount;
        form.class_name = class_name;
        form.reason = "stewards' review of lap " + std::to_string(submission);
        int64_t id = 0;
        const Refusal refusal = league_->give_decision(steward_, form, id);
        EXPECT_FALSE(refusal) << refusal.reason;
        return id;
    }
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        // audit_trail lists newest first, as the checks on trail[0] below rely on. Inserting each
        // record at the front makes this list oldest first.
        for (const AuditRecord& r : db_->audit_trail(100)) out.insert(out.begin(), r.action);
        return out;
    }

    // Over loopback: the league's routes, with an organiser and a steward.
    void serve() {
        // The organiser lea and the steward sam. Their passwords are the ones the HTTP tests log
        // in with.
        db_->add_organiser("lea", *password_hash("correct horse"));
        db_->add_organiser("sam", *password_hash("steward horse"), Role::steward);
        SiteSettings site;
        // Only the embeddable standings page names this site in frame-ancestors. Other pages keep
        // 'none'.
        site.embed.frame_ancestors = "https://league.example";
        mount_routes(http_, *league_, site);
        // Binds a free loopback port. ASSERT_GT ends serve() early, before a client is made, when
        // binding fails.
        const int port = http_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        loop_ = std::make_unique<ServeLoop>(http_);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
        client_->set_read_timeout(20, 0);
    }
    // The login's cookie header and the CSRF token of its forms.
    std::pair<httplib::Headers, std::string> login(const std::string& name, const std::string& password) {
        // The steward also reads /organise here: both roles get the page whose csrf field the
        // forms need.
        const auto res = client_->Post("/login", httplib::Params{{"name", name}, {"password", password}});
        const std::string set = res->get_header_value("Set-Cookie");
        const httplib::Headers cookie{{"Cookie", set.substr(0, set.find(';'))}};
        const std::string page = client_->Get("/organise", cookie)->body;
        const std::string mark = "name=\"csrf\" value=\"";
        const std::size_t at = page.find(mark) + mark.size();
        return {cookie, page.substr(at, page.find('"', at) - at)};
    }

    std::unique_ptr<LeagueDb> db_;
    std::unique_ptr<LeagueService> league_;
    std::unique_ptr<httplib::Client> client_;
    Session steward_;

private:
    fs::path folder_;
    std::unique_ptr<FileStore> files_;
    HttpServer http_;
    std::unique_ptr<ServeLoop> loop_;
};

// Aron's lap passes the event's own rules and the open class. Kai's extra power is refused by the
// own rules but taken by the open class. The tight class refuses both.
TEST_F(SeasonTest, AFileCountsInEveryClassWhoseRulesItPasses) {
    const int64_t season = import("", {{utc_in(-3600), utc_in(3600)}});
    const int64_t event = db_->season_events(season)[0].id;
    ASSERT_EQ(db_->classes(event).size(), 2u);
    send(event, entrant("Aron"), lap_file(1, 71000));
    send(event, entrant("Kai"), lap_file(4, 70000, 16700));  // too much power for the event's own rules

    EXPECT_EQ(board(event), (std::vector<std::string>{"Aron 71000"}));
    // The open board sorts by lap time, so Kai's 70000 comes before Aron's 71000.
    EXPECT_EQ(board(event, "open"), (std::vector<std::string>{"Kai 70000", "Aron 71000"}));
    EXPECT_TRUE(board(event, "tight").empty());
    EXPECT_EQ(db_->season_classes(season), (std::vector<std::string>{"open", "tight"}));
}

// Each decision, then its withdrawal, changes the board of the event's own
// rules (or the class it names) and nothing else.
TEST_F(SeasonTest, DecisionsChangeTheBoardUntilWithdrawn) {
    const int64_t season = import("", {{utc_in(-3600), utc_in(3600)}});
    const int64_t event = db_->season_events(season)[0].id;
    const Entrant driver = entrant("Aron");
    // Aron has two laps. Only his best, 71000, shows on a board. Kai is on the open board only.
    const int64_t aron = send(event, driver, lap_file(1, 71000));
    const int64_t aron_slower = send(event, driver, lap_file(1, 72500));
    const int64_t kai = send(event, entrant("Kai"), lap_file(4, 70000, 16700));
    const std::vector<std::string> before = board(event);
    ASSERT_EQ(before, (std::vector<std::string>{"Aron 71000"}));

    struct Case {
        const char* kind;
        int64_t submission;
        const char* amount;
        const char* class_name;
        std::vector<std::string> own, open;
    };
    // Traced: adding 2 s makes 71000 into 73000, slower than 72500, so that lap becomes Aron's
    // best. Adding 0.5 s gives 71500, still ahead. Disqualifying the slower lap changes no board.
    // Disqualifying Kai removes him from the open board. Allowing him without a class puts him on
    // the own board. Refusing him in "open" removes him there only.
    const Case cases[] = {
        // Two seconds on Aron's best: his slower lap is now his best.
        {"time_added", aron, "2", "", {"Aron 72500"}, {"Kai 70000", "Aron 72500"}},
        {"time_added", aron, "0.5", "", {"Aron 71500"}, {"Kai 70000", "Aron 71500"}},
        {"disqualified", aron_slower, "", "", {"Aron 71000"}, {"Kai 70000", "Aron 71000"}},
        {"disqualified", kai, "", "", {"Aron 71000"}, {"Aron 71000"}},
        // Kai's file let in by the event's own rules; the class keeps its verdict.
        {"verdict_allowed", kai, "", "", {"Kai 70000", "Aron 71000"}, {"Kai 70000", "Aron 71000"}},
        {"verdict_refused", kai, "", "open", {"Aron 71000"}, {"Aron 71000"}},
    };
    // Each case is withdrawn before the next one, so every case starts from the board in before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " on " + std::to_string(c.submission) + " " + c.class_name);
        const int64_t id = decide(c.kind, c.submission, c.amount, c.class_name);
        EXPECT_EQ(board(event), c.own);
        EXPECT_EQ(board(event, "open"), c.open);
        // A withdrawal that works returns an empty Refusal. A second withdrawal of the same
        // decision is refused with 409.
        EXPECT_FALSE(league_->withdraw_decision(steward_, id));
        EXPECT_EQ(board(event), before);
        EXPECT_EQ(league_->withdraw_decision(steward_, id).status, 409);  // once only
    }

    struct Refused {
        DecisionForm form;
        int status;
        const char* reason;
    };
    // Fields are in DecisionForm's order: kind, submission, season, entrant, class, amount,
    // reason. "0.5" and "2" were accepted above, but "0", "-3" and "1.0001" are refused.
    const Refused refused[] = {
        {{"time_added", aron, {}, {}, "", "0", "slow"}, 400, "give the time added in seconds"},
        {{"time_added", aron, {}, {}, "", "1.0001", "slow"}, 400, "give the time added in seconds"},
        {{"time_added", aron, {}, {}, "", "-3", "slow"}, 400, "give the time added in seconds"},
        {{"time_added", aron, {}, {}, "", "2", "  "}, 400, "a decision needs its reason"},
        {{"disqualified", 999, {}, {}, "", "", "why"}, 404, "no such submission"},
        {{"verdict_allowed", kai, {}, {}, "rookies", "", "why"}, 400, "the event has no such class"},
        {{"points_deducted", {}, season, 1, "", "abc", "why"}, 400, "give the points deducted"},
        {{"points_deducted", {}, 77, 1, "", "3", "why"}, 404, "no such season"},
        {{"pit_lane_ban", aron, {}, {}, "", "", "why"}, 400, "no such kind of decision"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.form.kind + " " + r.form.amount);
        int64_t id = 0;
        const Refusal refusal = league_->give_decision(steward_, r.form, id);
        EXPECT_EQ(refusal.status, r.status);
        // rfind at position 0 checks only that the refusal's reason starts with the expected text.
        EXPECT_EQ(refusal.reason.rfind(r.reason, 0), 0u) << refusal.reason;
    }
    // No refused decision left a mark on the board.
    EXPECT_EQ(board(event), before);
}

// Final results are a snapshot: later uploads, decisions and rules changes
// do not touch them until a steward re-opens the event, and each step is in
// the audit trail with what it changed.
TEST_F(SeasonTest, FinalResultsStayFrozenUntilReopened) {
    // The first event closed an hour ago. The second is open now and so cannot be declared final.
    const int64_t season = import("", {{utc_in(-7200), utc_in(-3600)}, {utc_in(-3600), utc_in(3600)}});
    const Event closed = db_->season_events(season)[0];
    const Event open = db_->season_events(season)[1];
    const Entrant aron = entrant("Aron");
    const int64_t lap = send(closed.id, aron, lap_file(1, 71000));

    EXPECT_EQ(league_->declare_final(steward_, open.id).reason, "the event's window is still open");
    // Declaring final works on the closed event and stamps final_at. A second declaration is
    // refused with 409.
    EXPECT_FALSE(league_->declare_final(steward_, closed.id));
    const Event final_event = *db_->event(closed.id);
    EXPECT_FALSE(final_event.final_at.empty());
    EXPECT_EQ(league_->declare_final(steward_, final_event.id).status, 409);

    // Once final, a new upload and a new decision are both refused with 409, and both boards keep
    // their snapshot.
    const UploadResult late = league_->accept(final_event, aron, lap_file(1, 69000));
    EXPECT_EQ(late.status, 409);
    DecisionForm form{"disqualified", lap, {}, {}, "", "", "late change"};
    int64_t id = 0;
    EXPECT_EQ(league_->give_decision(steward_, form, id).status, 409);
    EXPECT_EQ(board(closed.id), (std::vector<std::string>{"Aron 71000"}));
    EXPECT_EQ(board(closed.id, "open"), (std::vector<std::string>{"Aron 71000"}));

    // Re-opening needs a reason that is not just blank.
    EXPECT_EQ(league_->reopen_event(steward_, final_event.id, " ").status, 400);
    EXPECT_FALSE(league_->reopen_event(steward_, final_event.id, "protest upheld"));
    // After re-opening, the decision refused earlier goes through. It disqualifies Aron's only
    // lap, so the board is empty.
    EXPECT_FALSE(league_->give_decision(steward_, form, id));
    EXPECT_TRUE(board(closed.id).empty());

    // The entrant and the upload made through the fixture left no records, so the trail holds
    // exactly these four actions.
    const std::vector<std::string> expected = {"import season", "declare final", "re-open event",
                                               "decide disqualified"};
    EXPECT_EQ(actions(), expected);
    const std::vector<AuditRecord> trail = db_->audit_trail(10);
    // Newest first, entry 1 is the re-opening. Its "before" holds the frozen results that were
    // dropped, and its "after" holds the reason.
    const AuditRecord& reopened = trail[1];
    EXPECT_EQ(reopened.actor, "sam");
    EXPECT_EQ(reopened.role, "steward");
    EXPECT_EQ(reopened.subject, "event " + std::to_string(closed.id));
    EXPECT_EQ(json::parse(reopened.after)["reason"], "protest upheld");
    EXPECT_EQ(json::parse(reopened.before)["results"]["classes"][0]["rows"][0]["driver"], "Aron");
}

// The standings count closed events only, by the season's settings, less
// deductions; the settings freeze once an event has closed and change again
// only after an explicit re-opening.
TEST_F(SeasonTest, StandingsFollowTheSettingsThatFreezeOnceAnEventClosed) {
    // Points 10, 5, 1. Traced: round 1 gives Aron 10, Kai 5, Lio 1. Round 2 gives Kai 10, Aron 5.
    // Both reach 15. Lio's 60000 in the still-open round 3 does not count.
    const int64_t season =
        import("[standings]\npoints = [10, 5, 1]\n",
               {{utc_in(-9000), utc_in(-7200)}, {utc_in(-7200), utc_in(-3600)}, {utc_in(-60), utc_in(3600)}});
    const std::vector<Event> events = db_->season_events(season);
    const Entrant aron = entrant("Aron", "Red"), kai = entrant("Kai", "Blue"), lio = entrant("Lio", "Red");
    send(events[0].id, aron, lap_file(1, 70000));
    send(events[0].id, kai, lap_file(4, 71000));
    send(events[0].id, lio, lap_file(5, 72000));
    send(events[1].id, kai, lap_file(4, 70500));
    send(events[1].id, aron, lap_file(1, 71500));
    send(events[2].id, lio, lap_file(5, 60000));  // the open event does not count yet

    auto totals = [&](const std::string& class_name = "") {
        std::vector<std::string> out;
        const StandingsLookup lookup = compute_standings(*db_, season, class_name, utc_now());
        EXPECT_TRUE(lookup.standings) << lookup.error;
        if (!lookup.standings) return out;
        for (const DriverStanding& d : lookup.standings->standings.drivers)
            out.push_back(d.name + " " + points_text(d.total));
        return out;
    };
    // 15 each, and level on count-back (a win and a second each): Kai's win
    // came later.
    EXPECT_EQ(totals(), (std::vector<std::string>{"Kai 15", "Aron 15", "Lio 1"}));
    EXPECT_EQ(compute_standings(*db_, season, "rookies", utc_now()).status, 404);
    EXPECT_EQ(compute_standings(*db_, 999, "", utc_now()).status, 404);

    // A half-point deduction on Kai in the standings of the event's own rules. It drops him to
    // 14.5 behind Aron, while the open class's standings are untouched.
    DecisionForm deduction{"points_deducted", {}, season, kai.id, "", "0.5", "unsafe rejoin"};
    int64_t id = 0;
    EXPECT_FALSE(league_->give_decision(steward_, deduction, id));
    EXPECT_EQ(totals(), (std::vector<std::string>{"Aron 15", "Kai 14.5", "Lio 1"}));
    EXPECT_EQ(totals("open"), (std::vector<std::string>{"Kai 15", "Aron 15", "Lio 1"}));  // another class's standings

    const Session lea{0, "lea", Role::organiser, ""};
    const StandingsSettings motogp = *standings_settings("motogp", 0, 0, 0, {}, 0).settings;
    // Changing the points is refused with 409 because an event has already closed.
    EXPECT_EQ(league_->change_standings(lea, season, motogp).status, 409);
    EXPECT_EQ(league_->reopen_points(lea, season, "").status, 400);
    // Re-opening the points needs a reason and allows one change. After it, the default settings
    // are refused again.
    EXPECT_FALSE(league_->reopen_points(lea, season, "the league voted for MotoGP points"));
    EXPECT_FALSE(league_->change_standings(lea, season, motogp));
    // The new totals imply first and second sum to 45 and third is worth 16. Kai keeps his 0.5
    // deduction.
    EXPECT_EQ(totals(), (std::vector<std::string>{"Aron 45", "Kai 44.5", "Lio 16"}));
    EXPECT_EQ(league_->change_standings(lea, season, default_standings_settings()).status, 409);  // frozen again

    // The newest record is the settings change. It keeps the old points as "10 5 1" and the new as
    // "motogp".
    const std::vector<AuditRecord> trail = db_->audit_trail(1);
    EXPECT_EQ(trail[0].action, "change standings settings");
    EXPECT_EQ(json::parse(trail[0].before)["points"], "10 5 1");
    EXPECT_EQ(json::parse(trail[0].after)["points"], "motogp");
}

// An empty result means the source list is accepted. The refused lists include an empty value and
// one that adds a directive after ';'. Others mix 'none' with another source, use a javascript:
// scheme, break the header with CR LF, or wrap a source in quotes.
TEST(FrameAncestors, OnlySourcesThatCannotChangeTheHeaderAreTaken) {
    for (const char* good : {"'self'", "'none'", "*", "https://league.example", "https://*.example.org:8443 'self'"})
        EXPECT_EQ(frame_ancestors_error(good), "") << good;
    for (const char* bad : {"", "https://a.example; script-src *", "'none' 'self'", "javascript:alert(1)",
                            "https://a.example\r\nSet-Cookie: x=1", "\"https://a.example\""})
        EXPECT_NE(frame_ancestors_error(bad), "") << bad;
}

// Over loopback: the public reads the standings in every form; a steward
// decides but may not organise; the embeddable page may be framed only by
// the sites the league names.
TEST_F(SeasonTest, StewardsDecideAndThePublicReadsTheStandings) {
    // The only event closed an hour ago. The entrant's name is markup and the team a spreadsheet
    // formula, to check every output form.
    const int64_t season = import("", {{utc_in(-7200), utc_in(-3600)}});
    const int64_t event = db_->season_events(season)[0].id;
    const Entrant hostile = entrant("<script>alert(1)</script>", "=HYPERLINK(\"x\")");
    const int64_t lap = send(event, hostile, lap_file(1, 71000));
    serve();
    const std::string standings = "/seasons/" + std::to_string(season) + "/standings";

    auto page = client_->Get(standings.c_str());
    ASSERT_EQ(page->status, 200);
    // The standings page escapes the name, and as a non-embeddable page it refuses all framing.
    EXPECT_EQ(page->body.find("<script>alert"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
    const auto embed = client_->Get((standings + "/embed").c_str());
    EXPECT_EQ(embed->status, 200);
    EXPECT_NE(embed->get_header_value("Content-Security-Policy").find("frame-ancestors https://league.example"),
              std::string::npos);
    const auto csv = client_->Get((standings + ".csv?class=open").c_str());
    EXPECT_EQ(csv->status, 200);
    // The CSV puts an apostrophe in front of the formula, so a spreadsheet shows it as text.
    EXPECT_NE(csv->body.find("'=HYPERLINK"), std::string::npos) << csv->body;
    const json doc = json::parse(client_->Get(("/api/v1" + standings).c_str())->body);
    // The only entrant wins the only round and gets 25 points under the default settings.
    // Provisional stays true until the event is declared final.
    EXPECT_EQ(doc["drivers"][0]["points"], 25);
    EXPECT_EQ(doc["provisional"], true);
    EXPECT_EQ(client_->Get((standings + "?class=nope").c_str())->status, 404);
    EXPECT_EQ(client_->Get("/api/v1/events/1/leaderboard?class=nope")->status, 404);

    const auto [steward, steward_csrf] = login("sam", "steward horse");
    const auto [organiser, organiser_csrf] = login("lea", "correct horse");
    auto post = [&](const httplib::Headers& who, const std::string& path, httplib::Params params) {
        return client_->Post(path.c_str(), who, params);
    };
    // Stewards may not organise.
    EXPECT_EQ(post(steward, "/organise/entrants", {{"csrf", steward_csrf}, {"name", "Eve"}})->status, 403);
    EXPECT_EQ(post(steward, "/organise/events/1/rules", {{"csrf", steward_csrf}, {"rules", own_rules}})->status, 403);
    // A forged form is refused; the steward's own goes through.
    const httplib::Params decision{{"kind", "time_added"},
                                   {"submission", std::to_string(lap)},
                                   {"amount", "1"},
                                   {"reason", "track limits"},
                                   {"back", "https://evil.example/"}};
    // The same decision is sent with a forged token and then with the steward's own. Its "back"
    // names another site.
    httplib::Params forged = decision;
    forged.emplace("csrf", "forged");
    EXPECT_EQ(post(steward, "/organise/decisions", forged)->status, 403);
    httplib::Params sent = decision;
    sent.emplace("csrf", steward_csrf);
    const auto done = post(steward, "/organise/decisions", sent);
    EXPECT_EQ(done->status, 303);
    // The redirect after a decision ignores the foreign "back" and returns to /organise.
    EXPECT_EQ(done->get_header_value("Location"), "/organise");  // never back to another site
    // Traced: the 1 s added to 71000 gives 72000 on the public leaderboard.
    EXPECT_EQ(json::parse(client_->Get("/api/v1/events/1/leaderboard")->body)["leaderboard"][0]["laptime_ms"], 72000);
    EXPECT_EQ(post(steward, "/organise/events/1/final", {{"csrf", steward_csrf}})->status, 303);
    // Declaring the event final turns the standings from provisional to final.
    EXPECT_EQ(json::parse(client_->Get(("/api/v1" + standings).c_str())->body)["provisional"], false);

    // An organiser's changes are recorded too; the link's token never is.
    const auto added =
        post(organiser, "/organise/entrants", {{"csrf", organiser_csrf}, {"name", "Eve"}, {"team", "T"}});
    // The new entrant's page shows the upload link. The token is read up to the next '<'.
    ASSERT_EQ(added->status, 200);
    const std::string mark = "upload?token=";
    const std::size_t at = added->body.find(mark) + mark.size();
    const std::string token = added->body.substr(at, added->body.find('<', at) - at);
    ASSERT_GT(token.size(), 20u);

    // The trail is for the league's people only.
    EXPECT_EQ(client_->Get("/organise/audit.json")->status, 303);
    // Without a cookie the trail answers 303. With the organiser's cookie it returns the JSON.
    const std::string trail_text = client_->Get("/organise/audit.json", organiser)->body;
    // The upload token must not appear anywhere in the recorded trail.
    EXPECT_EQ(trail_text.find(token), std::string::npos);
    const json trail = json::parse(trail_text);
    // Newest first. Adding an entrant writes two records, the upload link and the entrant itself,
    // who is entrant 2 after the first one. Then come the final declaration and the steward's
    // decision with its reason.
    ASSERT_GE(trail["entries"].size(), 5u);
    EXPECT_EQ(trail["entries"][0]["action"], "new upload link");
    EXPECT_EQ(trail["entries"][1]["action"], "add entrant");
    EXPECT_EQ(trail["entries"][1]["subject"], "entrant 2");
    EXPECT_EQ(trail["entries"][1]["after"]["name"], "Eve");
    EXPECT_EQ(trail["entries"][2]["action"], "declare final");
    EXPECT_EQ(trail["entries"][3]["after"]["reason"], "track limits");
    // A steward may read the audit page even though organising is refused.
    EXPECT_EQ(client_->Get("/organise/audit", steward)->status, 200);
}

}  // namespace
}  // namespace quelbix::server
