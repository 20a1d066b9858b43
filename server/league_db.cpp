#include "league_db.h"

#include <ctime>
#include <optional>

namespace quelbix::server {
namespace {

// Migration n brings the schema from version n to n + 1. Append only.
constexpr const char* migrations[] = {
    R"(CREATE TABLE organisers (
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
       CREATE INDEX submissions_by_event ON submissions (event_id, id);)",
    R"(CREATE TABLE sessions (
         id INTEGER PRIMARY KEY,
         organiser_id INTEGER NOT NULL REFERENCES organisers(id),
         id_hash TEXT NOT NULL UNIQUE,
         csrf TEXT NOT NULL,
         expires_at TEXT NOT NULL);)",
    // What the leaderboard shows of a file, kept beside its row so that a
    // board needs no analysis read; and the index it is ranked by.
    R"(ALTER TABLE submissions ADD COLUMN car_nr INTEGER;
       ALTER TABLE submissions ADD COLUMN gpx_version TEXT NOT NULL DEFAULT '';
       ALTER TABLE submissions ADD COLUMN aids TEXT NOT NULL DEFAULT '';
       CREATE INDEX submissions_ranked ON submissions (event_id, entrant_id, lap_ms, id) WHERE allowed = 1;)",
    // Seasons' standings settings, classes with their verdicts, stewards,
    // their decisions, final results and the audit trail.
    R"(ALTER TABLE seasons ADD COLUMN standings TEXT NOT NULL DEFAULT '';
       ALTER TABLE seasons ADD COLUMN points_reopened INTEGER NOT NULL DEFAULT 0;
       ALTER TABLE organisers ADD COLUMN role TEXT NOT NULL DEFAULT 'organiser';
       ALTER TABLE events ADD COLUMN final_at TEXT;
       ALTER TABLE events ADD COLUMN final_results TEXT NOT NULL DEFAULT '';
       CREATE TABLE event_classes (
         id INTEGER PRIMARY KEY,
         event_id INTEGER NOT NULL REFERENCES events(id),
         name TEXT NOT NULL,
         rules TEXT NOT NULL,
         UNIQUE (event_id, name));
       CREATE TABLE class_verdicts (
         submission_id INTEGER NOT NULL REFERENCES submissions(id),
         class_id INTEGER NOT NULL REFERENCES event_classes(id),
         allowed INTEGER NOT NULL,
         lap_ms INTEGER,
         verdict TEXT NOT NULL,
         PRIMARY KEY (class_id, submission_id));
       CREATE TABLE decisions (
         id INTEGER PRIMARY KEY,
         kind TEXT NOT NULL,
         submission_id INTEGER REFERENCES submissions(id),
         event_id INTEGER REFERENCES events(id),
         season_id INTEGER REFERENCES seasons(id),
         entrant_id INTEGER NOT NULL REFERENCES entrants(id),
         class TEXT NOT NULL DEFAULT '',
         amount INTEGER NOT NULL DEFAULT 0,
         reason TEXT NOT NULL,
         given_by TEXT NOT NULL,
         given_at TEXT NOT NULL,
         withdrawn_by TEXT NOT NULL DEFAULT '',
         withdrawn_at TEXT NOT NULL DEFAULT '');
       CREATE INDEX decisions_by_event ON decisions (event_id, id);
       CREATE INDEX decisions_by_season ON decisions (season_id, id);
       CREATE TABLE audit (
         id INTEGER PRIMARY KEY,
         at TEXT NOT NULL,
         actor TEXT NOT NULL,
         role TEXT NOT NULL,
         action TEXT NOT NULL,
         subject TEXT NOT NULL,
         before TEXT NOT NULL DEFAULT '',
         after TEXT NOT NULL DEFAULT '');)",
};

Event event_of(SQLite::Statement& q) {
    Event e;
    e.id = q.getColumn(0).getInt64();
    e.season_id = q.getColumn(1).getInt64();
    e.name = q.getColumn(2).getString();
    e.track = q.getColumn(3).getString();
    e.opens_at = q.getColumn(4).getString();
    e.closes_at = q.getColumn(5).getString();
    e.rules = q.getColumn(6).getString();
    e.match_driver_name = q.getColumn(7).getInt() != 0;
    if (!q.getColumn(8).isNull()) e.final_at = q.getColumn(8).getString();
    return e;
}

