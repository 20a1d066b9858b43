// The league database's seasons, classes, decisions, final results and
// audit trail. Every change made by an organiser or a steward writes its
// audit record in the same transaction, so the trail never misses a change
// that was kept nor holds one that was not.
#include "league_db.h"

namespace quelbix::server {
namespace {

void insert_audit(SQLite::Database& db, const AuditRecord& r) {
    SQLite::Statement q(db, "INSERT INTO audit (at, actor, role, action, subject, before, after) "
                            "VALUES ($1, $2, $3, $4, $5, $6, $7)");
    q.bind(1, r.at.empty() ? utc_now() : r.at);
    q.bind(2, r.actor);
    q.bind(3, r.role);
    q.bind(4, r.action);
    q.bind(5, r.subject);
    q.bind(6, r.before);
    q.bind(7, r.after);
    q.exec();
}

void bind_id(SQLite::Statement& q, int index, const std::optional<int64_t>& value) {
    if (value)
        q.bind(index, *value);
    else
        q.bind(index);
}

std::optional<int64_t> optional_id(const SQLite::Column& c) {
    return c.isNull() ? std::nullopt : std::optional<int64_t>(c.getInt64());
}

constexpr const char* decision_columns =
    "id, kind, submission_id, event_id, season_id, entrant_id, class, amount, reason, given_by, given_at, "
    "withdrawn_by, withdrawn_at";

Decision decision_of(SQLite::Statement& q) {
    Decision d;
    d.id = q.getColumn(0).getInt64();
    d.kind = q.getColumn(1).getString();
    d.submission_id = optional_id(q.getColumn(2));
    d.event_id = optional_id(q.getColumn(3));
    d.season_id = optional_id(q.getColumn(4));
    d.entrant_id = q.getColumn(5).getInt64();
    d.class_name = q.getColumn(6).getString();
    d.amount = q.getColumn(7).getInt64();
    d.reason = q.getColumn(8).getString();
    d.given_by = q.getColumn(9).getString();
    d.given_at = q.getColumn(10).getString();
    d.withdrawn_by = q.getColumn(11).getString();
    d.withdrawn_at = q.getColumn(12).getString();
    return d;
}

// Each entrant's best counting lap of an event in a class. The verdicts are
// the event's own (class "") or the class's; decisions in force apply:
// time added, disqualification, and the latest verdict override of that
// class (an id times two, plus one when it allowed the file).
constexpr const char* best_laps_sql = R"(
WITH verdicts AS (
    SELECT id AS submission_id, allowed, lap_ms FROM submissions WHERE event_id = $1 AND $2 = ''
    UNION ALL
    SELECT v.submission_id, v.allowed, v.lap_ms FROM class_verdicts v JOIN event_classes c ON c.id = v.class_id
     WHERE c.event_id = $1 AND c.name = $2 AND $2 <> ''),
decided AS (
    SELECT submission_id,
           SUM(CASE WHEN kind = 'time_added' THEN amount ELSE 0 END) AS added,
           MAX(CASE WHEN kind = 'disqualified' THEN 1 ELSE 0 END) AS out,
           MAX(CASE WHEN kind IN ('verdict_allowed', 'verdict_refused') AND class = $2
                    THEN id * 2 + (CASE WHEN kind = 'verdict_allowed' THEN 1 ELSE 0 END) END) AS override
      FROM decisions
     WHERE event_id = $1 AND submission_id IS NOT NULL AND withdrawn_at = ''
     GROUP BY submission_id),
counting AS (
    SELECT s.id, s.entrant_id, s.received_at, s.car_nr, s.gpx_version, s.aids,
           v.lap_ms + COALESCE(d.added, 0) AS ranked_ms
      FROM submissions s
      JOIN verdicts v ON v.submission_id = s.id
      LEFT JOIN decided d ON d.submission_id = s.id
     WHERE COALESCE(d.out, 0) = 0 AND v.lap_ms > 0
       AND (CASE WHEN d.override IS NULL THEN v.allowed ELSE d.override % 2 END) = 1),
ranked AS (
    SELECT counting.*, ROW_NUMBER() OVER (PARTITION BY entrant_id ORDER BY ranked_ms, id) AS nth FROM counting)
SELECT id, entrant_id, received_at, ranked_ms, car_nr, gpx_version, aids FROM ranked
 WHERE nth = 1 ORDER BY ranked_ms, id)";

int64_t insert_event_row(SQLite::Database& db, const Event& e, int64_t season_id) {
    SQLite::Statement q(db,
                        "INSERT INTO events (season_id, name, track, opens_at, closes_at, rules, match_driver_name) "
                        "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id");
    q.bind(1, season_id);
    q.bind(2, e.name);
    q.bind(3, e.track);
    q.bind(4, e.opens_at);
    q.bind(5, e.closes_at);
    q.bind(6, e.rules);
    q.bind(7, e.match_driver_name ? 1 : 0);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

}  // namespace

std::optional<SeasonRecord> LeagueDb::season(int64_t id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, "SELECT id, name, standings, points_reopened FROM seasons WHERE id = $1");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return SeasonRecord{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                        q.getColumn(3).getInt() != 0};
}

