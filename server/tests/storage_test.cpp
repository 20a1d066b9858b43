// The league's database on both backends, SQLite and PostgreSQL: the same
// tests, each on a fresh league (a new file, or a schema of its own in the
// fixture's PostgreSQL). Ids, upserts and absent values; one submission for
// the same bytes also from concurrent writers; the ranking; transactions
// that roll back; the change counter and the upload allowance that several
// servers share; files kept in the database byte for byte. Then what only
// one backend has: an old SQLite league file opening unchanged, and an
// unreachable PostgreSQL told as unavailable without its password.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db/league_db.h"
#include "db/storage/postgres_database.h"
#include "db/storage/sqlite_database.h"
#include "league/clock.h"
#include "test_postgres.h"

namespace quelbix::server {
namespace sql {
// The backend as the test's name shows it.
void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::sqlite ? "SQLite" : "PostgreSQL"); }
}  // namespace sql
namespace {

namespace fs = std::filesystem;

class Storage : public ::testing::TestWithParam<sql::Backend> {
protected:
    void SetUp() override {
        if (GetParam() == sql::Backend::postgresql) {
            schema_ = std::make_unique<testing::TestSchema>();
            ASSERT_FALSE(HasFailure());
        } else {
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(name.begin(), name.end(), '/', '_');
            folder_ = fs::temp_directory_path() / ("quelbix_storage_" + std::to_string(::getpid()) + "_" + name);
            fs::remove_all(folder_);
            fs::create_directories(folder_);
        }
        db = open();
    }
    void TearDown() override {
        db.reset();
        schema_.reset();
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    // Another server's view of the same league.
    std::unique_ptr<LeagueDb> open() {
        if (schema_) return std::make_unique<LeagueDb>(std::make_unique<sql::PostgresDatabase>(schema_->url()));
        return std::make_unique<LeagueDb>((folder_ / "league.sqlite").string());
    }

    int64_t event() {
        return *db->add_event(Event{0, db->add_season("Season"), "Round 1", "A1-Ring", "2026-01-01T00:00:00Z",
                                    "2036-01-01T00:00:00Z", "[[rule]]\nkey = \"car_power\"\nmax = 855\n", true, "",
                                    false});
    }
    static Submission submission(int64_t event, int64_t entrant, const std::string& sha, std::optional<int64_t> lap_ms,
                                 bool allowed = true) {
        Submission s;
        s.event_id = event;
        s.entrant_id = entrant;
        s.sha256 = sha;
        s.file_name = sha + ".hlf";
        s.received_at = "2026-12-13T12:00:00Z";
        s.allowed = allowed;
        s.lap_ms = lap_ms;
        s.verdict = R"({"passed":[],"broken":[]})";
        s.analysis = "{}";
        return s;
    }

    std::unique_ptr<LeagueDb> db;

private:
    std::unique_ptr<testing::TestSchema> schema_;
    fs::path folder_;
};

TEST_P(Storage, IdsUpsertsAbsentValuesAndHostileTextRoundTrip) {
    EXPECT_EQ(db->schema_version(), LeagueDb::known_schema_version());
    const int64_t lea = db->add_organiser("lea", "hash-1");
    EXPECT_EQ(db->add_organiser("lea", "hash-2"), lea) << "a second add sets the password of the same organiser";
    EXPECT_EQ(db->login("lea")->password_hash, "hash-2");
    EXPECT_EQ(db->organiser_id("lea"), lea);
    EXPECT_FALSE(db->organiser_id("nobody"));

    const std::string hostile = "O'Brien \"Bob\"; DROP TABLE entrants; -- $1 \xc3\xa9\xe2\x82\xac";
    const int64_t entrant = db->add_entrant(hostile, "Team $2");
    EXPECT_EQ(db->entrant(entrant)->name, hostile);
    EXPECT_EQ(db->entrant(entrant)->team, "Team $2");

    const int64_t e = event();
    Event open = *db->event(e);
    EXPECT_TRUE(open.match_driver_name);
    open.match_driver_name = false;
    const Event other = *db->event(*db->add_event(open));
    EXPECT_FALSE(other.match_driver_name);
    EXPECT_EQ(other.rules, open.rules);
    EXPECT_EQ(db->events().size(), 2u);

    Submission s = submission(e, entrant, "aa", std::nullopt, false);
    const auto [id, created] = db->add_submission(s, {});
    EXPECT_TRUE(created);
    const Submission back = *db->submission(id);
    EXPECT_FALSE(back.lap_ms);
    EXPECT_FALSE(back.car_nr);
    EXPECT_FALSE(back.allowed);
    EXPECT_EQ(back.verdict, s.verdict);
    EXPECT_FALSE(db->submission(id + 1000));
}

TEST_P(Storage, TheSameBytesAreOneSubmissionAlsoFromConcurrentWriters) {
    const int64_t e = event();
    const int64_t entrant = db->add_entrant("Aron", "");
    std::vector<std::unique_ptr<LeagueDb>> servers;
    for (int i = 0; i < 2; ++i) servers.push_back(open());
    std::vector<std::pair<int64_t, bool>> results(8);
    std::vector<std::thread> writers;
    for (std::size_t t = 0; t < results.size(); ++t)
        writers.emplace_back([&, t] {
            LeagueDb& server = *servers[t % servers.size()];
            for (int k = 0; k < 5; ++k)
                server.add_submission(submission(e, entrant, "own" + std::to_string(t * 10 + k), 70000), {});
            results[t] = server.add_submission(submission(e, entrant, "same", 71000), {});
        });
    for (std::thread& w : writers) w.join();
    int created = 0;
    for (const auto& [id, is_new] : results) {
        created += is_new;
        EXPECT_EQ(id, results[0].first);
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(db->submissions(e).size(), 41u);
}

TEST_P(Storage, BestLapsRankEachEntrantOnceEqualTimesByArrival) {
    const int64_t e = event();
    const int64_t a = db->add_entrant("A", ""), b = db->add_entrant("B", ""), c = db->add_entrant("C", "");
    db->add_submission(submission(e, a, "a1", 71000), {});
    db->add_submission(submission(e, b, "b1", 70500), {});
    db->add_submission(submission(e, a, "a2", 70500), {});         // equal to B's, later
    db->add_submission(submission(e, c, "c1", 69000, false), {});  // not allowed
    db->add_submission(submission(e, c, "c2", std::nullopt), {});  // no lap
    const std::vector<BoardLap> best = db->best_laps(e, "");
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].submission.entrant_id, b);
    EXPECT_EQ(best[0].driver, "B");
    EXPECT_EQ(best[1].submission.entrant_id, a);
    EXPECT_EQ(best[1].submission.sha256, "");  // the board needs no more than it shows
    EXPECT_EQ(*best[1].submission.lap_ms, 70500);
}

TEST_P(Storage, AUnitOfWorkIsOneTransaction) {
    sql::Database& database = db->database();
    EXPECT_THROW(database.write([](sql::Connection& c) {
        c.exec("INSERT INTO seasons (name) VALUES ($1)", {std::string("lost")});
        throw std::runtime_error("half-way");
    }),
                 std::runtime_error);
    EXPECT_FALSE(db->add_event(Event{0, 999, "No season", "Monza", "a", "b", "", true, "", false})) << "no such season";
    EXPECT_TRUE(db->seasons().empty());

    // Rules and the verdicts judged again by them change together.
    const int64_t e = event();
    const int64_t entrant = db->add_entrant("A", "");
    Submission s = submission(e, entrant, "a1", 71000);
    s.id = db->add_submission(s, {}).first;
    s.allowed = false;
    s.lap_ms.reset();
    s.verdict = R"({"passed":[],"broken":["x"]})";
    db->change_rules(e, "new rules", {s});
    EXPECT_EQ(db->event(e)->rules, "new rules");
    EXPECT_FALSE(db->submission(s.id)->allowed);
    EXPECT_TRUE(db->best_laps(e, "").empty());
}

TEST_P(Storage, EveryServerSeesTheCountOfChangesToWhatTheLeagueShows) {
    std::unique_ptr<LeagueDb> other = open();
    const uint64_t start = db->changes();
    const int64_t e = event();  // a season and an event
    const int64_t entrant = db->add_entrant("A", "");
    EXPECT_EQ(other->changes(), start + 3);
    const int64_t organiser = db->add_organiser("lea", "hash");
    db->add_session(organiser, "session", "csrf", "2099-01-01T00:00:00Z", "2026-01-01T00:00:00Z");
    db->add_token(entrant, "token");
    EXPECT_EQ(other->changes(), start + 3) << "sessions and tokens change nothing a board shows";
    other->add_submission(submission(e, entrant, "a1", 71000), {});
    other->change_rules(e, "rules", {});
    EXPECT_EQ(db->changes(), start + 5);
}

// A session is read without a write (no transaction, no disk sync for a
// page view); those that ran out are removed when the next one starts.
TEST_P(Storage, SessionsEndAtTheirExpiryAndAreReadWithoutAWrite) {
    const std::string now = "2026-06-01T12:00:00Z";
    const int64_t lea = db->add_organiser("lea", "hash");
    db->add_session(lea, "live", "csrf-1", "2099-01-01T00:00:00Z", now);
    db->add_session(lea, "old", "csrf-2", "2026-06-01T12:00:01Z", now);
    const uint64_t changes = db->changes();
    const std::optional<Session> live = db->session("live", now);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->organiser, "lea");
    EXPECT_EQ(live->csrf, "csrf-1");
    EXPECT_EQ(live->role, Role::organiser);
    EXPECT_TRUE(db->session("old", now));
    EXPECT_FALSE(db->session("old", "2026-06-01T12:00:01Z")) << "over at its expiry";
    EXPECT_EQ(db->changes(), changes);

