// The league database's seasons, classes, decisions, final results and
// audit trail. Every change made by an organiser or a steward writes its
// audit record in the same transaction, so the trail never misses a change
// that was kept nor holds one that was not.
#include "league_db.h"

namespace quelbix::server {
namespace {


// The column order here must match the indexes that decision_of reads, from 0 for id to 12 for
// withdrawn_at; every decision query builds its SELECT from this one list so that they stay in
// step.
constexpr const char* decision_columns =
    "id, kind, submission_id, event_id, season_id, entrant_id, class, amount, reason, given_by, given_at, "
    "withdrawn_by, withdrawn_at";

// Builds a Decision from a row by column position. Submission, event and season ids may be NULL
// and come back as empty optionals; a decision names whichever of them its kind is about.
Decision decision_of(const sql::Row& r) {
    Decision d;
    d.id = r.integer(0);
    d.kind = r.text(1);
    d.submission_id = r.optional_integer(2);
    d.event_id = r.optional_integer(3);
    d.season_id = r.optional_integer(4);
    d.entrant_id = r.integer(5);
    d.class_name = r.text(6);
    d.amount = r.integer(7);
    d.reason = r.text(8);
    d.given_by = r.text(9);
    d.given_at = r.text(10);
    d.withdrawn_by = r.text(11);
    d.withdrawn_at = r.text(12);
    return d;
}

// Converts each row in turn and keeps the query's order.
std::vector<Decision> decisions_of(const std::vector<sql::Row>& rows) {
    std::vector<Decision> out;
    for (const sql::Row& r : rows) out.push_back(decision_of(r));
    return out;
}

// Each entrant's best counting lap of an event in a class, ranked on the
// board index; the rest of a file's row is read for the laps that made the
// board only. The verdicts are the event's own (class "") or the class's;
// decisions in force apply:
// time added, disqualification, and the latest verdict override of that
// class (its id times two, plus one when it allowed the file). Equal laps
// go to the file that arrived first.
constexpr const char* best_laps_sql = R"(
WITH verdicts AS (
    SELECT id, entrant_id, allowed, lap_ms FROM submissions WHERE event_id = $1 AND $2 = ''
    UNION ALL
    SELECT v.submission_id, s.entrant_id, v.allowed, v.lap_ms
      FROM event_classes c
      JOIN class_verdicts v ON v.class_id = c.id
      JOIN submissions s ON s.id = v.submission_id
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
    SELECT v.id, v.entrant_id, v.lap_ms + COALESCE(d.added, 0) AS ranked_ms
      FROM verdicts v LEFT JOIN decided d ON d.submission_id = v.id
     WHERE COALESCE(d.out, 0) = 0 AND v.lap_ms > 0
       AND (CASE WHEN d.override IS NULL THEN v.allowed ELSE d.override % 2 END) = 1),
ranked AS (
    SELECT counting.*, ROW_NUMBER() OVER (PARTITION BY entrant_id ORDER BY ranked_ms, id) AS nth FROM counting)
SELECT s.id, s.entrant_id, s.received_at, r.ranked_ms, s.car_nr, s.gpx_version, s.aids, e.name, e.team
  FROM ranked r
  JOIN submissions s ON s.id = r.id
  JOIN entrants e ON e.id = r.entrant_id
 WHERE r.nth = 1 ORDER BY r.ranked_ms, r.id)";

}  // namespace

// Writes on the caller's connection, so the record commits or rolls back together with the change
// it describes. An empty `at` is stamped with the current time when the record is written.
void LeagueDb::write_audit(sql::Connection& c, const AuditRecord& r) {
    c.exec("INSERT INTO audit (at, actor, role, action, subject, before, after) VALUES ($1, $2, $3, $4, $5, $6, $7)",
           {r.at.empty() ? utc_now() : r.at, r.actor, r.role, r.action, r.subject, r.before, r.after});
}

