// What an organiser corrects in a season, over loopback: the event's track
// (files of another track refused unless the event takes any track; season
// files and the event form name tracks the games know), an entrant's name
// and team (their files judged again), an entrant withdrawn and taken back,
// an event changed (its files judged again) or removed while no file was
// sent to it, the accounts (listed, one's own password, a reset, a
// removal, never the last organiser); every change in the audit trail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "league/clock.h"
#include "league/secrets.h"
#include "served_league.h"
#include "test_fixtures.h"

namespace quelbix::server {
namespace {

using nlohmann::json;
using testing::Login;
using testing::ServedLeague;

// Each event made by event() gets both rule sets: own_rules as the event's own and open_rules for
// its class "open", so the two boards can be checked apart.
const std::string own_rules = "[[rule]]\nkey = \"car_power\"\nmax = 855\n";
const std::string open_rules = "[[rule]]\nkey = \"car_power\"\nmax = 5000\n";

// Every test builds a fresh ServedLeague and season in SetUp; the helpers below all reach the
// league through `served`, either over loopback HTTP or by calling its db and league directly.
class Corrections : public ::testing::Test {
protected:
    void SetUp() override {
        // Asserting in SetUp stops the test before any league is built when secrets_ready()
        // reports false.
        ASSERT_TRUE(secrets_ready());
        // The league is named after the running test, so each test gets a league of its own name.
        served = std::make_unique<ServedLeague>(
            "corrections_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // This season is used only by the event form in the first test; event() makes a season of
        // its own for every event.
        season = served->db->add_season("2027");
    }

    // An open event at `track` with a class "open" beside its own rules.
    int64_t event(const std::string& track, bool any_track = false, bool match_driver_name = true) {
        // Fixed record used to attribute the creation of every season made by event() to lea as
        // organiser.
        const AuditRecord audit{0, "", "lea", "organiser", "add", "", "", ""};
        // The window runs from an hour ago to an hour ahead, so uploads during the test fall
        // inside it; match_driver_name defaults to true, which makes a file whose driver differs
        // from the entrant's name refused.
        Event e{0,  0,        "Round at " + track, track, utc_in(-3600), utc_in(3600), own_rules, match_driver_name,
                "", any_track};
        // Each call makes a new season "S <track>" with exactly this one event and one class
        // "open", so at(0) is that event.
        const int64_t s =
            served->db->add_season_with_events("S " + track, "", {e}, {{{0, 0, "open", open_rules}}}, audit);
        return served->db->season_events(s).at(0).id;
    }
    // An entrant and a link of theirs.
    std::string entrant(const std::string& name, int64_t* id = nullptr) {
        // Entrants are added directly as lea_session, not over HTTP; on refusal the reason is
        // printed with the failed expectation.
        Refusal refusal;
        const std::optional<NewLink> link = served->league->add_entrant(lea_session, name, "Falcon", refusal);
        EXPECT_TRUE(link) << refusal.reason;
        // The id is written out only when the caller asks for it; the returned token is what
        // upload() sends as its bearer.
        if (id) *id = link->entrant_id;
        return link->token;
    }
    httplib::Result upload(int64_t event_id, const std::string& token, const std::string& bytes,
                           const std::string& name = "lap.hlf") {
        // The file travels as a multipart part named "file", and the link token in the
        // Authorization header picks the entrant.
        return served->client->Post(("/api/v1/events/" + std::to_string(event_id) + "/submissions").c_str(),
                                    {{"Authorization", "Bearer " + token}},
                                    httplib::MultipartFormDataItems{{"file", bytes, name, ""}});
    }
    // An empty klass reads the whole event's board; any other value adds ?class=, giving that
    // class's board. Driver names come back in row order.
    std::vector<std::string> board(int64_t event_id, const std::string& klass = "") {
        const auto res = served->client->Get(
            ("/api/v1/events/" + std::to_string(event_id) + "/leaderboard" + (klass.empty() ? "" : "?class=" + klass))
                .c_str());
        std::vector<std::string> drivers;
        const json doc = json::parse(res->body);
        for (const json& row : doc["leaderboard"]) drivers.push_back(row["driver"]);
        return drivers;
    }
    // Every organise form needs the login's csrf value beside its cookie, so it is added here
    // rather than at each call.
    httplib::Result post(const Login& who, const std::string& path, httplib::Params form) {
        form.emplace("csrf", who.csrf);
        return served->client->Post(path.c_str(), who.cookie, form);
    }
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        // audit_trail gives the newest record first (the last "change entrant" found first below
        // is the third change); inserting at the front turns up to 100 records into oldest-first
        // order.
        for (const AuditRecord& r : served->db->audit_trail(100)) out.insert(out.begin(), r.action);
        return out;
    }

