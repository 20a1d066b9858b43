/*
 * Keeps a league's records in a SQL database behind sql::Database, on SQLite or PostgreSQL. The
 * constructor brings the schema up to date by running the numbered migrations in order, one per
 * write transaction, before anything else can be called. Lookups go through db_->read, while
 * adding seasons, events and entrants and changing rules go through change; when an audit record
 * is given, it is written on the same connection inside the same callback as the change it
 * records. Rows become Event and Submission values through fixed column lists whose order the
 * converters depend on.
 */
#include "league_db.h"

#include <array>
#include <ctime>
#include <optional>

#include "storage/sqlite_database.h"

namespace quelbix::server {
namespace {

// Migration n brings the schema from version n to n + 1. Append only.
// Written for both backends: `{id}`, `{int}` and `{blob}` become each one's
// types (sql::Database::ddl), so that a SQLite league gets exactly the
// schema it always had.
constexpr const char* migrations[] = {
    R"(CREATE TABLE organisers (
         id {id},
         name TEXT NOT NULL UNIQUE,
         password_hash TEXT NOT NULL);
       CREATE TABLE seasons (
         id {id},
         name TEXT NOT NULL);
       CREATE TABLE events (
         id {id},
         season_id {int} NOT NULL REFERENCES seasons(id),
         name TEXT NOT NULL,
         track TEXT NOT NULL,
         opens_at TEXT NOT NULL,
         closes_at TEXT NOT NULL,
         rules TEXT NOT NULL,
         match_driver_name {int} NOT NULL DEFAULT 1);
       CREATE TABLE entrants (
         id {id},
         name TEXT NOT NULL,
         team TEXT NOT NULL DEFAULT '');
       CREATE TABLE upload_tokens (
         id {id},
         entrant_id {int} NOT NULL REFERENCES entrants(id),
         token_hash TEXT NOT NULL UNIQUE,
         revoked {int} NOT NULL DEFAULT 0);
       CREATE TABLE submissions (
         id {id},
         event_id {int} NOT NULL REFERENCES events(id),
         entrant_id {int} NOT NULL REFERENCES entrants(id),
         sha256 TEXT NOT NULL,
         file_name TEXT NOT NULL,
         received_at TEXT NOT NULL,
         allowed {int} NOT NULL,
         lap_ms {int},
         verdict TEXT NOT NULL,
         analysis TEXT NOT NULL,
         UNIQUE (event_id, sha256));
       CREATE INDEX submissions_by_event ON submissions (event_id, id);)",
    R"(CREATE TABLE sessions (
         id {id},
         organiser_id {int} NOT NULL REFERENCES organisers(id),
         id_hash TEXT NOT NULL UNIQUE,
         csrf TEXT NOT NULL,
         expires_at TEXT NOT NULL);)",
    // What the leaderboard shows of a file, kept beside its row so that a
    // board needs no analysis read; and the index it is ranked by.
    R"(ALTER TABLE submissions ADD COLUMN car_nr {int};
       ALTER TABLE submissions ADD COLUMN gpx_version TEXT NOT NULL DEFAULT '';
       ALTER TABLE submissions ADD COLUMN aids TEXT NOT NULL DEFAULT '';
       CREATE INDEX submissions_ranked ON submissions (event_id, entrant_id, lap_ms, id) WHERE allowed = 1;)",
    // Seasons' standings settings, classes with their verdicts, stewards,
    // their decisions, final results and the audit trail.
    R"(ALTER TABLE seasons ADD COLUMN standings TEXT NOT NULL DEFAULT '';
       ALTER TABLE seasons ADD COLUMN points_reopened {int} NOT NULL DEFAULT 0;
       ALTER TABLE organisers ADD COLUMN role TEXT NOT NULL DEFAULT 'organiser';
       ALTER TABLE events ADD COLUMN final_at TEXT;
       ALTER TABLE events ADD COLUMN final_results TEXT NOT NULL DEFAULT '';
       CREATE TABLE event_classes (
         id {id},
         event_id {int} NOT NULL REFERENCES events(id),
         name TEXT NOT NULL,
         rules TEXT NOT NULL,
         UNIQUE (event_id, name));
       CREATE TABLE class_verdicts (
         submission_id {int} NOT NULL REFERENCES submissions(id),
         class_id {int} NOT NULL REFERENCES event_classes(id),
         allowed {int} NOT NULL,
         lap_ms {int},
         verdict TEXT NOT NULL,
         PRIMARY KEY (class_id, submission_id));
       CREATE TABLE decisions (
         id {id},
         kind TEXT NOT NULL,
         submission_id {int} REFERENCES submissions(id),
         event_id {int} REFERENCES events(id),
         season_id {int} REFERENCES seasons(id),
         entrant_id {int} NOT NULL REFERENCES entrants(id),
         class TEXT NOT NULL DEFAULT '',
         amount {int} NOT NULL DEFAULT 0,
         reason TEXT NOT NULL,
         given_by TEXT NOT NULL,
         given_at TEXT NOT NULL,
         withdrawn_by TEXT NOT NULL DEFAULT '',
         withdrawn_at TEXT NOT NULL DEFAULT '');
       CREATE INDEX submissions_board ON submissions (event_id, id, entrant_id, allowed, lap_ms);
       CREATE INDEX decisions_by_event ON decisions (event_id, id);
       CREATE INDEX decisions_by_season ON decisions (season_id, id);
       CREATE TABLE audit (
         id {id},
         at TEXT NOT NULL,
         actor TEXT NOT NULL,
         role TEXT NOT NULL,
         action TEXT NOT NULL,
         subject TEXT NOT NULL,
         before TEXT NOT NULL DEFAULT '',
         after TEXT NOT NULL DEFAULT '');)",
    // For several servers on one league: the count of changes their cached
    // boards are checked against, the uploads of each token per second (the
    // allowance is shared), and submitted files kept in the database.
    R"(CREATE TABLE league_changes (
         id {int} PRIMARY KEY,
         changes {int} NOT NULL);
       INSERT INTO league_changes (id, changes) VALUES (1, 0);
       CREATE TABLE upload_counts (
         token_hash TEXT NOT NULL,
         at_second {int} NOT NULL,
         uploads {int} NOT NULL,
         PRIMARY KEY (token_hash, at_second));
       CREATE TABLE stored_files (
         sha256 TEXT PRIMARY KEY,
         stored_at TEXT NOT NULL,
         bytes {blob} NOT NULL);)",
};