    // Reading takes no write lock: a session reads while a writer holds the
    // database in an open transaction.
    std::promise<void> writing, done;
    std::thread writer([&] {
        db->database().write([&](sql::Connection& c) {
            c.exec("UPDATE organisers SET role = role WHERE id = $1", {lea});
            writing.set_value();
            done.get_future().wait_for(std::chrono::seconds(10));
        });
    });
    writing.get_future().wait();
    auto read = std::async(std::launch::async, [&] { return db->session("live", now).has_value(); });
    EXPECT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the read waited for the writer";
    done.set_value();
    writer.join();
    EXPECT_TRUE(read.get());

    db->add_session(lea, "next", "csrf-3", "2099-01-01T00:00:00Z", "2026-06-02T00:00:00Z");
    EXPECT_FALSE(db->session("old", "2000-01-01T00:00:00Z")) << "removed when the next session started";
    db->remove_session("live");
    EXPECT_FALSE(db->session("live", now));
    db->add_organiser("kim", "hash");
    db->database().write([](sql::Connection& c) { c.exec("UPDATE organisers SET role = 'admin' WHERE name = 'kim'"); });
    db->add_session(*db->organiser_id("kim"), "kim", "csrf-4", "2099-01-01T00:00:00Z", now);
    EXPECT_FALSE(db->session("kim", now)) << "a role the server does not know opens nothing";
}