void LeagueDb::add_audit(const AuditRecord& record) {
    std::lock_guard lock(mutex_);
    insert_audit(db_, record);
}

void LeagueDb::set_standings(int64_t season_id, const std::string& standings, bool points_reopened,
                             const AuditRecord& audit) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    SQLite::Statement q(db_, "UPDATE seasons SET standings = $1, points_reopened = $2 WHERE id = $3");
    q.bind(1, standings);
    q.bind(2, points_reopened ? 1 : 0);
    q.bind(3, season_id);
    q.exec();
    insert_audit(db_, audit);
    transaction.commit();
}

int64_t LeagueDb::add_season_with_events(const std::string& name, const std::string& standings,
                                         std::vector<Event> events, const std::vector<std::vector<EventClass>>& classes,
                                         const AuditRecord& audit) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    SQLite::Statement season(db_, "INSERT INTO seasons (name, standings) VALUES ($1, $2) RETURNING id");
    season.bind(1, name);
    season.bind(2, standings);
    season.executeStep();
    const int64_t season_id = season.getColumn(0).getInt64();
    season.reset();
    SQLite::Statement add_class(db_, "INSERT INTO event_classes (event_id, name, rules) VALUES ($1, $2, $3)");
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int64_t event_id = insert_event_row(db_, events[i], season_id);
        if (i < classes.size())
            for (const EventClass& c : classes[i]) {
                add_class.bind(1, event_id);
                add_class.bind(2, c.name);
                add_class.bind(3, c.rules);
                add_class.exec();
                add_class.reset();
            }
    }
    AuditRecord record = audit;
    record.subject = "season " + std::to_string(season_id);
    insert_audit(db_, record);
    transaction.commit();
    return season_id;
}

std::vector<EventClass> LeagueDb::classes(int64_t event_id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, "SELECT id, event_id, name, rules FROM event_classes WHERE event_id = $1 ORDER BY id");
    q.bind(1, event_id);
    std::vector<EventClass> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getString(),
                       q.getColumn(3).getString()});
    return out;
}

std::vector<std::string> LeagueDb::season_classes(int64_t season_id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_,
                        "SELECT c.name FROM event_classes c JOIN events e ON e.id = c.event_id WHERE e.season_id = $1 "
                        "GROUP BY c.name ORDER BY MIN(e.opens_at), MIN(c.id)");
    q.bind(1, season_id);
    std::vector<std::string> out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
}

std::vector<Event> LeagueDb::season_events(int64_t season_id) {
    std::vector<Event> out;
    for (Event& e : events())
        if (e.season_id == season_id) out.push_back(std::move(e));
    return out;
}

std::pair<int64_t, bool> LeagueDb::add_submission(const Submission& s, const std::vector<ClassVerdict>& classes) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    SQLite::Statement existing(db_, "SELECT id FROM submissions WHERE event_id = $1 AND sha256 = $2");
    existing.bind(1, s.event_id);
    existing.bind(2, s.sha256);
    if (existing.executeStep()) return {existing.getColumn(0).getInt64(), false};
    SQLite::Statement q(db_,
                        "INSERT INTO submissions (event_id, entrant_id, sha256, file_name, received_at, allowed, "
                        "lap_ms, verdict, analysis, car_nr, gpx_version, aids) "
                        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) RETURNING id");
    q.bind(1, s.event_id);
    q.bind(2, s.entrant_id);
    q.bind(3, s.sha256);
    q.bind(4, s.file_name);
    q.bind(5, s.received_at);
    q.bind(6, s.allowed ? 1 : 0);
    bind_id(q, 7, s.lap_ms);
    q.bind(8, s.verdict);
    q.bind(9, s.analysis);
    bind_id(q, 10, s.car_nr);
    q.bind(11, s.gpx_version);
    q.bind(12, s.aids);
    q.executeStep();
    const int64_t id = q.getColumn(0).getInt64();
    q.reset();
    SQLite::Statement verdict(db_, "INSERT INTO class_verdicts (submission_id, class_id, allowed, lap_ms, verdict) "
                                   "VALUES ($1, $2, $3, $4, $5)");
    for (const ClassVerdict& c : classes) {
        verdict.bind(1, id);
        verdict.bind(2, c.class_id);
        verdict.bind(3, c.allowed ? 1 : 0);
        bind_id(verdict, 4, c.lap_ms);
        verdict.bind(5, c.verdict);
        verdict.exec();
        verdict.reset();
    }
    transaction.commit();
    return {id, true};
}

