// The league's database: organisers and their sessions, seasons and events
// with their rules and classes, entrants with their upload tokens, every
// submission with its verdict, decisions and the audit trail. Its SQL runs
// on the storage layer (db/storage/sql.h), on SQLite or PostgreSQL alike.
// The schema grows by numbered migrations (db/migrations.cpp), each in a
// transaction, recorded in a version table. Every statement is
// parameterised; every change is one transaction.
//
// The statements live by aggregate, each in its own file:
//   accounts.cpp     organisers and sessions
//   events.cpp       seasons, events, classes, entrants and their tokens
//   submissions.cpp  submissions, their boards, stored files, the change count and upload counts
//   decisions.cpp    decisions, final results and the audit trail
// A new query goes beside the others of its aggregate, declared in its
// section below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/records.h"
#include "db/storage/sql.h"

namespace quelbix::server {

// How a league is opened: its schema brought up to date (what a server
// does), or as it is (what the commands that only read it do: a backup, a
// check). Either way a schema newer than this program knows is refused.
enum class Opening { migrate, as_is };

// A schema brought up to date on opening: from which version to which, and
// where the copy of the database taken before it lies (SQLite; empty for
// PostgreSQL, whose copy is the organiser's to take with pg_dump).
struct SchemaUpgrade {
    int from = 0, to = 0;
    std::string backup;
};

class LeagueDb {
public:
    // Opens (creating when missing) the SQLite league at `path`; with
    // Opening::migrate its schema is brought up to date, a league of an
    // older schema copied first beside it ("league.sqlite" to
    // "league.sqlite.schema-3.bak").
    explicit LeagueDb(const std::string& path, Opening opening = Opening::migrate);
    // The league in `database`.
    explicit LeagueDb(std::unique_ptr<sql::Database> database, Opening opening = Opening::migrate);
    ~LeagueDb();

    // The schema version of the league (0: no league yet), and the newest
    // this program knows.
    int schema_version();
    static int known_schema_version();
    // What opening the league changed in its schema; none when nothing.
    const std::optional<SchemaUpgrade>& upgrade() const { return upgrade_; }

    // --- accounts and sessions (accounts.cpp) ---

    // Adds the account, or gives an existing one a new password and role.
    int64_t add_organiser(const std::string& name, const std::string& password_hash, Role role = Role::organiser);
    // The account's id and password hash.
    struct Login {
        int64_t id = 0;
        std::string password_hash;
    };
    std::optional<Login> login(const std::string& name);
    std::optional<int64_t> organiser_id(const std::string& name);
    // Adds the account with its audit record; none when the name is taken
    // (an existing account's role and password never change as a side
    // effect of adding it again).
    std::optional<int64_t> add_account(const std::string& name, const std::string& password_hash, Role role,
                                       const AuditRecord& audit);
    // Every account, by name.
    std::vector<Account> accounts();
    std::optional<Account> account(const std::string& name);
    std::optional<Account> account(int64_t id);
    // What a change of an account came to.
    enum class AccountChange { done, no_such_account, last_organiser };
    // A new password hash; every session of the account ends but the one
    // whose hash is `kept_session` (empty: all of them).
    AccountChange set_password(int64_t id, const std::string& password_hash, const std::string& kept_session,
                               const AuditRecord& audit);
    // A new role; refused when it would leave the league without an
    // organiser. The account's sessions end (they carry the old role).
    AccountChange set_role(int64_t id, Role role, const AuditRecord& audit);
    // Removes the account and its sessions; refused for the last organiser.
    AccountChange remove_account(int64_t id, const AuditRecord& audit);
    // Stores a new session, and removes those that expired by `now`.
    void add_session(int64_t organiser_id, const std::string& id_hash, const std::string& csrf,
                     const std::string& expires_at, const std::string& now);
    // The session of a cookie's hash while `now` is before its expiry: a
    // plain read, no transaction.
    std::optional<Session> session(const std::string& id_hash, const std::string& now);
    void remove_session(const std::string& id_hash);

    // --- seasons, events, classes, entrants and tokens (events.cpp) ---
    // The organisers' changes below write `audit`, when given, in the same
    // transaction; for a new row its subject text is followed by the row's
    // id ("entrant " becomes "entrant 12").