TEST_P(Storage, TheUploadAllowanceIsSharedByEveryServerAndRefusalsDoNotCount) {
    std::unique_ptr<LeagueDb> other = open();
    const int64_t now = epoch_seconds();
    auto admitted = [](LeagueDb& d, const char* token, int files, int per_minute, int64_t at) {
        return d.count_uploads(token, files, per_minute, at).admitted;
    };
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(admitted(i % 2 ? *other : *db, "token-a", 1, 5, now)) << i;
    EXPECT_FALSE(admitted(*db, "token-a", 1, 5, now));
    EXPECT_FALSE(admitted(*other, "token-a", 1, 5, now));
    EXPECT_TRUE(admitted(*db, "token-b", 1, 5, now)) << "each token has an allowance of its own";
    EXPECT_TRUE(admitted(*db, "token-a", 1, 6, now)) << "the refused ones were not counted";
    EXPECT_TRUE(admitted(*db, "token-a", 1, 5, now + 61)) << "a minute later";
}

// Counted in files: three files of one request are three of the minute's
// uploads, and a refusal says when enough of them are old enough.
TEST_P(Storage, TheUploadAllowanceCountsFilesAndSaysWhenThereIsRoom) {
    const int64_t now = epoch_seconds();
    EXPECT_TRUE(db->count_uploads("token-c", 2, 5, now - 50).admitted);
    EXPECT_TRUE(db->count_uploads("token-c", 3, 5, now - 10).admitted);
    const LeagueDb::Allowance refused = db->count_uploads("token-c", 1, 5, now);
    EXPECT_FALSE(refused.admitted);
    EXPECT_EQ(refused.retry_after, 10) << "the two files of 50 s ago leave the minute in 10 s";
    const LeagueDb::Allowance three = db->count_uploads("token-c", 3, 5, now);
    EXPECT_FALSE(three.admitted);
    EXPECT_EQ(three.retry_after, 50) << "three files need the three of 10 s ago gone too";
    EXPECT_TRUE(db->count_uploads("token-c", 2, 5, now + 10).admitted);
}