// This order fixes the indices event_of reads; add, remove or reorder a column in both places
// together.
constexpr const char* event_columns =
    "id, season_id, name, track, opens_at, closes_at, rules, match_driver_name, final_at";
// The same for submission_of: car_nr, gpx_version and aids, added by the third migration, sit at
// indices 10 to 12.
constexpr const char* submission_columns =
    "id, event_id, entrant_id, sha256, file_name, received_at, allowed, lap_ms, verdict, analysis, car_nr, "
    "gpx_version, aids";

Event event_of(const sql::Row& r) {
    Event e;
    e.id = r.integer(0);
    e.season_id = r.integer(1);
    e.name = r.text(2);
    e.track = r.text(3);
    e.opens_at = r.text(4);
    e.closes_at = r.text(5);
    e.rules = r.text(6);
    // Stored as an integer; any non-zero value reads as true.
    e.match_driver_name = r.integer(7) != 0;
    e.final_at = r.text(8);
    return e;
}

Submission submission_of(const sql::Row& r) {
    Submission s;
    s.id = r.integer(0);
    s.event_id = r.integer(1);
    s.entrant_id = r.integer(2);
    s.sha256 = r.text(3);
    s.file_name = r.text(4);
    s.received_at = r.text(5);
    s.allowed = r.integer(6) != 0;
    // lap_ms and car_nr may be NULL and stay empty optionals instead of becoming zero.
    s.lap_ms = r.optional_integer(7);
    s.verdict = r.text(8);
    s.analysis = r.text(9);
    s.car_nr = r.optional_integer(10);
    s.gpx_version = r.text(11);
    s.aids = r.text(12);
    return s;
}

