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
    std::string final_at;             // when a steward declared its results final; empty while provisional
};

// One more rule set of an event, with a leaderboard and standings of its
// own; a file counts in every class whose rules it passes.
struct EventClass {
    int64_t id = 0;
    int64_t event_id = 0;
    std::string name, rules;
};

// A file's verdict by a class's rules.
struct ClassVerdict {
    int64_t class_id = 0;
    bool allowed = false;
    std::optional<int64_t> lap_ms;
    std::string verdict;  // JSON: {"passed", "broken"}
};

struct SeasonRecord {
    int64_t id = 0;
    std::string name;
    std::string standings;        // JSON: the standings settings; empty for the defaults
    bool points_reopened = false; // the points system may change although an event has closed
};

// A steward's (or organiser's) decision. Kinds:
//   time_added       milliseconds added to a submission's lap
//   disqualified     the submission counts nowhere
//   verdict_allowed  the submission counts although its rules refused it (in `class_name`'s board)
//   verdict_refused  the submission does not count although its rules allowed it
//   points_deducted  hundredths of a point off an entrant's season total (in `class_name`'s standings)
// A decision is never deleted: a withdrawn one stays with who withdrew it.
struct Decision {
    int64_t id = 0;
    std::string kind;
    std::optional<int64_t> submission_id, event_id, season_id;
    int64_t entrant_id = 0;
    std::string class_name;  // "" for the event's main rules
    int64_t amount = 0;
    std::string reason, given_by, given_at;
    std::string withdrawn_by, withdrawn_at;  // empty while in force
};

// One change made by an organiser or a steward: who, when, what, and the
// state before and after as JSON texts (empty where there was none).
struct AuditRecord {
    int64_t id = 0;
    std::string at, actor, role, action, subject, before, after;
};

// An organiser's web session: the cookie's value is stored only as a hash.
struct Session {
    int64_t organiser_id = 0;
    std::string organiser;
    std::string role;  // "organiser" (everything) or "steward" (decisions and final results)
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

// A submission on a leaderboard, with the entrant's name and team.
struct BoardLap {
    Submission submission;
    std::string driver, team;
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

    // Adds the account, or gives an existing one a new password and role.
    int64_t add_organiser(const std::string& name, const std::string& password_hash,
                          const std::string& role = "organiser");
    std::optional<std::string> organiser_password_hash(const std::string& name);

    std::optional<int64_t> organiser_id(const std::string& name);
    void add_session(int64_t organiser_id, const std::string& id_hash, const std::string& csrf,
                     const std::string& expires_at);
    // The live session of a cookie's hash (one past its expiry is removed).
    std::optional<Session> session(const std::string& id_hash);
    void remove_session(const std::string& id_hash);

    // The organisers' changes below write `audit`, when given, in the same
    // transaction; for a new row its subject text is followed by the row's
    // id ("entrant " becomes "entrant 12").
    int64_t add_season(const std::string& name, const AuditRecord* audit = nullptr);
    std::vector<std::pair<int64_t, std::string>> seasons();
    int64_t add_event(const Event& event, const AuditRecord* audit = nullptr);
    std::optional<Event> event(int64_t id);
    std::vector<Event> events();

    int64_t add_entrant(const std::string& name, const std::string& team, const AuditRecord* audit = nullptr);
    std::optional<Entrant> entrant(int64_t id);
    std::vector<Entrant> entrants();
    // Stores the hash of a new token for the entrant.
    void add_token(int64_t entrant_id, const std::string& token_hash, const AuditRecord* audit = nullptr);
    void revoke_tokens(int64_t entrant_id, const AuditRecord* audit = nullptr);
    // The entrant a (not revoked) token hash belongs to.
    std::optional<int64_t> entrant_of_token(const std::string& token_hash);

    std::optional<Submission> submission(int64_t id);
    // Changes the event's rules and, in the same transaction, the verdicts
    // of its stored submissions judged again by them.
    void change_rules(int64_t event_id, const std::string& rules, const std::vector<Submission>& judged_again,
                      const AuditRecord* audit = nullptr);
    // The event's submissions in arrival order.
    std::vector<Submission> submissions(int64_t event_id);
    // Copies the whole database to `path` with SQLite's online backup, safe
    // while the league is served (a SQLite league only).
    void backup_to(const std::string& path);
    // The content names of every stored submission.
    std::set<std::string> stored_hashes();

    // Seasons' standings settings, classes, decisions, final results and the
    // audit trail. Every change writes its audit record in the same
    // transaction.
    std::optional<SeasonRecord> season(int64_t id);
    void add_audit(const AuditRecord& record);
    // The season's standings settings; the audit record is written with them.
    void set_standings(int64_t season_id, const std::string& standings, bool points_reopened,
                       const AuditRecord& audit);
    // A season with its standings settings, its events and their classes,
    // all or none.
    int64_t add_season_with_events(const std::string& name, const std::string& standings, std::vector<Event> events,
                                   const std::vector<std::vector<EventClass>>& classes, const AuditRecord& audit);
    std::vector<EventClass> classes(int64_t event_id);
    // The class names of a season's events, in the order they first appear.
    std::vector<std::string> season_classes(int64_t season_id);
    std::vector<Event> season_events(int64_t season_id);
    // Adds the submission with its classes' verdicts unless the event
    // already has the same bytes; returns its id and whether it is new.
    std::pair<int64_t, bool> add_submission(const Submission& submission, const std::vector<ClassVerdict>& classes);
    // Each entrant's best counting lap of the event in the class ("" for the
    // event's own rules), decisions applied: disqualified files and refused
    // verdicts left out, allowed verdicts let in, time added; fastest first,
    // equal laps in arrival order; without verdicts and analyses.
    std::vector<BoardLap> best_laps(int64_t event_id, const std::string& class_name);
    int64_t add_decision(const Decision& decision, const AuditRecord& audit);
    // False when there is no such decision in force.
    bool withdraw_decision(int64_t id, const std::string& by, const AuditRecord& audit);
    std::optional<Decision> decision(int64_t id);
    std::vector<Decision> event_decisions(int64_t event_id);
    std::vector<Decision> season_deductions(int64_t season_id, const std::string& class_name);
    // Declares the event final with its frozen results, or re-opens it
    // (`final_results` empty); false when it already was.
    bool set_final(int64_t event_id, const std::string& final_at, const std::string& final_results,
                   const AuditRecord& audit);
    std::string final_results(int64_t event_id);
    // The newest first; at most `limit`.
    std::vector<AuditRecord> audit_trail(int64_t limit);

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
    // Writes an audit record inside the unit of work `c` belongs to.
    static void write_audit(sql::Connection& c, const AuditRecord& audit);
    // The same for a new row: the subject text followed by its id.
    static void write_new_audit(sql::Connection& c, const AuditRecord* audit, int64_t id);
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