TEST_P(Storage, FilesInTheDatabaseKeepEveryByte) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i % 256);
    const std::string sha(64, 'a'), orphan(64, 'b');
    const std::string stored_at = "2026-06-01T12:00:00Z";
    db->store_file(sha, bytes, stored_at);
    db->store_file(sha, bytes, stored_at);  // the same bytes again: one file
    db->store_file(orphan, "", stored_at);
    EXPECT_EQ(db->stored_file(sha), bytes);
    EXPECT_EQ(db->stored_file(orphan), "");
    EXPECT_FALSE(db->stored_file(std::string(64, 'c')));

    const int64_t e = event();
    db->add_submission(submission(e, db->add_entrant("A", ""), sha, 71000), {});
    EXPECT_EQ(db->files_in_database(), (std::map<std::string, std::string>{{sha, stored_at}, {orphan, stored_at}}));
    EXPECT_FALSE(db->remove_unnamed_file(sha)) << "a file a submission names stays";
    EXPECT_TRUE(db->remove_unnamed_file(orphan));
    EXPECT_EQ(db->stored_file(sha), bytes);
    EXPECT_FALSE(db->stored_file(orphan));
}

// Seasons with classes, the classes' verdicts, stewards' decisions on the
// boards, final results and the audit trail: the same answers from both.
TEST_P(Storage, ClassesDecisionsFinalResultsAndTheAuditTrail) {
    AuditRecord audit{0, "2026-12-13T12:00:00Z", "lea", "organiser", "import season", "", "", "{}"};
    Event planned{0,    0,  "Round 1", "Monza", "2026-01-01T00:00:00Z", "2026-02-01T00:00:00Z", "main rules",
                  true, "", false};
    Event later = planned;
    later.name = "Round 2";
    later.opens_at = "2026-03-01T00:00:00Z";
    const int64_t season =
        db->add_season_with_events("2027", R"({"points":"f1"})", {planned, later},
                                   {{{0, 0, "Pro", "pro rules"}, {0, 0, "Am", "am rules"}}, {}}, audit);
    EXPECT_EQ(db->season(season)->standings, R"({"points":"f1"})");
    const std::vector<Event> events = db->season_events(season);
    ASSERT_EQ(events.size(), 2u);
    const int64_t e = events[0].id;
    const std::vector<EventClass> classes = db->classes(e);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].rules, "pro rules");
    EXPECT_EQ(db->season_classes(season), (std::vector<std::string>{"Pro", "Am"}));

    const int64_t a = db->add_entrant("A", ""), b = db->add_entrant("B", "");
    // A: 70.0 s, allowed by the main rules, refused by Pro. B: 71.0 s, allowed by both.
    const int64_t fa = db->add_submission(submission(e, a, "fa", 70000),
                                          {{classes[0].id, false, 70000, "{}"}, {classes[1].id, true, 70000, "{}"}})
                           .first;
    const int64_t fb = db->add_submission(submission(e, b, "fb", 71000),
                                          {{classes[0].id, true, 71000, "{}"}, {classes[1].id, true, 71000, "{}"}})
                           .first;
    auto order = [&](const std::string& class_name) {
        std::vector<std::pair<int64_t, int64_t>> out;  // entrant, ranked lap
        for (const BoardLap& lap : db->best_laps(e, class_name))
            out.emplace_back(lap.submission.entrant_id, *lap.submission.lap_ms);
        return out;
    };
    using Order = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(order(""), (Order{{a, 70000}, {b, 71000}}));
    // The organising page's list: every file with its driver, no analysis.
    const std::vector<SubmissionLine> files = db->submission_lines(e);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].driver, "A");
    EXPECT_EQ(files[1].driver, "B");
    EXPECT_EQ(files[1].submission.id, fb);
    EXPECT_EQ(files[1].submission.verdict, R"({"passed":[],"broken":[]})");
    EXPECT_EQ(files[1].submission.analysis, "");
    EXPECT_FALSE(db->season_has_closed_event(season, "2026-01-31T23:59:59Z"));
    EXPECT_TRUE(db->season_has_closed_event(season, "2026-02-01T00:00:00Z"));
    EXPECT_EQ(order("Pro"), (Order{{b, 71000}}));

    auto decision = [&](DecisionKind kind, std::optional<int64_t> file, int64_t entrant, const std::string& class_name,
                        int64_t amount) {
        Decision d;
        d.kind = kind;
        d.submission_id = file;
        d.event_id = file ? std::optional<int64_t>(e) : std::nullopt;
        d.season_id = file ? std::nullopt : std::optional<int64_t>(season);
        d.entrant_id = entrant;
        d.class_name = class_name;
        d.amount = amount;
        d.reason = "reason";
        d.given_by = "stew";
        d.given_at = "2026-01-02T00:00:00Z";
        return db->add_decision(d, audit);
    };
    const int64_t p = decision(DecisionKind::time_added, fa, a, "", 1500);
    EXPECT_EQ(order(""), (Order{{b, 71000}, {a, 71500}}));
    decision(DecisionKind::verdict_allowed, fa, a, "Pro", 0);
    EXPECT_EQ(order("Pro"), (Order{{b, 71000}, {a, 71500}}));
    decision(DecisionKind::disqualified, fb, b, "", 0);
    EXPECT_EQ(order("Am"), (Order{{a, 71500}}));
    EXPECT_TRUE(db->withdraw_decision(p, "stew", audit));
    EXPECT_FALSE(db->withdraw_decision(p, "stew", audit)) << "withdrawn once";
    EXPECT_EQ(order("Am"), (Order{{a, 70000}}));
    EXPECT_EQ(db->decision(p)->withdrawn_by, "stew");
    const std::vector<DecisionLine> lines = db->event_decisions(e);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].driver, "A");
    EXPECT_EQ(lines[0].decision.kind, DecisionKind::time_added);
    EXPECT_EQ(lines[2].driver, "B");

    decision(DecisionKind::points_deducted, std::nullopt, a, "Pro", 250);
    EXPECT_EQ(db->season_deductions(season, "Pro").size(), 1u);
    EXPECT_TRUE(db->season_deductions(season, "").empty());
    const std::vector<DecisionLine> deductions = db->season_deduction_lines(season);
    ASSERT_EQ(deductions.size(), 1u);
    EXPECT_EQ(deductions[0].decision.amount, 250);
    EXPECT_EQ(deductions[0].driver, "A");

    EXPECT_TRUE(db->set_final(e, "2026-02-02T00:00:00Z", R"({"frozen":true})", audit));
    EXPECT_FALSE(db->set_final(e, "2026-02-03T00:00:00Z", "{}", audit)) << "final once";
    EXPECT_EQ(db->event(e)->final_at, "2026-02-02T00:00:00Z");
    EXPECT_EQ(db->final_results(e), R"({"frozen":true})");
    EXPECT_TRUE(db->set_final(e, "", "", audit));
    EXPECT_EQ(db->event(e)->final_at, "");

    db->set_standings(season, R"({"points":"motogp"})", true, audit);
    EXPECT_TRUE(db->season(season)->points_reopened);
    const std::vector<AuditRecord> trail = db->audit_trail(3);
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_GT(trail[0].id, trail[1].id) << "newest first";
    EXPECT_EQ(db->audit_trail(100).size(), 9u) << "a refused change writes no record";
    EXPECT_EQ(db->audit_trail(100).back().subject, "season " + std::to_string(season));
}