    std::unique_ptr<ServedLeague> served;
    int64_t season = 0;
    // Used for direct league calls (add_entrant, declare_final) that need a session but no HTTP
    // login.
    const Session lea_session{1, "lea", Role::organiser, ""};
};

TEST_F(Corrections, AFileOfAnotherTrackIsRefusedUnlessTheEventTakesAnyTrack) {
    // Four events, each in its own season: one at another track, one taking any track, one naming
    // A1-Ring with odd case and blanks, and one using the GP3 spelling.
    const int64_t monza = event("Monza"), custom = event("My ring", true), spelt = event(" a1-RING "),
                  gp3_spelling = event("A1 Ring");
    // Serving starts only after the events exist, so the server sees them from the start.
    served->serve();
    const std::string aron = entrant("Aron Vestergaard");
    // The refusal message shows this file was driven at A1-Ring, which is why Monza refuses it.
    auto res = upload(monza, aron, built_hotlap(1));
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(json::parse(res->body)["submissions"][0]["refused"], "driven at A1-Ring; this event is at Monza");
    // A refused file is not stored at all.
    EXPECT_TRUE(served->db->submissions(monza).empty());
    EXPECT_EQ(upload(custom, aron, built_hotlap(1))->status, 201) << "an event that takes any track";
    EXPECT_EQ(upload(spelt, aron, built_hotlap(1))->status, 201) << "letter case and blanks aside";
    // The game writes "A1-Ring" in GP4 files and "A1 Ring" in GP3 2000's:
    // an event names the track as its game does.
    EXPECT_EQ(upload(gp3_spelling, aron, built_hotlap(1))->status, 422);

    // A season file and the event form name tracks the games know, unless
    // the event takes any track.
    const auto season_text = [](const std::string& track, const std::string& more) {
        return "season = \"x\"\n[[event]]\nname = \"R\"\ntrack = \"" + track +
               "\"\nopens = 2027-01-01T00:00:00Z\ncloses = 2027-01-02T00:00:00Z\nrules = \"own.toml\"\n" + more;
    };
    // The season file names its rules by "own.toml"; this map supplies that file's text.
    const std::map<std::string, std::string> rules{{"own.toml", own_rules}};
    const AuditRecord audit{0, "", "lea", "organiser", "", "", "", ""};
    // import_sent_season answers with an empty string on success and with the refusal text
    // otherwise.
    const std::string refused = served->league->import_sent_season(season_text("Monzza", ""), "s.toml", rules, audit);
    EXPECT_NE(refused.find("event 'R' (line 2): 'Monzza' is no track the games name"), std::string::npos) << refused;
    // The refusal also tells the organiser how to take any track instead.
    EXPECT_NE(refused.find("any_track = true"), std::string::npos) << refused;
    EXPECT_EQ(served->league->import_sent_season(season_text("Monzza", "any_track = true\n"), "s.toml", rules, audit),
              "");
    // A known track in lower case and with a blank instead of a dash is still accepted.
    EXPECT_EQ(served->league->import_sent_season(season_text("spa francorchamps", ""), "s.toml", rules, audit), "");
    // In a season file any_track must be a boolean, so 1 is refused even though Monza is known.
    EXPECT_NE(served->league->import_sent_season(season_text("Monza", "any_track = 1\n"), "s.toml", rules, audit)
                  .find("'any_track' must be true or false"),
              std::string::npos);

    const Login lea = served->organiser();
    // The form carries no track; each copy below adds its own, and the event form takes any_track
    // as "1", unlike the season file.
    const httplib::Params form{{"season", std::to_string(season)},
                               {"name", "R"},
                               {"opens_at", utc_in(-60)},
                               {"closes_at", utc_in(60)},
                               {"rules", own_rules}};
    httplib::Params typo = form, custom_form = form;
    typo.emplace("track", "Monzza");
    custom_form.emplace("track", "Monzza");
    custom_form.emplace("any_track", "1");
    res = post(lea, "/organise/events", typo);
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("is no track the games name"), std::string::npos);
    // Success answers with a 303 redirect.
    EXPECT_EQ(post(lea, "/organise/events", custom_form)->status, 303);
    std::vector<Event> events = served->db->events();
    // Sorting by id makes back() the event just created, whatever order events() returns.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.id < b.id; });
    EXPECT_TRUE(events.back().any_track);
    EXPECT_EQ(events.back().track, "Monzza");
}

TEST_F(Corrections, AnEntrantRenamedHasTheirFilesJudgedAgainAndWithdrawnLeavesEveryBoard) {
    const int64_t ring = event("A1-Ring");
    served->serve();
    int64_t aron_id = 0, kai_id = 0;
    // The misspelt name differs from the driver in the file ("Aron Vestergaard"), so with
    // match_driver_name on, the first upload is refused.
    const std::string aron = entrant("Aron Vestergard", &aron_id);  // misspelt
    const std::string kai = entrant("Kai Lindqvist", &kai_id);
    EXPECT_EQ(upload(ring, aron, built_hotlap(1))->status, 422);
    EXPECT_EQ(upload(ring, kai, built_hotlap(4, 70500))->status, 201);
    const Login lea = served->organiser();

    const std::string page = "/organise/entrants/" + std::to_string(aron_id);
    // A successful correction answers 200 with a page listing each field changed and what became
    // of the entrant's files.
    auto res = post(lea, page, {{"name", "Aron Vestergaard"}, {"team", "Falcon Racing"}});
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_NE(res->body.find("name: Aron Vestergard \u2192 Aron Vestergaard"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("team: Falcon \u2192 Falcon Racing"), std::string::npos);
    // The link issued before the rename still works, now for the corrected name.
    res = upload(ring, aron, built_hotlap(1));
    EXPECT_EQ(res->status, 201) << "the same link, the name now right: " << res->body;
    EXPECT_EQ(board(ring), (std::vector<std::string>{"Kai Lindqvist", "Aron Vestergaard"}));

    // A rename that no longer matches the file: judged again, it leaves the
    // event's board and its class's; the page and the entrant's page say so.
    res = post(lea, page, {{"name", "Someone Else"}, {"team", "Falcon Racing"}});
    // The names in this message are HTML-escaped, hence &#39; around them.
    EXPECT_NE(res->body.find("lap.hlf: no longer allowed (the driver in the file, &#39;Aron Vestergaard&#39;, is not "
                             "the entrant, &#39;Someone Else&#39;)"),
              std::string::npos)
        << res->body;
    EXPECT_EQ(board(ring), std::vector<std::string>{"Kai Lindqvist"});
    EXPECT_EQ(board(ring, "open"), std::vector<std::string>{"Kai Lindqvist"});
    // The entrant's own page also shows why the file is no longer allowed.
    EXPECT_NE(served->client->Get(page.c_str(), lea.cookie)->body.find("is not the entrant"), std::string::npos);
    res = post(lea, page, {{"name", "Aron Vestergaard"}, {"team", "Falcon Racing"}});
    EXPECT_NE(res->body.find("lap.hlf: now allowed"), std::string::npos) << res->body;
    EXPECT_EQ(board(ring, "open").size(), 2u);
    // A blank name is refused with 400 and, as checked at the end, leaves no audit record.
    EXPECT_EQ(post(lea, page, {{"name", " "}, {"team", ""}})->status, 400);

    // Withdrawn: off every board and the results, files kept, links refused;
    // taken back, all of it returns.
    EXPECT_EQ(post(lea, "/organise/entrants/" + std::to_string(kai_id) + "/withdraw", {})->status, 303);
    EXPECT_EQ(board(ring), std::vector<std::string>{"Aron Vestergaard"});
    EXPECT_EQ(board(ring, "open"), std::vector<std::string>{"Aron Vestergaard"});
    // Both files remain stored even though Kai's is off the boards.
    EXPECT_EQ(served->db->submissions(ring).size(), 2u);
    // A withdrawn entrant's link is refused with 403 and a message naming the withdrawal.
    res = upload(ring, kai, built_hotlap(4, 70400));
    EXPECT_EQ(res->status, 403);
    EXPECT_NE(res->body.find("withdrawn"), std::string::npos);
    // The public results CSV leaves the withdrawn entrant out too.
    EXPECT_EQ(served->client->Get(("/events/" + std::to_string(ring) + "/results.csv").c_str())->body.find("Kai"),
              std::string::npos);
    EXPECT_NE(served->client->Get("/organise", lea.cookie)->body.find("withdrawn"), std::string::npos);
    EXPECT_EQ(post(lea, "/organise/entrants/" + std::to_string(kai_id) + "/reinstate", {})->status, 303);
    EXPECT_EQ(board(ring), (std::vector<std::string>{"Kai Lindqvist", "Aron Vestergaard"}));
    // Withdrawing an unknown entrant id gives 404.
    EXPECT_EQ(post(lea, "/organise/entrants/999/withdraw", {})->status, 404);

    // A steward corrects no entrant.
    const Login sam = served->steward();
    // A steward can neither change an entrant nor open the entrant's page.
    EXPECT_EQ(post(sam, page, {{"name", "X"}, {"team", ""}})->status, 403);
    EXPECT_EQ(served->client->Get(page.c_str(), sam.cookie)->status, 403);

    const std::vector<std::string> done = actions();
    // Three changes succeeded: the spelling fix, the rename to Someone Else, and the rename back.
    EXPECT_EQ(std::count(done.begin(), done.end(), "change entrant"), 3) << "the refused blank name is no change";
    EXPECT_EQ(std::count(done.begin(), done.end(), "withdraw entrant"), 1);
    EXPECT_EQ(std::count(done.begin(), done.end(), "reinstate entrant"), 1);
    // Walking newest first, the first "change entrant" found is the third change, back from
    // Someone Else.
    const AuditRecord last_change = [&] {
        for (const AuditRecord& r : served->db->audit_trail(100))
            if (r.action == "change entrant") return r;
        return AuditRecord{};
    }();
    EXPECT_EQ(json::parse(last_change.before)["name"], "Someone Else");
    EXPECT_EQ(json::parse(last_change.after)["name"], "Aron Vestergaard");
}

TEST_F(Corrections, AnEventChangedJudgesItsFilesAgainAndOneWithoutFilesCanBeRemoved) {
    const int64_t ring = event("A1-Ring"), empty = event("Monza");
    served->serve();
    const std::string aron = entrant("Aron Vestergaard");
    EXPECT_EQ(upload(ring, aron, built_hotlap(1))->status, 201);
    const Login lea = served->organiser();
    const std::string path = "/organise/events/" + std::to_string(ring);
    // Copy taken before any change, so the unchanged fields can be sent back as they were.
    const Event before = *served->db->event(ring);
    // httplib::Params is a multimap: emplace adds a second value instead of replacing one, which
    // is why closes_at and opens_at are erased before new values go in below.
    const httplib::Params same{{"name", before.name},
                               {"opens_at", before.opens_at},
                               {"closes_at", before.closes_at},
                               {"match_driver_name", "1"}};

    httplib::Params to_monza = same;
    to_monza.emplace("track", "Monza");
    auto res = post(lea, path, to_monza);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_NE(res->body.find("track: A1-Ring \u2192 Monza"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("lap.hlf: no longer allowed (driven at A1-Ring; this event is at Monza)"),
              std::string::npos);
    // Judged again, the file leaves both the event's board and its class's.
    EXPECT_TRUE(board(ring).empty());
    EXPECT_TRUE(board(ring, "open").empty());
    // Built on to_monza, so the track stays Monza while the event now takes any track.
    httplib::Params any = to_monza;
    any.emplace("any_track", "1");
    res = post(lea, path, any);
    EXPECT_NE(res->body.find("lap.hlf: now allowed"), std::string::npos) << res->body;
    EXPECT_EQ(board(ring).size(), 1u);

    httplib::Params closed = same;
    closed.emplace("track", "A1-Ring");
    closed.erase("closes_at");
    // The event opened an hour ago, so a 2020 close falls before its opening and is refused.
    closed.emplace("closes_at", "2020-01-01T00:00:00Z");
    EXPECT_EQ(post(lea, path, closed)->status, 400) << "the window closes before it opens";
    closed.erase("closes_at");
    // The window is moved wholly into the past: opened two hours ago, closed a minute ago; this is
    // accepted.
    closed.emplace("closes_at", utc_in(-60));
    closed.erase("opens_at");
    closed.emplace("opens_at", utc_in(-7200));
    EXPECT_EQ(post(lea, path, closed)->status, 200);
    // The stored close time is the very string sent in the form.
    EXPECT_EQ(served->db->event(ring)->closes_at, closed.find("closes_at")->second);

    // Final: changed only once re-opened.
    EXPECT_FALSE(served->league->declare_final(lea_session, ring));
    EXPECT_EQ(post(lea, path, closed)->status, 409);

    // An event with stored files cannot be removed; it is still there afterwards.
    EXPECT_EQ(post(lea, path + "/remove", {})->status, 409) << "files were sent to it";
    EXPECT_TRUE(served->db->event(ring));
    // An event with no files is removed together with its classes.
    EXPECT_EQ(post(lea, "/organise/events/" + std::to_string(empty) + "/remove", {})->status, 303);
    EXPECT_FALSE(served->db->event(empty));
    EXPECT_TRUE(served->db->classes(empty).empty());
    // A second removal finds nothing and gives 404.
    EXPECT_EQ(post(lea, "/organise/events/" + std::to_string(empty) + "/remove", {})->status, 404);
    const std::vector<std::string> done = actions();
    // The three accepted changes (to Monza, any track, the past window) are logged; the 400 and
    // the 409 are not.
    EXPECT_EQ(std::count(done.begin(), done.end(), "change event"), 3);
    EXPECT_EQ(std::count(done.begin(), done.end(), "remove event"), 1);
}

TEST_F(Corrections, AccountsAreListedPasswordsChangedOrResetAndTheLastOrganiserStays) {
    served->serve();
    // Logging lea in twice gives two sessions, so ending the other sessions on a password change
    // can be seen.
    const Login lea = served->organiser(), sam = served->steward();
    const Login lea_elsewhere = served->organiser();
    auto res = served->client->Get("/organise/accounts", sam.cookie);
    ASSERT_EQ(res->status, 200);
    // A steward may read the account list, but no remove links appear for them.
    EXPECT_NE(res->body.find("<td>lea</td><td>organiser</td>"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("<td>sam</td><td>steward</td>"), std::string::npos);
    EXPECT_EQ(res->body.find("/remove"), std::string::npos) << "a steward resets and removes nothing";

    // One's own password: the current one first, twice the new one; the
    // other sessions end, this one stays.
    const auto own = [&](const std::string& current, const std::string& password, const std::string& again) {
        return post(lea, "/organise/accounts/password",
                    {{"current", current}, {"password", password}, {"again", again}});
    };
    // A wrong current password gives 403; a mismatched repeat and a short password each give 400.
    EXPECT_EQ(own("wrong horse", "a new horse", "a new horse")->status, 403);
    EXPECT_EQ(own("organiser horse", "a new horse", "a new hose")->status, 400);
    EXPECT_EQ(own("organiser horse", "short", "short")->status, 400);
    EXPECT_EQ(own("organiser horse", "a new horse", "a new horse")->status, 200);
    // The session that changed its password stays logged in, while the other session of lea is
    // redirected with 303.
    EXPECT_EQ(served->client->Get("/organise", lea.cookie)->status, 200);
    EXPECT_EQ(served->client->Get("/organise", lea_elsewhere.cookie)->status, 303);
    // The old password no longer logs in.
    EXPECT_EQ(served->client->Post("/login", httplib::Params{{"name", "lea"}, {"password", "organiser horse"}})->status,
              403);
    // A non-empty csrf is taken as a successful login with the new password.
    EXPECT_FALSE(served->login("lea", "a new horse").csrf.empty());

    // An organiser resets another's password; the steward's sessions end.
    const int64_t sam_id = served->db->account("sam")->id, lea_id = served->db->account("lea")->id;
    // A steward may not reset an organiser's password.
    EXPECT_EQ(
        post(sam, "/organise/accounts/" + std::to_string(lea_id) + "/password", {{"password", "taken over"}})->status,
        403);
    EXPECT_EQ(post(lea, "/organise/accounts/" + std::to_string(sam_id) + "/password", {{"password", "sam's new horse"}})
                  ->status,
              200);
    // After the reset, sam's existing session is redirected with 303.
    EXPECT_EQ(served->client->Get("/organise", sam.cookie)->status, 303);
    const Login sam_again = served->login("sam", "sam's new horse");
    EXPECT_FALSE(sam_again.csrf.empty());

    // Removed: the account and its sessions go; never the last organiser.
    res = post(lea, "/organise/accounts/" + std::to_string(lea_id) + "/remove", {});
    EXPECT_EQ(res->status, 409);
    EXPECT_NE(res->body.find("last organiser"), std::string::npos);
    // Removing sam also ends sam's newer session.
    EXPECT_EQ(post(lea, "/organise/accounts/" + std::to_string(sam_id) + "/remove", {})->status, 303);
    EXPECT_EQ(served->client->Get("/organise", sam_again.cookie)->status, 303);
    EXPECT_FALSE(served->db->account("sam"));
    // Removing an account already gone gives 404.
    EXPECT_EQ(post(lea, "/organise/accounts/" + std::to_string(sam_id) + "/remove", {})->status, 404);

    const std::vector<std::string> done = actions();
    // Each accepted action is logged exactly once; the refused attempts add no records.
    for (const char* action : {"change password", "reset password", "remove account"})
        EXPECT_EQ(std::count(done.begin(), done.end(), action), 1) << action;
}

// The command line adds accounts but never changes an existing one as a
// side effect: a role changes by --set-role only.
TEST_F(Corrections, RolesChangeOnlyWhenAskedAndTheLeagueKeepsAnOrganiser) {
    // These calls go straight to LeagueService, without serving or logging in.
    LeagueService& league = *served->league;
    // Adding an existing name is refused with a message naming its current role, and that role
    // stays as it was.
    EXPECT_NE(league.add_account("lea", "steward horse", Role::steward, "t").find("exists (organiser)"),
              std::string::npos);
    EXPECT_EQ(served->db->account("lea")->role, Role::organiser);
    EXPECT_EQ(league.add_account("kim", "password", Role::steward, "t"), "");
    // A password shorter than 8 characters is refused.
    EXPECT_NE(league.add_account("ann", "short", Role::steward, "t").find("at least 8"), std::string::npos);
    // Demoting the only organiser is refused; once kim is promoted, lea may be demoted.
    EXPECT_NE(league.set_role("lea", Role::steward, "t").find("last organiser"), std::string::npos);
    EXPECT_EQ(league.set_role("kim", Role::organiser, "t"), "");
    EXPECT_EQ(league.set_role("lea", Role::steward, "t"), "");
    EXPECT_EQ(served->db->account("lea")->role, Role::steward);
    // set_role on an unknown name is refused with a message naming it.
    EXPECT_NE(league.set_role("nobody", Role::steward, "t").find("no account 'nobody'"), std::string::npos);
    EXPECT_EQ(league.reset_password("kim", "kim's other horse", "t"), "");
    const std::vector<std::string> done = actions();
    // Two role changes succeeded (kim and lea); the refused one is not logged.
    EXPECT_EQ(std::count(done.begin(), done.end(), "change role"), 2);
    EXPECT_EQ(std::count(done.begin(), done.end(), "reset password"), 1);
}

}  // namespace
}  // namespace quelbix::server