    int64_t add_season(const std::string& name, const AuditRecord* audit = nullptr);
    std::vector<SeasonName> seasons();
    std::optional<SeasonRecord> season(int64_t id);
    // The season's standings settings; the audit record is written with them.
    void set_standings(int64_t season_id, const std::string& standings, bool points_reopened, const AuditRecord& audit);
    // A season with its standings settings, its events and their classes,
    // all or none.
    int64_t add_season_with_events(const std::string& name, const std::string& standings, std::vector<Event> events,
                                   const std::vector<std::vector<EventClass>>& classes, const AuditRecord& audit);
    // Adds the event to its season; none when there is no such season.
    std::optional<int64_t> add_event(const Event& event, const AuditRecord* audit = nullptr);
    std::optional<Event> event(int64_t id);
    // Every event, by opening time.
    std::vector<Event> events();
    // The season's events, by opening time.
    std::vector<Event> season_events(int64_t season_id);
    // Whether an event of the season has closed by `now`.
    bool season_has_closed_event(int64_t season_id, const std::string& now);
    std::vector<EventClass> classes(int64_t event_id);
    // The class names of a season's events, in the order they first appear.
    std::vector<std::string> season_classes(int64_t season_id);
    // Changes the event's rules and, in the same transaction, the verdicts
    // of its stored submissions judged again by them.
    void change_rules(int64_t event_id, const std::string& rules, const std::vector<Submission>& judged_again,
                      const AuditRecord* audit = nullptr);
    // Changes the event's name, track, window and matching and, in the same
    // transaction, the verdicts of its stored submissions judged again;
    // false when there is no such event.
    bool change_event(const Event& event, const std::vector<Submission>& judged_again, const AuditRecord& audit);
    // Removes an event with its classes, only while no file was submitted
    // to it.
    enum class Removal { removed, no_such_event, has_submissions };
    Removal remove_event(int64_t id, const AuditRecord& audit);

    int64_t add_entrant(const std::string& name, const std::string& team, const AuditRecord* audit = nullptr);
    std::optional<Entrant> entrant(int64_t id);
    // Every entrant, by name.
    std::vector<Entrant> entrants();
    // Changes the entrant's name and team and, in the same transaction, the
    // verdicts of their stored submissions judged again; false when there is
    // no such entrant.
    bool change_entrant(const Entrant& entrant, const std::vector<Submission>& judged_again, const AuditRecord& audit);
    // Withdraws the entrant (hidden from boards and standings, their files
    // kept) or takes them back; false when there is no such entrant.
    bool set_withdrawn(int64_t entrant_id, bool withdrawn, const AuditRecord& audit);
    // The ids of the withdrawn entrants.
    std::set<int64_t> withdrawn_entrants();
    // Stores the hash of a new token for the entrant.
    void add_token(int64_t entrant_id, const std::string& token_hash, const AuditRecord* audit = nullptr);
    void revoke_tokens(int64_t entrant_id, const AuditRecord* audit = nullptr);
    // The entrant a (not revoked) token hash belongs to.
    std::optional<Entrant> entrant_of_token(const std::string& token_hash);

    // --- submissions, boards, stored files and counts (submissions.cpp) ---

    // Adds the submission with its classes' verdicts unless the event
    // already has the same bytes; returns its id and whether it is new.
    std::pair<int64_t, bool> add_submission(const Submission& submission, const std::vector<ClassVerdict>& classes);
    // A submission as add_submissions takes it; `file` holds its bytes when
    // the files are kept in the database (stored with the row), else is
    // empty.
    struct NewSubmission {
        const Submission* submission = nullptr;
        const std::vector<ClassVerdict>* classes = nullptr;
        std::string_view file;
    };
    // Adds several submissions (each as add_submission would) in one
    // transaction, and counts one change for all: uploads that arrive
    // together share one commit. Their ids and whether each is new, in
    // order.
    std::vector<std::pair<int64_t, bool>> add_submissions(const std::vector<NewSubmission>& submissions);
    std::optional<Submission> submission(int64_t id);
    // The event's submissions in arrival order.
    std::vector<Submission> submissions(int64_t event_id);
    // The same without their analyses, with their entrants' names.
    std::vector<SubmissionLine> submission_lines(int64_t event_id);
    // The same with their analyses: what judging them again needs.
    std::vector<SubmissionLine> judged_submissions(int64_t event_id);
    // The entrant's submissions to every event, in arrival order.
    std::vector<Submission> entrant_submissions(int64_t entrant_id);
    // Each entrant's best counting lap of the event in the class ("" for the
    // event's own rules), decisions applied: disqualified files and refused
    // verdicts left out, allowed verdicts let in, time added; fastest first,
    // equal laps in arrival order; without verdicts and analyses.
    std::vector<BoardLap> best_laps(int64_t event_id, const std::string& class_name);
    // The content names of every stored submission.
    std::set<std::string> stored_hashes();
    // The files kept in the database (--files database): content name and
    // when it was stored.
    std::map<std::string, std::string> files_in_database();
    // Removes a file kept in the database that no submission names; false
    // when it is named (or not there).
    bool remove_unnamed_file(const std::string& sha256);