// The corrections an organiser makes, on both backends: accounts (a role
// or password changed, an account removed, never the last organiser), an
// entrant renamed with their files judged again or withdrawn and taken
// back, an event changed or removed only while no file was sent to it;
// each with its audit record.
TEST_P(Storage, CorrectionsOfAccountsEntrantsAndEventsWithTheirAuditRecords) {
    AuditRecord audit{0, "2026-12-13T12:00:00Z", "lea", "organiser", "change", "x", "", ""};
    const int64_t lea = *db->add_account("lea", "h1", Role::organiser, audit);
    const int64_t sam = *db->add_account("sam", "h2", Role::steward, audit);
    EXPECT_FALSE(db->add_account("lea", "other", Role::steward, audit)) << "never a demotion by adding again";
    EXPECT_EQ(db->account("lea")->role, Role::organiser);
    EXPECT_EQ(db->login("lea")->password_hash, "h1");
    db->add_session(sam, "sess-sam", "csrf", "2036-01-01T00:00:00Z", "2026-12-13T12:00:00Z");
    EXPECT_EQ(db->set_role(lea, Role::steward, audit), LeagueDb::AccountChange::last_organiser);
    EXPECT_EQ(db->remove_account(lea, audit), LeagueDb::AccountChange::last_organiser);
    EXPECT_EQ(db->set_role(sam, Role::organiser, audit), LeagueDb::AccountChange::done);
    EXPECT_FALSE(db->session("sess-sam", "2026-12-13T12:00:00Z")) << "a session carries its role: it ends";
    EXPECT_EQ(db->set_password(sam, "h3", "", audit), LeagueDb::AccountChange::done);
    EXPECT_EQ(db->login("sam")->password_hash, "h3");
    EXPECT_EQ(db->remove_account(lea, audit), LeagueDb::AccountChange::done) << "sam is an organiser now";
    EXPECT_EQ(db->remove_account(lea, audit), LeagueDb::AccountChange::no_such_account);
    ASSERT_EQ(db->accounts().size(), 1u);
    EXPECT_EQ(db->accounts()[0].name, "sam");

    const int64_t e = event();
    const int64_t aron = db->add_entrant("Aron Vestergard", ""), kai = db->add_entrant("Kai", "");
    const int64_t turned_away = db->add_submission(submission(e, aron, "aa", 70000, false), {}).first;
    db->add_submission(submission(e, kai, "bb", 71000), {});
    Submission judged = *db->submission(turned_away);
    judged.allowed = true;
    EXPECT_TRUE(db->change_entrant({aron, "Aron Vestergaard", "Falcon", false}, {judged}, audit));
    EXPECT_EQ(db->entrant(aron)->name, "Aron Vestergaard");
    EXPECT_TRUE(db->submission(turned_away)->allowed);
    EXPECT_EQ(db->best_laps(e, "").size(), 2u);
    EXPECT_FALSE(db->change_entrant({9999, "X", "", false}, {}, audit));

    EXPECT_TRUE(db->set_withdrawn(kai, true, audit));
    EXPECT_EQ(db->withdrawn_entrants(), std::set<int64_t>{kai});
    EXPECT_TRUE(db->entrant(kai)->withdrawn);
    ASSERT_EQ(db->best_laps(e, "").size(), 1u);
    EXPECT_EQ(db->best_laps(e, "")[0].driver, "Aron Vestergaard");
    EXPECT_TRUE(db->set_withdrawn(kai, false, audit));
    EXPECT_EQ(db->best_laps(e, "").size(), 2u);
    EXPECT_FALSE(db->set_withdrawn(9999, true, audit));

    // An event's track and matching changed: its files judged again, one
    // turned away with the reason kept.
    Event changed = *db->event(e);
    changed.track = "Monza";
    changed.any_track = false;
    Submission away = *db->submission(turned_away);
    away.allowed = false;
    away.league_refusal = "driven at A1-Ring; this event is at Monza";
    EXPECT_TRUE(db->change_event(changed, {away}, audit));
    EXPECT_EQ(db->event(e)->track, "Monza");
    EXPECT_EQ(db->submission(turned_away)->league_refusal, "driven at A1-Ring; this event is at Monza");
    EXPECT_EQ(db->best_laps(e, "").size(), 1u);
    changed.any_track = true;
    EXPECT_TRUE(db->change_event(changed, {}, audit));
    EXPECT_TRUE(db->event(e)->any_track);

    EXPECT_EQ(db->remove_event(e, audit), LeagueDb::Removal::has_submissions);
    const int64_t empty = event();
    EXPECT_EQ(db->remove_event(empty, audit), LeagueDb::Removal::removed);
    EXPECT_FALSE(db->event(empty));
    EXPECT_EQ(db->remove_event(empty, audit), LeagueDb::Removal::no_such_event);
    // Every change that was made has its record; refusals have none.
    EXPECT_EQ(db->audit_trail(100).size(), 11u);
}