int64_t insert_season(sql::Connection& c, const std::string& name) {
    // RETURNING gives the new id on both backends, so no second query is needed.
    return c.query("INSERT INTO seasons (name) VALUES ($1) RETURNING id", {name}).at(0).integer(0);
}

// final_at is not written and has no default, so a new event starts with it NULL; the season comes
// from the season_id argument, not from e.season_id.
int64_t insert_event(sql::Connection& c, const Event& e, int64_t season_id) {
    return c
        .query("INSERT INTO events (season_id, name, track, opens_at, closes_at, rules, match_driver_name) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
               {season_id, e.name, e.track, e.opens_at, e.closes_at, e.rules, int64_t{e.match_driver_name ? 1 : 0}})
        .at(0)
        .integer(0);
}

}  // namespace

// Fixed width, year down to second with a trailing Z, so two texts in this form compare as text in
// time order; the expiry and stored_at comparisons below hold only when both sides are in this
// form.
std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // gmtime_r fills the caller's parts instead of the static result plain gmtime shares between
    // callers.
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// A path means a SQLite league; the other constructor takes any backend.
LeagueDb::LeagueDb(const std::string& path) : LeagueDb(std::make_unique<sql::SqliteDatabase>(path)) {}

// Because migrating happens here, every other method can assume the current schema.
LeagueDb::LeagueDb(std::unique_ptr<sql::Database> database) : db_(std::move(database)) { migrate(); }

LeagueDb::~LeagueDb() = default;

void LeagueDb::migrate() {
    // The version of a fully migrated database: one past the last migration's index.
    const int known = static_cast<int>(std::size(migrations));
    // Runs until a pass finds the stored version at or above known.
    for (bool done = false; !done;) {
        // One step per transaction. Servers that start together on one
        // PostgreSQL league take turns: the first brings the schema up to
        // date, the others find it so.
        db_->write([&](sql::Connection& c) {
            // pg_advisory_xact_lock is released when its transaction ends, so the lock covers
            // exactly one migration step.
            if (c.backend() == sql::Backend::postgresql) c.query("SELECT pg_advisory_xact_lock(7271850)");
            c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            const std::optional<sql::Row> current = c.query_one("SELECT version FROM schema_version");
            // A fresh database gets its single version row here; it then counts as version 0, and
            // the first migration runs in this same transaction.
            if (!current) c.exec("INSERT INTO schema_version (version) VALUES (0)");
            const int version = current ? static_cast<int>(current->integer(0)) : 0;
            // A stored version above known is left as it is, without an error.
            if (version >= known) {
                done = true;
                return;
            }
            // ddl replaces the {id}, {int} and {blob} placeholders with the backend's types; the
            // step and its new version number are written in one transaction.
            c.script(db_->ddl(migrations[version]));
            c.exec("UPDATE schema_version SET version = $1", {int64_t{version + 1}});
        });
    }
}

int LeagueDb::schema_version() {
    return db_->read([](sql::Connection& c) {
        const std::optional<sql::Row> r = c.query_one("SELECT version FROM schema_version");
        return r ? static_cast<int>(r->integer(0)) : 0;
    });
}

// An existing name gets its password hash and role replaced instead of failing, and the id
// returned is then that existing row's.
int64_t LeagueDb::add_organiser(const std::string& name, const std::string& password_hash, const std::string& role) {
    return db_->write([&](sql::Connection& c) {
        return c
            .query("INSERT INTO organisers (name, password_hash, role) VALUES ($1, $2, $3) "
                   "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash, role = excluded.role "
                   "RETURNING id",
                   {name, password_hash, role})
            .at(0)
            .integer(0);
    });
}