// Does nothing when no audit record was given. Otherwise it copies the record and appends the id
// to its subject, so "entrant " with id 12 becomes "entrant 12".
void LeagueDb::write_new_audit(sql::Connection& c, const AuditRecord* audit, int64_t id) {
    if (!audit) return;
    AuditRecord named = *audit;
    named.subject += std::to_string(id);
    write_audit(c, named);
}

// Returns nullopt when no season has this id. points_reopened is stored as an integer, and any
// nonzero value reads as true.
std::optional<SeasonRecord> LeagueDb::season(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<SeasonRecord> {
        const std::optional<sql::Row> r =
            c.query_one("SELECT id, name, standings, points_reopened FROM seasons WHERE id = $1", {id});
        if (!r) return std::nullopt;
        return SeasonRecord{r->integer(0), r->text(1), r->text(2), r->integer(3) != 0};
    });
}

// Uses db_->write rather than change(), so an audit record on its own does not bump the counter
// that cached leaderboards are checked against.
void LeagueDb::add_audit(const AuditRecord& record) {
    db_->write([&](sql::Connection& c) { write_audit(c, record); });
}

// Both settings and the audit record share one change() transaction, which also bumps the change
// counter. The flag is stored as 0 or 1 so that SQLite and PostgreSQL read it the same way.
void LeagueDb::set_standings(int64_t season_id, const std::string& standings, bool points_reopened,
                             const AuditRecord& audit) {
    change([&](sql::Connection& c) {
        c.exec("UPDATE seasons SET standings = $1, points_reopened = $2 WHERE id = $3",
               {standings, int64_t{points_reopened ? 1 : 0}, season_id});
        write_audit(c, audit);
    });
}

// Everything runs in one transaction: the season, then each event, then its classes, then one
// audit record. If any insert throws, nothing is kept. classes[i] belongs to events[i]. Events
// past the end of `classes` get no classes, and extra entries in `classes` are ignored.
int64_t LeagueDb::add_season_with_events(const std::string& name, const std::string& standings,
                                         std::vector<Event> events, const std::vector<std::vector<EventClass>>& classes,
                                         const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        const int64_t season_id =
            c.query("INSERT INTO seasons (name, standings) VALUES ($1, $2) RETURNING id", {name, standings})
                .at(0)
                .integer(0);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const Event& e = events[i];
            const int64_t event_id =
                c.query("INSERT INTO events (season_id, name, track, opens_at, closes_at, rules, match_driver_name) "
                        "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
                        {season_id, e.name, e.track, e.opens_at, e.closes_at, e.rules,
                         int64_t{e.match_driver_name ? 1 : 0}})
                    .at(0)
                    .integer(0);
            if (i < classes.size())
                for (const EventClass& k : classes[i])
                    c.exec("INSERT INTO event_classes (event_id, name, rules) VALUES ($1, $2, $3)",
                           {event_id, k.name, k.rules});
        }
        // The subject given by the caller is replaced with "season " and the new id, for example
        // "season 4".
        AuditRecord record = audit;
        record.subject = "season " + std::to_string(season_id);
        write_audit(c, record);
        return season_id;
    });
}

// Ordered by id, which is the order the classes were inserted in.
std::vector<EventClass> LeagueDb::classes(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<EventClass> out;
        for (const sql::Row& r :
             c.query("SELECT id, event_id, name, rules FROM event_classes WHERE event_id = $1 ORDER BY id", {event_id}))
            out.push_back({r.integer(0), r.integer(1), r.text(2), r.text(3)});
        return out;
    });
}

// Each name appears once, even when several events share it. Names are sorted by the earliest
// opens_at among the events that use them, with ties broken by the lowest class id. For example,
// if "GT" is used by events opening in March and May and "Rookie" only in April, the result is GT,
// then Rookie.
std::vector<std::string> LeagueDb::season_classes(int64_t season_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<std::string> out;
        for (const sql::Row& r :
             c.query("SELECT c.name FROM event_classes c JOIN events e ON e.id = c.event_id WHERE e.season_id = $1 "
                     "GROUP BY c.name ORDER BY MIN(e.opens_at), MIN(c.id)",
                     {season_id}))
            out.push_back(r.text(0));
        return out;
    });
}