INSTANTIATE_TEST_SUITE_P(BothBackends, Storage, ::testing::Values(sql::Backend::sqlite, sql::Backend::postgresql),
                         [](const auto& info) { return info.param == sql::Backend::sqlite ? "SQLite" : "PostgreSQL"; });

// The schema a league file of version 3 was made with, as it was written
// before the SQL ran on both backends.
constexpr const char* schema_version_3 = R"(
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version (version) VALUES (3);
CREATE TABLE organisers (
         id INTEGER PRIMARY KEY,
         name TEXT NOT NULL UNIQUE,
         password_hash TEXT NOT NULL);
CREATE TABLE seasons (
         id INTEGER PRIMARY KEY,
         name TEXT NOT NULL);
CREATE TABLE events (
         id INTEGER PRIMARY KEY,
         season_id INTEGER NOT NULL REFERENCES seasons(id),
         name TEXT NOT NULL,
         track TEXT NOT NULL,
         opens_at TEXT NOT NULL,
         closes_at TEXT NOT NULL,
         rules TEXT NOT NULL,
         match_driver_name INTEGER NOT NULL DEFAULT 1);
CREATE TABLE entrants (
         id INTEGER PRIMARY KEY,
         name TEXT NOT NULL,
         team TEXT NOT NULL DEFAULT '');