int64_t insert_season(SQLite::Database& db, const std::string& name) {
    SQLite::Statement q(db, "INSERT INTO seasons (name) VALUES (?)");
    q.bind(1, name);
    q.exec();
    return db.getLastInsertRowid();
}

int64_t insert_event(SQLite::Database& db, const Event& e, int64_t season_id) {
    SQLite::Statement q(db,
                        "INSERT INTO events (season_id, name, track, opens_at, closes_at, rules, match_driver_name) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, season_id);
    q.bind(2, e.name);
    q.bind(3, e.track);
    q.bind(4, e.opens_at);
    q.bind(5, e.closes_at);
    q.bind(6, e.rules);
    q.bind(7, e.match_driver_name ? 1 : 0);
    q.exec();
    return db.getLastInsertRowid();
}

// A value that may be absent: NULL when it is.
void bind_optional(SQLite::Statement& q, int index, const std::optional<int64_t>& value) {
    if (value)
        q.bind(index, *value);
    else
        q.bind(index);
}

Submission submission_of(SQLite::Statement& q) {
    Submission s;
    s.id = q.getColumn(0).getInt64();
    s.event_id = q.getColumn(1).getInt64();
    s.entrant_id = q.getColumn(2).getInt64();
    s.sha256 = q.getColumn(3).getString();
    s.file_name = q.getColumn(4).getString();
    s.received_at = q.getColumn(5).getString();
    s.allowed = q.getColumn(6).getInt() != 0;
    if (!q.getColumn(7).isNull()) s.lap_ms = q.getColumn(7).getInt64();
    s.verdict = q.getColumn(8).getString();
    s.analysis = q.getColumn(9).getString();
    if (!q.getColumn(10).isNull()) s.car_nr = q.getColumn(10).getInt64();
    s.gpx_version = q.getColumn(11).getString();
    s.aids = q.getColumn(12).getString();
    return s;
}

constexpr const char* event_columns =
    "id, season_id, name, track, opens_at, closes_at, rules, match_driver_name, final_at";
constexpr const char* submission_columns =
    "id, event_id, entrant_id, sha256, file_name, received_at, allowed, lap_ms, verdict, analysis, car_nr, "
    "gpx_version, aids";

}  // namespace

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

LeagueDb::LeagueDb(const std::string& path) : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    db_.exec("PRAGMA journal_mode = WAL");
    db_.exec("PRAGMA synchronous = FULL");
    db_.exec("PRAGMA foreign_keys = ON");
    db_.setBusyTimeout(5000);
    migrate();
    // Reads go through a connection of their own: in WAL mode they see the
    // last commit without waiting for a writer's sync to the disk.
    reader_ = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY);
    reader_->setBusyTimeout(5000);
}

void LeagueDb::migrate() {
    std::lock_guard lock(mutex_);
    db_.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    SQLite::Statement count(db_, "SELECT COUNT(*) FROM schema_version");
    count.executeStep();
    if (count.getColumn(0).getInt() == 0) db_.exec("INSERT INTO schema_version (version) VALUES (0)");
    const int known = static_cast<int>(std::size(migrations));
    for (;;) {
        SQLite::Statement current(db_, "SELECT version FROM schema_version");
        current.executeStep();
        const int version = current.getColumn(0).getInt();
        current.reset();
        if (version >= known) return;
        SQLite::Transaction step(db_);
        db_.exec(migrations[version]);
        SQLite::Statement bump(db_, "UPDATE schema_version SET version = ?");
        bump.bind(1, version + 1);
        bump.exec();
        step.commit();
    }
}

int LeagueDb::schema_version() {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "SELECT version FROM schema_version");
    return q.executeStep() ? q.getColumn(0).getInt() : 0;
}

int64_t LeagueDb::add_organiser(const std::string& name, const std::string& password_hash, const std::string& role) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_,
                        "INSERT INTO organisers (name, password_hash, role) VALUES (?, ?, ?) "
                        "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash, role = excluded.role");
    q.bind(1, name);
    q.bind(2, password_hash);
    q.bind(3, role);
    q.exec();
    return db_.getLastInsertRowid();
}

std::optional<std::string> LeagueDb::organiser_password_hash(const std::string& name) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "SELECT password_hash FROM organisers WHERE name = ?");
    q.bind(1, name);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getString();
}