std::optional<std::string> LeagueDb::organiser_password_hash(const std::string& name) {
    return db_->read([&](sql::Connection& c) -> std::optional<std::string> {
        const std::optional<sql::Row> r = c.query_one("SELECT password_hash FROM organisers WHERE name = $1", {name});
        if (!r) return std::nullopt;
        return r->text(0);
    });
}

std::optional<int64_t> LeagueDb::organiser_id(const std::string& name) {
    return db_->read([&](sql::Connection& c) -> std::optional<int64_t> {
        const std::optional<sql::Row> r = c.query_one("SELECT id FROM organisers WHERE name = $1", {name});
        if (!r) return std::nullopt;
        return r->integer(0);
    });
}

void LeagueDb::add_session(int64_t organiser_id, const std::string& id_hash, const std::string& csrf,
                           const std::string& expires_at) {
    db_->write([&](sql::Connection& c) {
        c.exec("INSERT INTO sessions (organiser_id, id_hash, csrf, expires_at) VALUES ($1, $2, $3, $4)",
               {organiser_id, id_hash, csrf, expires_at});
    });
}

std::optional<Session> LeagueDb::session(const std::string& id_hash) {
    return db_->write([&](sql::Connection& c) -> std::optional<Session> {
        // Expired sessions are purged on every lookup, which is why this runs as a write; an
        // expired id is then simply not found.
        c.exec("DELETE FROM sessions WHERE expires_at <= $1", {utc_now()});
        const std::optional<sql::Row> r =
            c.query_one("SELECT s.organiser_id, o.name, o.role, s.csrf FROM sessions s JOIN organisers o ON o.id = "
                        "s.organiser_id WHERE s.id_hash = $1",
                        {id_hash});
        if (!r) return std::nullopt;
        // Filled in the order the SELECT lists them: organiser id, name, role, csrf.
        return Session{r->integer(0), r->text(1), r->text(2), r->text(3)};
    });
}

void LeagueDb::remove_session(const std::string& id_hash) {
    // An unknown id deletes nothing and is not an error.
    db_->write([&](sql::Connection& c) { c.exec("DELETE FROM sessions WHERE id_hash = $1", {id_hash}); });
}

std::vector<std::pair<int64_t, std::string>> LeagueDb::seasons() {
    return db_->read([](sql::Connection& c) {
        std::vector<std::pair<int64_t, std::string>> out;
        // In creation order, by id.
        for (const sql::Row& r : c.query("SELECT id, name FROM seasons ORDER BY id"))
            out.emplace_back(r.integer(0), r.text(1));
        return out;
    });
}

int64_t LeagueDb::add_season(const std::string& name, const AuditRecord* audit) {
    return change([&](sql::Connection& c) {
        // The season row and its audit record, which write_new_audit is given the new id for, are
        // written in the same change call.
        const int64_t id = insert_season(c, name);
        write_new_audit(c, audit, id);
        return id;
    });
}

int64_t LeagueDb::add_event(const Event& e, const AuditRecord* audit) {
    return change([&](sql::Connection& c) {
        const int64_t id = insert_event(c, e, e.season_id);
        write_new_audit(c, audit, id);
        return id;
    });
}

std::optional<Event> LeagueDb::event(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<Event> {
        const std::optional<sql::Row> r =
            c.query_one(std::string("SELECT ") + event_columns + " FROM events WHERE id = $1", {id});
        if (!r) return std::nullopt;
        return event_of(*r);
    });
}

std::vector<Event> LeagueDb::events() {
    return db_->read([](sql::Connection& c) {
        std::vector<Event> out;
        // By opening time as text, with id breaking ties between events that open at once.
        for (const sql::Row& r : c.query(std::string("SELECT ") + event_columns + " FROM events ORDER BY opens_at, id"))
            out.push_back(event_of(r));
        return out;
    });
}