CREATE TABLE upload_tokens (
         id INTEGER PRIMARY KEY,
         entrant_id INTEGER NOT NULL REFERENCES entrants(id),
         token_hash TEXT NOT NULL UNIQUE,
         revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE submissions (
         id INTEGER PRIMARY KEY,
         event_id INTEGER NOT NULL REFERENCES events(id),
         entrant_id INTEGER NOT NULL REFERENCES entrants(id),
         sha256 TEXT NOT NULL,
         file_name TEXT NOT NULL,
         received_at TEXT NOT NULL,
         allowed INTEGER NOT NULL,
         lap_ms INTEGER,
         verdict TEXT NOT NULL,
         analysis TEXT NOT NULL,
         UNIQUE (event_id, sha256));
CREATE INDEX submissions_by_event ON submissions (event_id, id);
CREATE TABLE sessions (
         id INTEGER PRIMARY KEY,
         organiser_id INTEGER NOT NULL REFERENCES organisers(id),
         id_hash TEXT NOT NULL UNIQUE,
         csrf TEXT NOT NULL,
         expires_at TEXT NOT NULL);
ALTER TABLE submissions ADD COLUMN car_nr INTEGER;
ALTER TABLE submissions ADD COLUMN gpx_version TEXT NOT NULL DEFAULT '';
ALTER TABLE submissions ADD COLUMN aids TEXT NOT NULL DEFAULT '';
CREATE INDEX submissions_ranked ON submissions (event_id, entrant_id, lap_ms, id) WHERE allowed = 1;
INSERT INTO seasons (name) VALUES ('Old season');
INSERT INTO events (season_id, name, track, opens_at, closes_at, rules) VALUES (1, 'Old round', 'Monza', 'a', 'b', 'r');
INSERT INTO entrants (name) VALUES ('Old driver');
INSERT INTO submissions (event_id, entrant_id, sha256, file_name, received_at, allowed, lap_ms, verdict, analysis, car_nr)
  VALUES (1, 1, 'abc', 'old.hlf', '2026-01-01T00:00:00Z', 1, 70123, '{}', '{}', 7);
)";