    // Counts the changes that can change what the league shows (a new
    // submission, new rules, a new event or entrant, a decision): what every
    // server's cached leaderboards are checked against, one cheap read.
    uint64_t changes();
    // Counts `files` uploads of the token (by its hash) in the database, so
    // that every server process counts against one allowance; refused, and
    // not counted, when they would make more than `per_minute` in the 60
    // seconds up to `now` (seconds since the epoch), with the seconds until
    // enough of the minute's uploads are old enough to make room.
    struct Allowance {
        bool admitted = true;
        int64_t retry_after = 0;  // seconds, when refused
    };
    Allowance count_uploads(const std::string& token_hash, int files, int per_minute, int64_t now);

    // Submitted files kept in the database (--files database) by content
    // name: stored durably, the same bytes once, with when (UTC, ISO 8601).
    void store_file(const std::string& sha256, std::string_view bytes, const std::string& stored_at);
    std::optional<std::string> stored_file(const std::string& sha256);

    // --- decisions, final results and the audit trail (decisions.cpp) ---
    // Every change writes its audit record in the same transaction.

    int64_t add_decision(const Decision& decision, const AuditRecord& audit);
    // False when there is no such decision in force.
    bool withdraw_decision(int64_t id, const std::string& by, const AuditRecord& audit);
    std::optional<Decision> decision(int64_t id);
    // The event's decisions, oldest first, with the entrants' names.
    std::vector<DecisionLine> event_decisions(int64_t event_id);
    // The season's points deductions of one class, oldest first.
    std::vector<Decision> season_deductions(int64_t season_id, const std::string& class_name);
    // The season's points deductions of every class, oldest first, with the
    // entrants' names.
    std::vector<DecisionLine> season_deduction_lines(int64_t season_id);
    // Declares the event final with its frozen results, or re-opens it
    // (`final_results` empty); false when it already was.
    bool set_final(int64_t event_id, const std::string& final_at, const std::string& final_results,
                   const AuditRecord& audit);
    std::string final_results(int64_t event_id);
    void add_audit(const AuditRecord& record);
    // The newest first; at most `limit`.
    std::vector<AuditRecord> audit_trail(int64_t limit);

    // --- the database itself (league_db.cpp) ---

    // Copies the whole database to `path` with SQLite's online backup, safe
    // while the league is served (a SQLite league only).
    void backup_to(const std::string& path);
    // What the database's own checks find wrong (SQLite's integrity and
    // foreign key checks); empty when nothing. PostgreSQL checks itself.
    std::vector<std::string> integrity_problems();
    // Whether several server processes may share this league (PostgreSQL):
    // then nothing a process keeps in memory is the whole truth.
    bool shared() const { return db_->backend() == sql::Backend::postgresql; }
    sql::Backend backend() const { return db_->backend(); }
    sql::Database& database() { return *db_; }
    // Statements run so far: what the tests count a page's queries by.
    uint64_t statements_run() const { return db_->statements_run(); }

private:
    // Writes an audit record inside the unit of work `c` belongs to.
    static void write_audit(sql::Connection& c, const AuditRecord& audit);
    // The same for a new row: the subject text followed by its id.
    static void write_new_audit(sql::Connection& c, const AuditRecord* audit, int64_t id);
    // Adds an event to the season `season_id` if there is one.
    static std::optional<int64_t> insert_event(sql::Connection& c, const Event& event, int64_t season_id);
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
    void open(Opening opening, const std::string& sqlite_path);
    void migrate();
    std::unique_ptr<sql::Database> db_;
    std::optional<SchemaUpgrade> upgrade_;
};

}  // namespace quelbix::server