int64_t LeagueDb::add_entrant(const std::string& name, const std::string& team, const AuditRecord* audit) {
    return change([&](sql::Connection& c) {
        const int64_t id =
            c.query("INSERT INTO entrants (name, team) VALUES ($1, $2) RETURNING id", {name, team}).at(0).integer(0);
        write_new_audit(c, audit, id);
        return id;
    });
}

std::optional<Entrant> LeagueDb::entrant(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<Entrant> {
        const std::optional<sql::Row> r = c.query_one("SELECT id, name, team FROM entrants WHERE id = $1", {id});
        if (!r) return std::nullopt;
        return Entrant{r->integer(0), r->text(1), r->text(2)};
    });
}

std::vector<Entrant> LeagueDb::entrants() {
    return db_->read([](sql::Connection& c) {
        std::vector<Entrant> out;
        // By name, with entrants of the same name in the order they were added.
        for (const sql::Row& r : c.query("SELECT id, name, team FROM entrants ORDER BY name, id"))
            out.push_back(Entrant{r.integer(0), r.text(1), r.text(2)});
        return out;
    });
}

void LeagueDb::add_token(int64_t entrant_id, const std::string& token_hash, const AuditRecord* audit) {
    // Unlike add_entrant, this goes through db_->write and not change; the audit record is
    // optional.
    db_->write([&](sql::Connection& c) {
        c.exec("INSERT INTO upload_tokens (entrant_id, token_hash) VALUES ($1, $2)", {entrant_id, token_hash});
        if (audit) write_audit(c, *audit);
    });
}

void LeagueDb::revoke_tokens(int64_t entrant_id, const AuditRecord* audit) {
    db_->write([&](sql::Connection& c) {
        // Marks every token of the entrant, already revoked ones included; the rows are kept, and
        // entrant_of_token finds none of them afterwards.
        c.exec("UPDATE upload_tokens SET revoked = 1 WHERE entrant_id = $1", {entrant_id});
        if (audit) write_audit(c, *audit);
    });
}

std::optional<int64_t> LeagueDb::entrant_of_token(const std::string& token_hash) {
    return db_->read([&](sql::Connection& c) -> std::optional<int64_t> {
        // A revoked token gives nullopt, the same as an unknown one.
        const std::optional<sql::Row> r =
            c.query_one("SELECT entrant_id FROM upload_tokens WHERE token_hash = $1 AND revoked = 0", {token_hash});
        if (!r) return std::nullopt;
        return r->integer(0);
    });
}

std::optional<Submission> LeagueDb::submission(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<Submission> {
        const std::optional<sql::Row> r =
            c.query_one(std::string("SELECT ") + submission_columns + " FROM submissions WHERE id = $1", {id});
        if (!r) return std::nullopt;
        return submission_of(*r);
    });
}

std::vector<Submission> LeagueDb::submissions(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<Submission> out;
        // Every submission of the event, allowed or not, lowest id first.
        for (const sql::Row& r : c.query(std::string("SELECT ") + submission_columns +
                                             " FROM submissions WHERE event_id = $1 ORDER BY id",
                                         {event_id}))
            out.push_back(submission_of(r));
        return out;
    });
}

void LeagueDb::change_rules(int64_t event_id, const std::string& rules, const std::vector<Submission>& judged_again,
                            const AuditRecord* audit) {
    change([&](sql::Connection& c) {
        // The audit record is written before the rule change, inside the same change call.
        if (audit) write_audit(c, *audit);
        c.exec("UPDATE events SET rules = $1 WHERE id = $2", {rules, event_id});
        // Only allowed, lap_ms and verdict are rewritten; the event_id condition leaves untouched
        // any passed submission that belongs to another event.
        for (const Submission& s : judged_again)
            c.exec("UPDATE submissions SET allowed = $1, lap_ms = $2, verdict = $3 WHERE id = $4 AND event_id = $5",
                   {int64_t{s.allowed ? 1 : 0}, sql::nullable(s.lap_ms), s.verdict, s.id, event_id});
    });
}

