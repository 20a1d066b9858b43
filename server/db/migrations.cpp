// The league's schema, grown by numbered migrations: each runs in a
// transaction of its own and is recorded in the version table, so that a
// league file or database of any earlier version is brought up to date
// when a server opens it.
#include "db/league_db.h"

#include <ctime>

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
    // The event's track is enforced unless it takes files of any track; an
    // entrant may be withdrawn (hidden from boards and standings, files
    // kept); a stored file that a change of its event or entrant turned
    // away (another track, another driver) says why, and counts in no
    // class either. Events from before judge as they did (their track was a
    // label) until an organiser changes them.
    R"(ALTER TABLE events ADD COLUMN any_track {int} NOT NULL DEFAULT 0;
       ALTER TABLE entrants ADD COLUMN withdrawn {int} NOT NULL DEFAULT 0;
       ALTER TABLE submissions ADD COLUMN league_refusal TEXT NOT NULL DEFAULT '';
       UPDATE events SET any_track = 1;)",
};

}  // namespace

namespace {

std::string newer_schema_text(int version, int known) {
    return "the league's database is of schema version " + std::to_string(version) +
           ", newer than this quelbix-server knows (" + std::to_string(known) +
           "): serve it with the newer quelbix-server, or restore a backup taken before the upgrade";
}

}  // namespace

int LeagueDb::known_schema_version() { return static_cast<int>(std::size(migrations)); }

void LeagueDb::open(Opening opening, const std::string& sqlite_path) {
    const int version = schema_version();
    const int known = known_schema_version();
    if (version > known) throw sql::Error(newer_schema_text(version, known));
    if (opening == Opening::as_is || version == known) return;
    SchemaUpgrade upgrade{version, known, ""};
    // A copy of the league as it was, before any step changes it.
    if (version > 0 && !sqlite_path.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm calendar{};
        gmtime_r(&now, &calendar);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &calendar);
        upgrade.backup = sqlite_path + ".schema-" + std::to_string(version) + "-" + std::string(stamp) + ".bak";
        backup_to(upgrade.backup);
    }
    migrate();
    if (version > 0) upgrade_ = upgrade;
}

void LeagueDb::migrate() {
    const int known = known_schema_version();
    for (bool done = false; !done;) {
        // One step per transaction. Servers that start together on one
        // PostgreSQL league take turns: the first brings the schema up to
        // date, the others find it so.
        db_->write([&](sql::Connection& c) {
            if (c.backend() == sql::Backend::postgresql) c.query("SELECT pg_advisory_xact_lock(7271850)");
            c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            const std::optional<sql::Row> current = c.query_one("SELECT version FROM schema_version");
            if (!current) c.exec("INSERT INTO schema_version (version) VALUES (0)");
            const int version = current ? static_cast<int>(current->integer(0)) : 0;
            if (version > known) throw sql::Error(newer_schema_text(version, known));
            if (version == known) {
                done = true;
                return;
            }
            c.script(db_->ddl(migrations[version]));
            c.exec("UPDATE schema_version SET version = $1", {int64_t{version + 1}});
        });
    }
}

int LeagueDb::schema_version() {
    try {
        return db_->read([](sql::Connection& c) {
            const std::optional<sql::Row> r = c.query_one("SELECT version FROM schema_version");
            return r ? static_cast<int>(r->integer(0)) : 0;
        });
    } catch (const sql::Error&) {
        return 0;  // no version table: no league yet
    }
}

}  // namespace quelbix::server