std::optional<int64_t> LeagueDb::organiser_id(const std::string& name) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "SELECT id FROM organisers WHERE name = ?");
    q.bind(1, name);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getInt64();
}

void LeagueDb::add_session(int64_t organiser_id, const std::string& id_hash, const std::string& csrf,
                           const std::string& expires_at) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "INSERT INTO sessions (organiser_id, id_hash, csrf, expires_at) VALUES (?, ?, ?, ?)");
    q.bind(1, organiser_id);
    q.bind(2, id_hash);
    q.bind(3, csrf);
    q.bind(4, expires_at);
    q.exec();
}

std::optional<Session> LeagueDb::session(const std::string& id_hash) {
    std::lock_guard lock(mutex_);
    SQLite::Statement expired(db_, "DELETE FROM sessions WHERE expires_at <= ?");
    expired.bind(1, utc_now());
    expired.exec();
    SQLite::Statement q(db_,
                        "SELECT s.organiser_id, o.name, o.role, s.csrf FROM sessions s JOIN organisers o ON o.id = "
                        "s.organiser_id WHERE s.id_hash = ?");
    q.bind(1, id_hash);
    if (!q.executeStep()) return std::nullopt;
    return Session{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                   q.getColumn(3).getString()};
}

void LeagueDb::remove_session(const std::string& id_hash) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "DELETE FROM sessions WHERE id_hash = ?");
    q.bind(1, id_hash);
    q.exec();
}

std::vector<std::pair<int64_t, std::string>> LeagueDb::seasons() {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, "SELECT id, name FROM seasons ORDER BY id");
    std::vector<std::pair<int64_t, std::string>> out;
    while (q.executeStep()) out.emplace_back(q.getColumn(0).getInt64(), q.getColumn(1).getString());
    return out;
}

int64_t LeagueDb::add_season(const std::string& name) {
    std::lock_guard lock(mutex_);
    return insert_season(db_, name);
}

int64_t LeagueDb::add_event(const Event& e) {
    std::lock_guard lock(mutex_);
    return insert_event(db_, e, e.season_id);
}

int64_t LeagueDb::add_season_with_events(const std::string& name, std::vector<Event> events) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    const int64_t season_id = insert_season(db_, name);
    for (const Event& e : events) insert_event(db_, e, season_id);
    transaction.commit();
    return season_id;
}

std::optional<Event> LeagueDb::event(int64_t id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, std::string("SELECT ") + event_columns + " FROM events WHERE id = ?");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return event_of(q);
}

std::vector<Event> LeagueDb::events() {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, std::string("SELECT ") + event_columns + " FROM events ORDER BY opens_at, id");
    std::vector<Event> out;
    while (q.executeStep()) out.push_back(event_of(q));
    return out;
}

int64_t LeagueDb::add_entrant(const std::string& name, const std::string& team) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "INSERT INTO entrants (name, team) VALUES (?, ?)");
    q.bind(1, name);
    q.bind(2, team);
    q.exec();
    return db_.getLastInsertRowid();
}

std::optional<Entrant> LeagueDb::entrant(int64_t id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, "SELECT id, name, team FROM entrants WHERE id = ?");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return Entrant{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString()};
}

std::vector<Entrant> LeagueDb::entrants() {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, "SELECT id, name, team FROM entrants ORDER BY name, id");
    std::vector<Entrant> out;
    while (q.executeStep())
        out.push_back(Entrant{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString()});
    return out;
}

void LeagueDb::add_token(int64_t entrant_id, const std::string& token_hash) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "INSERT INTO upload_tokens (entrant_id, token_hash) VALUES (?, ?)");
    q.bind(1, entrant_id);
    q.bind(2, token_hash);
    q.exec();
}

void LeagueDb::revoke_tokens(int64_t entrant_id) {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "UPDATE upload_tokens SET revoked = 1 WHERE entrant_id = ?");
    q.bind(1, entrant_id);
    q.exec();
}

std::optional<int64_t> LeagueDb::entrant_of_token(const std::string& token_hash) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, "SELECT entrant_id FROM upload_tokens WHERE token_hash = ? AND revoked = 0");
    q.bind(1, token_hash);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getInt64();
}