void LeagueDb::backup_to(const std::string& path) {
    // Only a SQLite database can be copied this way; any other backend throws sql::Error.
    auto* sqlite = dynamic_cast<sql::SqliteDatabase*>(db_.get());
    if (!sqlite) throw sql::Error("a PostgreSQL league is copied with pg_dump, not --backup");
    sqlite->backup_to(path);
}

std::set<std::string> LeagueDb::stored_hashes() {
    return db_->read([](sql::Connection& c) {
        std::set<std::string> out;
        // Each hash that any submission holds, once, whatever its event.
        for (const sql::Row& r : c.query("SELECT DISTINCT sha256 FROM submissions")) out.insert(r.text(0));
        return out;
    });
}

uint64_t LeagueDb::changes() {
    return db_->read([](sql::Connection& c) {
        const std::optional<sql::Row> r = c.query_one("SELECT changes FROM league_changes WHERE id = 1");
        // 0 when row 1 is missing.
        return r ? static_cast<uint64_t>(r->integer(0)) : 0;
    });
}

// A sliding window of 60 seconds per token, kept in upload_counts with one row per token and
// second, so every server on the league sees the same counts.
bool LeagueDb::count_upload(const std::string& token_hash, int per_minute) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return db_->write([&](sql::Connection& c) {
        // Counted first: the row of this second is then locked, so that two
        // servers counting the same token at once take turns.
        c.exec("INSERT INTO upload_counts (token_hash, at_second, uploads) VALUES ($1, $2, 1) "
               "ON CONFLICT (token_hash, at_second) DO UPDATE SET uploads = upload_counts.uploads + 1",
               {token_hash, now});
        // Counts this second and the 59 before it, this upload included; example: per_minute 10
        // with 10 already counted gives sent 11, so the upload is refused.
        const int64_t sent =
            c.query("SELECT COALESCE(SUM(uploads), 0) FROM upload_counts WHERE token_hash = $1 AND at_second > $2",
                    {token_hash, now - 60})
                .at(0)
                .integer(0);
        // Rows that have left the window are dropped, for this token only.
        c.exec("DELETE FROM upload_counts WHERE token_hash = $1 AND at_second <= $2", {token_hash, now - 60});
        if (sent <= per_minute) return true;
        // A refused upload is taken back, so refusals do not use up the allowance; the row of this
        // second may be left at zero.
        c.exec("UPDATE upload_counts SET uploads = uploads - 1 WHERE token_hash = $1 AND at_second = $2",
               {token_hash, now});
        return false;
    });
}

void LeagueDb::store_file(const std::string& sha256, std::string_view bytes) {
    // std::string(bytes) copies the content into the Blob here, before the transaction starts.
    const std::array<sql::Value, 3> row{sha256, utc_now(), sql::Blob{std::string(bytes)}};
    db_->write([&](sql::Connection& c) {
        // A hash already stored keeps its first bytes and stored_at; storing the same file again
        // changes nothing.
        c.exec("INSERT INTO stored_files (sha256, stored_at, bytes) VALUES ($1, $2, $3) ON CONFLICT (sha256) DO NOTHING",
               row);
    });
}

std::optional<std::string> LeagueDb::stored_file(const std::string& sha256) {
    return db_->read([&](sql::Connection& c) -> std::optional<std::string> {
        const std::optional<sql::Row> r = c.query_one("SELECT bytes FROM stored_files WHERE sha256 = $1", {sha256});
        if (!r) return std::nullopt;
        return r->blob(0);
    });
}

int64_t LeagueDb::remove_unreferenced_files(const std::string& before) {
    return db_->write([&](sql::Connection& c) {
        // A file goes only when it was stored before `before` and no submission names its hash;
        // one stored at or after `before` is kept even with no submission.
        return c.exec("DELETE FROM stored_files WHERE stored_at < $1 AND NOT EXISTS ("
                      "SELECT 1 FROM submissions s WHERE s.sha256 = stored_files.sha256)",
                      {before});
    });
}

}  // namespace quelbix::server