// Every table's and index's SQL as SQLite keeps it.
std::map<std::string, std::string> schema_of(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL", -1, &q, nullptr);
    std::map<std::string, std::string> out;
    while (sqlite3_step(q) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return out;
}

TEST(StorageSqlite, ALeagueFileOfSchemaVersion3IsMigratedToTheSchemaOfANewLeague) {
    const fs::path folder = fs::temp_directory_path() / ("quelbix_storage_old_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string old_file = (folder / "old.sqlite").string(), new_file = (folder / "new.sqlite").string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(old_file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, schema_version_3, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    const std::map<std::string, std::string> before = schema_of(old_file);
    {
        LeagueDb old_league(old_file);
        EXPECT_EQ(old_league.schema_version(), LeagueDb::known_schema_version());
        const Submission s = *old_league.submission(1);
        EXPECT_EQ(s.lap_ms, 70123);
        EXPECT_EQ(s.car_nr, 7);
        EXPECT_EQ(old_league.best_laps(1, "").size(), 1u);
        EXPECT_EQ(old_league.entrant(1)->team, "");
        LeagueDb new_league(new_file);
    }
    // Migrated from version 3, the old league has exactly the schema a new
    // league is made with: the migrations' types came out for SQLite as
    // they were first written.
    const std::map<std::string, std::string> after = schema_of(old_file), fresh = schema_of(new_file);
    for (const auto& [name, sql] : before) EXPECT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after, fresh);
    fs::remove_all(folder);
}

TEST(StoragePostgres, AnUnreachableDatabaseIsUnavailableAndNoMessageShowsThePassword) {
    // A port nothing listens on: the fixture's cluster's port, after it, is
    // not one the tests use.
    const std::string url = "postgresql://league:s3cret-pw@127.0.0.1:1/league?connect_timeout=2";
    try {
        sql::PostgresDatabase database(url);
        ADD_FAILURE() << "a database that is not there opened";
    } catch (const sql::Unavailable& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
    }

    const std::pair<const char*, const char*> urls[] = {
        {"postgresql://league:s3cret@db.example.org:5432/league", "postgresql://league:***@db.example.org:5432/league"},
        {"postgres://league:p@ss/w@host/db", "postgres://league:***@host/db"},
        {"postgresql://league@host/db?sslmode=require&password=s3cret",
         "postgresql://league@host/db?sslmode=require&password=***"},
        {"postgresql://host/db?password=s3cret&sslmode=require", "postgresql://host/db?password=***&sslmode=require"},
        {"postgresql://league@host/db", "postgresql://league@host/db"},
        {"postgresql:///db?host=/run/postgresql", "postgresql:///db?host=/run/postgresql"},
    };
    for (const auto& [url, shown] : urls) EXPECT_EQ(sql::url_without_password(url), shown) << url;
    EXPECT_TRUE(sql::is_postgres_url("postgres://h/d"));
    EXPECT_FALSE(sql::is_postgres_url("/srv/league/league.sqlite"));
}

TEST(StoragePostgres, AConnectionThatBrokeIsReplacedOnTheNextUse) {
    testing::TestSchema schema;
    sql::PostgresDatabase database(schema.url(), 1);
    const int64_t first =
        database.read([](sql::Connection& c) { return c.query("SELECT pg_backend_pid()").at(0).integer(0); });
    // Another session ends this one, as a restart of the server would.
    {
        sql::PostgresDatabase admin(schema.url(), 1);
        admin.read([&](sql::Connection& c) { c.query("SELECT pg_terminate_backend($1)", {first}); });
    }
    const int64_t second =
        database.write([](sql::Connection& c) { return c.query("SELECT pg_backend_pid()").at(0).integer(0); });
    EXPECT_NE(second, first);
}

}  // namespace
}  // namespace quelbix::server