// Reads every event through events() and keeps those of this season, in the order events() returns
// them.
std::vector<Event> LeagueDb::season_events(int64_t season_id) {
    std::vector<Event> out;
    for (Event& e : events())
        if (e.season_id == season_id) out.push_back(std::move(e));
    return out;
}

// change() bumps the counter even when the bytes were already stored and nothing new was written.
// Class verdicts are written only for a newly added submission, so a duplicate never gets a second
// set of verdicts.
std::pair<int64_t, bool> LeagueDb::add_submission(const Submission& s, const std::vector<ClassVerdict>& classes) {
    return change([&](sql::Connection& c) -> std::pair<int64_t, bool> {
        // The same bytes for the same event are one submission, also when
        // two servers store them at once: the insert that loses finds the
        // winner's row.
        const std::optional<sql::Row> added = c.query_one(
            "INSERT INTO submissions (event_id, entrant_id, sha256, file_name, received_at, allowed, lap_ms, verdict, "
            "analysis, car_nr, gpx_version, aids) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) "
            "ON CONFLICT (event_id, sha256) DO NOTHING RETURNING id",
            {s.event_id, s.entrant_id, s.sha256, s.file_name, s.received_at, int64_t{s.allowed ? 1 : 0},
             sql::nullable(s.lap_ms), s.verdict, s.analysis, sql::nullable(s.car_nr), s.gpx_version, s.aids});
        // With DO NOTHING, a conflicting insert returns no row, so the id has to be read back with
        // a separate query.
        if (!added) {
            const std::optional<sql::Row> existing =
                c.query_one("SELECT id FROM submissions WHERE event_id = $1 AND sha256 = $2", {s.event_id, s.sha256});
            if (!existing) throw sql::Error("a submission of the same bytes was neither added nor found");
            return {existing->integer(0), false};
        }
        const int64_t id = added->integer(0);
        // Each verdict is tied to the new submission's id. It is written in the same transaction,
        // so the board never shows a file without its class verdicts.
        for (const ClassVerdict& v : classes)
            c.exec("INSERT INTO class_verdicts (submission_id, class_id, allowed, lap_ms, verdict) "
                   "VALUES ($1, $2, $3, $4, $5)",
                   {id, v.class_id, int64_t{v.allowed ? 1 : 0}, sql::nullable(v.lap_ms), v.verdict});
        return {id, true};
    });
}

// Only the columns the board needs are filled in; sha256, file_name, verdict and analysis stay
// empty.
std::vector<BoardLap> LeagueDb::best_laps(int64_t event_id, const std::string& class_name) {
    return db_->read([&](sql::Connection& c) {
        std::vector<BoardLap> out;
        for (const sql::Row& r : c.query(best_laps_sql, {event_id, class_name})) {
            BoardLap lap;
            Submission& s = lap.submission;
            s.id = r.integer(0);
            s.event_id = event_id;
            s.entrant_id = r.integer(1);
            s.received_at = r.text(2);
            // Only counting laps reach the board, so each one is marked as allowed, whatever its
            // stored verdict says.
            s.allowed = true;
            // This is ranked_ms, meaning the lap with any added time included: a 90000 ms lap with
            // a 5000 ms time_added decision shows as 95000.
            s.lap_ms = r.integer(3);
            s.car_nr = r.optional_integer(4);
            s.gpx_version = r.text(5);
            s.aids = r.text(6);
            lap.driver = r.text(7);
            lap.team = r.text(8);
            out.push_back(std::move(lap));
        }
        return out;
    });
}