std::vector<Submission> LeagueDb::best_laps(int64_t event_id, const std::string& class_name) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, best_laps_sql);
    q.bind(1, event_id);
    q.bind(2, class_name);
    std::vector<Submission> out;
    while (q.executeStep()) {
        Submission s;
        s.id = q.getColumn(0).getInt64();
        s.event_id = event_id;
        s.entrant_id = q.getColumn(1).getInt64();
        s.received_at = q.getColumn(2).getString();
        s.allowed = true;
        s.lap_ms = q.getColumn(3).getInt64();
        s.car_nr = optional_id(q.getColumn(4));
        s.gpx_version = q.getColumn(5).getString();
        s.aids = q.getColumn(6).getString();
        out.push_back(std::move(s));
    }
    return out;
}

int64_t LeagueDb::add_decision(const Decision& d, const AuditRecord& audit) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    SQLite::Statement q(db_,
                        "INSERT INTO decisions (kind, submission_id, event_id, season_id, entrant_id, class, amount, "
                        "reason, given_by, given_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id");
    q.bind(1, d.kind);
    bind_id(q, 2, d.submission_id);
    bind_id(q, 3, d.event_id);
    bind_id(q, 4, d.season_id);
    q.bind(5, d.entrant_id);
    q.bind(6, d.class_name);
    q.bind(7, d.amount);
    q.bind(8, d.reason);
    q.bind(9, d.given_by);
    q.bind(10, d.given_at);
    q.executeStep();
    const int64_t id = q.getColumn(0).getInt64();
    q.reset();
    AuditRecord record = audit;
    record.subject = "decision " + std::to_string(id);
    insert_audit(db_, record);
    transaction.commit();
    return id;
}

bool LeagueDb::withdraw_decision(int64_t id, const std::string& by, const AuditRecord& audit) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    SQLite::Statement q(db_, "UPDATE decisions SET withdrawn_by = $1, withdrawn_at = $2 WHERE id = $3 AND withdrawn_at = ''");
    q.bind(1, by);
    q.bind(2, audit.at.empty() ? utc_now() : audit.at);
    q.bind(3, id);
    if (q.exec() == 0) return false;
    insert_audit(db_, audit);
    transaction.commit();
    return true;
}

std::optional<Decision> LeagueDb::decision(int64_t id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, std::string("SELECT ") + decision_columns + " FROM decisions WHERE id = $1");
    q.bind(1, id);
    if (!q.executeStep()) return std::nullopt;
    return decision_of(q);
}

std::vector<Decision> LeagueDb::event_decisions(int64_t event_id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, std::string("SELECT ") + decision_columns + " FROM decisions WHERE event_id = $1 ORDER BY id");
    q.bind(1, event_id);
    std::vector<Decision> out;
    while (q.executeStep()) out.push_back(decision_of(q));
    return out;
}

std::vector<Decision> LeagueDb::season_deductions(int64_t season_id, const std::string& class_name) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, std::string("SELECT ") + decision_columns +
                                      " FROM decisions WHERE season_id = $1 AND class = $2 AND kind = 'points_deducted' "
                                      "ORDER BY id");
    q.bind(1, season_id);
    q.bind(2, class_name);
    std::vector<Decision> out;
    while (q.executeStep()) out.push_back(decision_of(q));
    return out;
}

bool LeagueDb::set_final(int64_t event_id, const std::string& final_at, const std::string& final_results,
                         const AuditRecord& audit) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(db_);
    // Declared final only from provisional, re-opened only from final: two
    // stewards pressing at once change it once.
    SQLite::Statement q(db_, final_at.empty()
                                 ? "UPDATE events SET final_at = NULL, final_results = '' WHERE id = $1 AND final_at IS NOT NULL"
                                 : "UPDATE events SET final_at = $2, final_results = $3 WHERE id = $1 AND final_at IS NULL");
    q.bind(1, event_id);
    if (!final_at.empty()) {
        q.bind(2, final_at);
        q.bind(3, final_results);
    }
    if (q.exec() == 0) return false;
    insert_audit(db_, audit);
    transaction.commit();
    return true;
}

std::string LeagueDb::final_results(int64_t event_id) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_, "SELECT final_results FROM events WHERE id = $1");
    q.bind(1, event_id);
    return q.executeStep() ? q.getColumn(0).getString() : std::string();
}

std::vector<AuditRecord> LeagueDb::audit_trail(int64_t limit) {
    std::lock_guard lock(read_mutex_);
    SQLite::Statement q(*reader_,
                        "SELECT id, at, actor, role, action, subject, before, after FROM audit ORDER BY id DESC LIMIT $1");
    q.bind(1, limit);
    std::vector<AuditRecord> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                       q.getColumn(3).getString(), q.getColumn(4).getString(), q.getColumn(5).getString(),
                       q.getColumn(6).getString(), q.getColumn(7).getString()});
    return out;
}

}  // namespace quelbix::server
