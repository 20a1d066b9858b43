// The league's database: organisers, seasons, events with their rules,
// entrants with their upload tokens, and every submission with its verdict.
// Its SQL runs on the storage layer (storage/sql.h), on SQLite or
// PostgreSQL alike. The schema grows by numbered migrations, each in a
// transaction, recorded in a version table. Every statement is
// parameterised; every change is one transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "storage/sql.h"

namespace quelbix::server {

struct Event {
    int64_t id = 0;
    int64_t season_id = 0;
    std::string name, track;
    std::string opens_at, closes_at;  // UTC, ISO 8601: "2026-12-13T18:00:00Z"
    std::string rules;                // the rules file's text, as --check reads it
    bool match_driver_name = true;    // the in-game driver name must be the entrant's
};

// An organiser's web session: the cookie's value is stored only as a hash.
struct Session {
    int64_t organiser_id = 0;
    std::string organiser;
    std::string csrf;  // the token every form that changes something carries
};

struct Entrant {
    int64_t id = 0;
    std::string name, team;
};

// One stored submission and what the league needs of it.
struct Submission {
    int64_t id = 0;
    int64_t event_id = 0, entrant_id = 0;
    std::string sha256;
    std::string file_name;    // as sent, shown only
    std::string received_at;  // UTC, ISO 8601
    bool allowed = false;
    std::optional<int64_t> lap_ms;
    std::optional<int64_t> car_nr;  // what the leaderboard shows of the file
    std::string gpx_version, aids;
    std::string verdict;      // JSON: {"passed", "broken"}
    std::string analysis;     // JSON: the file's analysis members
};

class LeagueDb {
public:
    // Opens (creating when missing) the SQLite league at `path` and brings
    // its schema up to date.
    explicit LeagueDb(const std::string& path);
    // The league in `database`, its schema brought up to date.
    explicit LeagueDb(std::unique_ptr<sql::Database> database);
    ~LeagueDb();

    int schema_version();

    int64_t add_organiser(const std::string& name, const std::string& password_hash);
    std::optional<std::string> organiser_password_hash(const std::string& name);

    std::optional<int64_t> organiser_id(const std::string& name);
    void add_session(int64_t organiser_id, const std::string& id_hash, const std::string& csrf,
                     const std::string& expires_at);
    // The live session of a cookie's hash (one past its expiry is removed).
    std::optional<Session> session(const std::string& id_hash);
    void remove_session(const std::string& id_hash);

    int64_t add_season(const std::string& name);
    std::vector<std::pair<int64_t, std::string>> seasons();
    int64_t add_event(const Event& event);
    // A season and its events, all or none.
    int64_t add_season_with_events(const std::string& name, std::vector<Event> events);
    std::optional<Event> event(int64_t id);
    std::vector<Event> events();

    int64_t add_entrant(const std::string& name, const std::string& team);
    std::optional<Entrant> entrant(int64_t id);
    std::vector<Entrant> entrants();
    // Stores the hash of a new token for the entrant.
    void add_token(int64_t entrant_id, const std::string& token_hash);
    void revoke_tokens(int64_t entrant_id);
    // The entrant a (not revoked) token hash belongs to.
    std::optional<int64_t> entrant_of_token(const std::string& token_hash);

    // Adds the submission unless the event already has the same bytes;
    // returns its id and whether it is new.
    std::pair<int64_t, bool> add_submission(const Submission& submission);
    std::optional<Submission> submission(int64_t id);
    // Changes the event's rules and, in the same transaction, the verdicts
    // of its stored submissions judged again by them.
    void change_rules(int64_t event_id, const std::string& rules, const std::vector<Submission>& judged_again);
    // The event's submissions in arrival order.
    std::vector<Submission> submissions(int64_t event_id);
    // Each entrant's best allowed lap of the event (the earliest of equal
    // ones), fastest first, equal laps in arrival order; without verdicts
    // and analyses.
    std::vector<Submission> best_laps(int64_t event_id);
    // Copies the whole database to `path` with SQLite's online backup, safe
    // while the league is served (a SQLite league only).
    void backup_to(const std::string& path);
    // The content names of every stored submission.
    std::set<std::string> stored_hashes();

    // Counts the changes that can change what the league shows (a new
    // submission, new rules, a new event or entrant): what every server's
    // cached leaderboards are checked against, one cheap read.
    uint64_t changes();
    // Whether several server processes may share this league (PostgreSQL):
    // then nothing a process keeps in memory is the whole truth.
    bool shared() const { return db_->backend() == sql::Backend::postgresql; }

    // Counts one upload of the token (by its hash) in the database, so that
    // every server process counts against one allowance; false, and not
    // counted, when the token already sent `per_minute` in the last 60
    // seconds.
    bool count_upload(const std::string& token_hash, int per_minute);

    // Submitted files kept in the database (--files database) by content
    // name: stored durably, the same bytes once.
    void store_file(const std::string& sha256, std::string_view bytes);
    std::optional<std::string> stored_file(const std::string& sha256);
    // Removes stored files no submission names that were stored before
    // `before` (UTC, ISO 8601); returns how many.
    int64_t remove_unreferenced_files(const std::string& before);

    sql::Database& database() { return *db_; }

private:
    // A write that changes what the league shows (boards, results, pages):
    // one transaction that also counts the change (changes()). Writes that
    // do not (sessions, tokens, upload counts, stored files) use db_->write
    // directly.
    template <class F>
    auto change(F&& f) {
        // Counted last: the counter's row is locked only until the commit.
        return db_->write([&](sql::Connection& c) {
            if constexpr (std::is_void_v<std::invoke_result_t<F&, sql::Connection&>>) {
                f(c);
                c.exec(count_change_sql);
            } else {
                auto result = f(c);
                c.exec(count_change_sql);
                return result;
            }
        });
    }
    static constexpr const char* count_change_sql = "UPDATE league_changes SET changes = changes + 1 WHERE id = 1";
    void migrate();
    std::unique_ptr<sql::Database> db_;
};

// The current time, UTC, ISO 8601 to the second.
std::string utc_now();

}  // namespace quelbix::server