// The withdrawal columns are not inserted, so a new decision starts in force. The caller's audit
// subject is replaced with "decision " and the new id.
int64_t LeagueDb::add_decision(const Decision& d, const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        const int64_t id =
            c.query("INSERT INTO decisions (kind, submission_id, event_id, season_id, entrant_id, class, amount, "
                    "reason, given_by, given_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
                    {d.kind, sql::nullable(d.submission_id), sql::nullable(d.event_id), sql::nullable(d.season_id),
                     d.entrant_id, d.class_name, d.amount, d.reason, d.given_by, d.given_at})
                .at(0)
                .integer(0);
        AuditRecord record = audit;
        record.subject = "decision " + std::to_string(id);
        write_audit(c, record);
        return id;
    });
}

// Only a decision still in force can be withdrawn, so a second withdrawal or an unknown id changes
// no row, returns false and writes no audit record. The withdrawal time is the audit record's
// `at`, or the current time when that is empty.
bool LeagueDb::withdraw_decision(int64_t id, const std::string& by, const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        if (c.exec("UPDATE decisions SET withdrawn_by = $1, withdrawn_at = $2 WHERE id = $3 AND withdrawn_at = ''",
                   {by, audit.at.empty() ? utc_now() : audit.at, id}) == 0)
            return false;
        write_audit(c, audit);
        return true;
    });
}

// Reads every column, whether the decision is in force or withdrawn.
std::optional<Decision> LeagueDb::decision(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<Decision> {
        const std::optional<sql::Row> r =
            c.query_one(std::string("SELECT ") + decision_columns + " FROM decisions WHERE id = $1", {id});
        if (!r) return std::nullopt;
        return decision_of(*r);
    });
}

// Includes withdrawn decisions, oldest first, so the full history of an event can be shown.
std::vector<Decision> LeagueDb::event_decisions(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        return decisions_of(
            c.query(std::string("SELECT ") + decision_columns + " FROM decisions WHERE event_id = $1 ORDER BY id",
                    {event_id}));
    });
}

// Only points_deducted decisions of this class's standings are returned, withdrawn ones included;
// callers must check withdrawn_at before applying the amounts.
std::vector<Decision> LeagueDb::season_deductions(int64_t season_id, const std::string& class_name) {
    return db_->read([&](sql::Connection& c) {
        return decisions_of(c.query(std::string("SELECT ") + decision_columns +
                                        " FROM decisions WHERE season_id = $1 AND class = $2 "
                                        "AND kind = 'points_deducted' ORDER BY id",
                                    {season_id, class_name}));
    });
}

bool LeagueDb::set_final(int64_t event_id, const std::string& final_at, const std::string& final_results,
                         const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        // Declared final only from provisional, re-opened only from final:
        // two stewards pressing at once change it once.
        const int64_t changed =
            final_at.empty()
                ? c.exec("UPDATE events SET final_at = NULL, final_results = '' WHERE id = $1 AND final_at IS NOT NULL",
                         {event_id})
                : c.exec("UPDATE events SET final_at = $2, final_results = $3 WHERE id = $1 AND final_at IS NULL",
                         {event_id, final_at, final_results});
        // No row changed when the event was already in the requested state or does not exist. In
        // that case no audit record is written, although change() still bumps the counter.
        if (changed == 0) return false;
        write_audit(c, audit);
        return true;
    });
}

// Returns an empty string both for an unknown event and for one whose results are not frozen.
std::string LeagueDb::final_results(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        const std::optional<sql::Row> r = c.query_one("SELECT final_results FROM events WHERE id = $1", {event_id});
        return r ? r->text(0) : std::string();
    });
}

// Sorted by id, descending, so the newest records come first; `limit` caps how many are returned.
std::vector<AuditRecord> LeagueDb::audit_trail(int64_t limit) {
    return db_->read([&](sql::Connection& c) {
        std::vector<AuditRecord> out;
        for (const sql::Row& r : c.query("SELECT id, at, actor, role, action, subject, before, after FROM audit "
                                         "ORDER BY id DESC LIMIT $1",
                                         {limit}))
            out.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7)});
        return out;
    });
}

}  // namespace quelbix::server