std::pair<int64_t, bool> LeagueDb::add_submission(const Submission& s) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    SQLite::Statement existing(db_, "SELECT id FROM submissions WHERE event_id = ? AND sha256 = ?");
    existing.bind(1, s.event_id);
    existing.bind(2, s.sha256);
    if (existing.executeStep()) return {existing.getColumn(0).getInt64(), false};
    SQLite::Statement q(db_,
                        "INSERT INTO submissions (event_id, entrant_id, sha256, file_name, received_at, allowed, "
                        "lap_ms, verdict, analysis, car_nr, gpx_version, aids) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, s.event_id);
    q.bind(2, s.entrant_id);
    q.bind(3, s.sha256);
    q.bind(4, s.file_name);
    q.bind(5, s.received_at);
    q.bind(6, s.allowed ? 1 : 0);
    bind_optional(q, 7, s.lap_ms);
    q.bind(8, s.verdict);
    q.bind(9, s.analysis);
    bind_optional(q, 10, s.car_nr);
    q.bind(11, s.gpx_version);
    q.bind(12, s.aids);
    q.exec();
    const int64_t id = db_.getLastInsertRowid();
    transaction.commit();
    return {id, true};
}

std::optional<Submission> LeagueDb::submission(int64_t id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, std::string("SELECT ") + submission_columns + " FROM submissions WHERE id = ?");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return submission_of(q);
}

std::vector<Submission> LeagueDb::submissions(int64_t event_id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, std::string("SELECT ") + submission_columns +
                                 " FROM submissions WHERE event_id = ? ORDER BY id");
    q.bind(1, event_id);
    std::vector<Submission> out;
    while (q.executeStep()) out.push_back(submission_of(q));
    return out;
}

void LeagueDb::change_rules(int64_t event_id, const std::string& rules, const std::vector<Submission>& judged_again) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    SQLite::Statement event(db_, "UPDATE events SET rules = ? WHERE id = ?");
    event.bind(1, rules);
    event.bind(2, event_id);
    event.exec();
    SQLite::Statement q(db_, "UPDATE submissions SET allowed = ?, lap_ms = ?, verdict = ? WHERE id = ? AND event_id = ?");
    for (const Submission& s : judged_again) {
        q.bind(1, s.allowed ? 1 : 0);
        bind_optional(q, 2, s.lap_ms);
        q.bind(3, s.verdict);
        q.bind(4, s.id);
        q.bind(5, event_id);
        q.exec();
        q.reset();
    }
    transaction.commit();
}

void LeagueDb::backup_to(const std::string& path) {
    std::lock_guard lock(mutex_);
    SQLite::Database copy(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Backup backup(copy, db_);
    backup.executeStep();
}

std::vector<Submission> LeagueDb::best_laps(int64_t event_id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_,
                        "SELECT s.id, s.entrant_id, s.received_at, s.lap_ms, s.car_nr, s.gpx_version, s.aids "
                        "FROM submissions s WHERE s.event_id = ? AND s.allowed = 1 AND s.lap_ms > 0 AND s.id = ("
                        "  SELECT t.id FROM submissions t WHERE t.event_id = s.event_id AND t.entrant_id = s.entrant_id"
                        "  AND t.allowed = 1 AND t.lap_ms > 0 ORDER BY t.lap_ms, t.id LIMIT 1) "
                        "ORDER BY s.lap_ms, s.id");
    q.bind(1, event_id);
    std::vector<Submission> out;
    while (q.executeStep()) {
        Submission s;
        s.id = q.getColumn(0).getInt64();
        s.event_id = event_id;
        s.entrant_id = q.getColumn(1).getInt64();
        s.received_at = q.getColumn(2).getString();
        s.allowed = true;
        s.lap_ms = q.getColumn(3).getInt64();
        if (!q.getColumn(4).isNull()) s.car_nr = q.getColumn(4).getInt64();
        s.gpx_version = q.getColumn(5).getString();
        s.aids = q.getColumn(6).getString();
        out.push_back(std::move(s));
    }
    return out;
}

std::set<std::string> LeagueDb::stored_hashes() {
    std::lock_guard lock(mutex_);
    SQLite::Statement q(db_, "SELECT DISTINCT sha256 FROM submissions");
    std::set<std::string> out;
    while (q.executeStep()) out.insert(q.getColumn(0).getString());
    return out;
}

}  // namespace quelbix::server
