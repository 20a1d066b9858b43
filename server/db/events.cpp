// Seasons, their events and classes, and the entrants with their upload
// tokens.
#include "db/league_db.h"

namespace quelbix::server {
namespace {

// The order must match event_of's indices; the two flags are stored as integers.
constexpr const char* event_columns =
    "id, season_id, name, track, opens_at, closes_at, rules, match_driver_name, final_at, any_track";
// The order must match entrant_of's offsets from `first`.
constexpr const char* entrant_columns = "id, name, team, withdrawn";

Event event_of(const sql::Row& r) {
    Event e;
    e.id = r.integer(0);
    e.season_id = r.integer(1);
    e.name = r.text(2);
    e.track = r.text(3);
    e.opens_at = r.text(4);
    e.closes_at = r.text(5);
    e.rules = r.text(6);
    // Any nonzero value reads as true.
    e.match_driver_name = r.integer(7) != 0;
    e.final_at = r.text(8);
    e.any_track = r.integer(9) != 0;
    return e;
}

// An entrant from a row whose columns from `first` on are entrant_columns.
Entrant entrant_of(const sql::Row& r, std::size_t first = 0) {
    // Reads four consecutive columns, id, name, team and withdrawn, from index `first` onward.
    return Entrant{r.integer(first), r.text(first + 1), r.text(first + 2), r.integer(first + 3) != 0};
}

std::vector<Event> events_of(const std::vector<sql::Row>& rows) {
    std::vector<Event> out;
    out.reserve(rows.size());
    for (const sql::Row& r : rows) out.push_back(event_of(r));
    return out;
}

// The verdicts of submissions judged again, each kept to its event.
void update_verdicts(sql::Connection& c, const std::vector<Submission>& judged_again) {
    // The extra event_id condition means a Submission whose event differs from its stored row
    // updates nothing. It runs on the caller's connection, so verdicts change in the same
    // transaction as the edit that caused them.
    for (const Submission& s : judged_again)
        c.exec(
            "UPDATE submissions SET allowed = $1, lap_ms = $2, verdict = $3, league_refusal = $4 "
            "WHERE id = $5 AND event_id = $6",
            {int64_t{s.allowed ? 1 : 0}, sql::nullable(s.lap_ms), s.verdict, s.league_refusal, s.id, s.event_id});
}

}  // namespace

std::optional<int64_t> LeagueDb::insert_event(sql::Connection& c, const Event& e, int64_t season_id) {
    // Added only to a season there is: no row, no event.
    const std::optional<sql::Row> r = c.query_one(
        "INSERT INTO events (season_id, name, track, opens_at, closes_at, rules, match_driver_name, any_track) "
        "SELECT CAST($1 AS BIGINT), CAST($2 AS TEXT), CAST($3 AS TEXT), CAST($4 AS TEXT), CAST($5 AS TEXT), "
        "CAST($6 AS TEXT), CAST($7 AS BIGINT), CAST($8 AS BIGINT) WHERE EXISTS (SELECT 1 FROM seasons WHERE id = $1) "
        "RETURNING id",
        {season_id, e.name, e.track, e.opens_at, e.closes_at, e.rules, int64_t{e.match_driver_name ? 1 : 0},
         int64_t{e.any_track ? 1 : 0}});
    if (!r) return std::nullopt;
    return r->integer(0);
}

int64_t LeagueDb::add_season(const std::string& name, const AuditRecord* audit) {
    return change([&](sql::Connection& c) {
        // Runs through change(), so the change is counted even when no audit record is given.
        const int64_t id = c.query("INSERT INTO seasons (name) VALUES ($1) RETURNING id", {name}).at(0).integer(0);
        // With an audit subject of "season ", id 5 is recorded as "season 5".
        write_new_audit(c, audit, id);
        return id;
    });
}

std::vector<SeasonName> LeagueDb::seasons() {
    return db_->read([](sql::Connection& c) {
        std::vector<SeasonName> out;
        // Ordered by id.
        for (const sql::Row& r : c.query("SELECT id, name FROM seasons ORDER BY id"))
            out.push_back({r.integer(0), r.text(1)});
        return out;
    });
}

std::optional<SeasonRecord> LeagueDb::season(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<SeasonRecord> {
        const std::optional<sql::Row> r =
            c.query_one("SELECT id, name, standings, points_reopened FROM seasons WHERE id = $1", {id});
        if (!r) return std::nullopt;
        // points_reopened is true for any nonzero value.
        return SeasonRecord{r->integer(0), r->text(1), r->text(2), r->integer(3) != 0};
    });
}

void LeagueDb::set_standings(int64_t season_id, const std::string& standings, bool points_reopened,
                             const AuditRecord& audit) {
    change([&](sql::Connection& c) {
        // Runs through change(), since standings settings alter what the league shows.
        c.exec("UPDATE seasons SET standings = $1, points_reopened = $2 WHERE id = $3",
               {standings, int64_t{points_reopened ? 1 : 0}, season_id});
        write_audit(c, audit);
    });
}

int64_t LeagueDb::add_season_with_events(const std::string& name, const std::string& standings,
                                         std::vector<Event> events, const std::vector<std::vector<EventClass>>& classes,
                                         const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        // All of the steps run inside one change(), so a throw from any of them leaves nothing of
        // the season behind.
        const int64_t season_id =
            c.query("INSERT INTO seasons (name, standings) VALUES ($1, $2) RETURNING id", {name, standings})
                .at(0)
                .integer(0);
        for (std::size_t i = 0; i < events.size(); ++i) {
            // The season was inserted moments earlier in this same transaction, so a missing id
            // here can only be an error, and throwing abandons the whole transaction.
            const std::optional<int64_t> event_id = insert_event(c, events[i], season_id);
            if (!event_id) throw sql::Error("the season just added is not there");
            // classes runs parallel to events by index: events past its end get no classes, and
            // surplus class lists are ignored.
            if (i < classes.size())
                for (const EventClass& k : classes[i])
                    c.exec("INSERT INTO event_classes (event_id, name, rules) VALUES ($1, $2, $3)",
                           {*event_id, k.name, k.rules});
        }
        AuditRecord record = audit;
        // The subject is replaced with "season <id>", unlike write_new_audit, which appends to it.
        record.subject = "season " + std::to_string(season_id);
        write_audit(c, record);
        return season_id;
    });
}

std::optional<int64_t> LeagueDb::add_event(const Event& e, const AuditRecord* audit) {
    return change([&](sql::Connection& c) -> std::optional<int64_t> {
        // Uses the event's own season_id; when there is no such season, nothing is audited and the
        // result is empty.
        const std::optional<int64_t> id = insert_event(c, e, e.season_id);
        if (id) write_new_audit(c, audit, *id);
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
        // Ordered by opens_at, then by id for events that open at the same time.
        return events_of(c.query(std::string("SELECT ") + event_columns + " FROM events ORDER BY opens_at, id"));
    });
}

std::vector<Event> LeagueDb::season_events(int64_t season_id) {
    return db_->read([&](sql::Connection& c) {
        return events_of(
            c.query(std::string("SELECT ") + event_columns + " FROM events WHERE season_id = $1 ORDER BY opens_at, id",
                    {season_id}));
    });
}

bool LeagueDb::season_has_closed_event(int64_t season_id, const std::string& now) {
    return db_->read([&](sql::Connection& c) {
        // Uses `<=`, so an event whose close time equals `now` already counts as closed.
        return c.query_one("SELECT 1 FROM events WHERE season_id = $1 AND closes_at <= $2 LIMIT 1", {season_id, now})
            .has_value();
    });
}

std::vector<EventClass> LeagueDb::classes(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<EventClass> out;
        for (const sql::Row& r :
             c.query("SELECT id, event_id, name, rules FROM event_classes WHERE event_id = $1 ORDER BY id", {event_id}))
            out.push_back({r.integer(0), r.integer(1), r.text(2), r.text(3)});
        return out;
    });
}

std::vector<std::string> LeagueDb::season_classes(int64_t season_id) {
    return db_->read([&](sql::Connection& c) {
        std::vector<std::string> out;
        // GROUP BY merges a class name used by several events into one entry, ordered by the
        // earliest opening of those events, then by the lowest class id. If "Pro" appears in the
        // first event and "Am" only from the second, the result is ["Pro", "Am"], and later uses
        // of "Pro" add nothing.
        for (const sql::Row& r :
             c.query("SELECT c.name FROM event_classes c JOIN events e ON e.id = c.event_id WHERE e.season_id = $1 "
                     "GROUP BY c.name ORDER BY MIN(e.opens_at), MIN(c.id)",
                     {season_id}))
            out.push_back(r.text(0));
        return out;
    });
}

void LeagueDb::change_rules(int64_t event_id, const std::string& rules, const std::vector<Submission>& judged_again,
                            const AuditRecord* audit) {
    change([&](sql::Connection& c) {
        // The audit record, when given, is written before the update; no check is made that the
        // event exists.
        if (audit) write_audit(c, *audit);
        c.exec("UPDATE events SET rules = $1 WHERE id = $2", {rules, event_id});
        update_verdicts(c, judged_again);
    });
}

bool LeagueDb::change_event(const Event& e, const std::vector<Submission>& judged_again, const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        // Rules are not touched here; zero rows means no such event, and then verdicts and the
        // audit are skipped.
        if (c.exec("UPDATE events SET name = $1, track = $2, opens_at = $3, closes_at = $4, match_driver_name = $5, "
                   "any_track = $6 WHERE id = $7",
                   {e.name, e.track, e.opens_at, e.closes_at, int64_t{e.match_driver_name ? 1 : 0},
                    int64_t{e.any_track ? 1 : 0}, e.id}) == 0)
            return false;
        update_verdicts(c, judged_again);
        write_audit(c, audit);
        return true;
    });
}

LeagueDb::Removal LeagueDb::remove_event(int64_t id, const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        if (!c.query_one("SELECT 1 FROM events WHERE id = $1", {id})) return Removal::no_such_event;
        // A single submission is enough to refuse, and this check comes before anything is
        // deleted.
        if (c.query_one("SELECT 1 FROM submissions WHERE event_id = $1 LIMIT 1", {id})) return Removal::has_submissions;
        // Classes are deleted before their event, so no class row is left naming an event that is
        // gone.
        c.exec("DELETE FROM event_classes WHERE event_id = $1", {id});
        c.exec("DELETE FROM events WHERE id = $1", {id});
        write_audit(c, audit);
        return Removal::removed;
    });
}

int64_t LeagueDb::add_entrant(const std::string& name, const std::string& team, const AuditRecord* audit) {
    return change([&](sql::Connection& c) {
        // The audit subject gets the new id appended, for example "entrant 12".
        const int64_t id =
            c.query("INSERT INTO entrants (name, team) VALUES ($1, $2) RETURNING id", {name, team}).at(0).integer(0);
        write_new_audit(c, audit, id);
        return id;
    });
}

std::optional<Entrant> LeagueDb::entrant(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<Entrant> {
        const std::optional<sql::Row> r =
            c.query_one(std::string("SELECT ") + entrant_columns + " FROM entrants WHERE id = $1", {id});
        if (!r) return std::nullopt;
        return entrant_of(*r);
    });
}

std::vector<Entrant> LeagueDb::entrants() {
    return db_->read([](sql::Connection& c) {
        std::vector<Entrant> out;
        for (const sql::Row& r : c.query(std::string("SELECT ") + entrant_columns + " FROM entrants ORDER BY name, id"))
            out.push_back(entrant_of(r));
        return out;
    });
}

bool LeagueDb::change_entrant(const Entrant& e, const std::vector<Submission>& judged_again, const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        // Zero rows means no such entrant, and then neither verdicts nor the audit are written.
        if (c.exec("UPDATE entrants SET name = $1, team = $2 WHERE id = $3", {e.name, e.team, e.id}) == 0) return false;
        update_verdicts(c, judged_again);
        write_audit(c, audit);
        return true;
    });
}

bool LeagueDb::set_withdrawn(int64_t entrant_id, bool withdrawn, const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        // The flag is written as 0 or 1, the only values withdrawn_entrants() looks for.
        if (c.exec("UPDATE entrants SET withdrawn = $1 WHERE id = $2", {int64_t{withdrawn ? 1 : 0}, entrant_id}) == 0)
            return false;
        write_audit(c, audit);
        return true;
    });
}

std::set<int64_t> LeagueDb::withdrawn_entrants() {
    return db_->read([](sql::Connection& c) {
        std::set<int64_t> out;
        // Matches withdrawn = 1 exactly, the value set_withdrawn writes.
        for (const sql::Row& r : c.query("SELECT id FROM entrants WHERE withdrawn = 1")) out.insert(r.integer(0));
        return out;
    });
}

void LeagueDb::add_token(int64_t entrant_id, const std::string& token_hash, const AuditRecord* audit) {
    // Uses db_->write rather than change(): tokens do not alter what the league shows, so no
    // change is counted.
    db_->write([&](sql::Connection& c) {
        c.exec("INSERT INTO upload_tokens (entrant_id, token_hash) VALUES ($1, $2)", {entrant_id, token_hash});
        if (audit) write_audit(c, *audit);
    });
}

void LeagueDb::revoke_tokens(int64_t entrant_id, const AuditRecord* audit) {
    db_->write([&](sql::Connection& c) {
        // Marks every token of the entrant as revoked instead of deleting it; an entrant with no
        // tokens changes nothing, and that is not an error.
        c.exec("UPDATE upload_tokens SET revoked = 1 WHERE entrant_id = $1", {entrant_id});
        if (audit) write_audit(c, *audit);
    });
}

std::optional<Entrant> LeagueDb::entrant_of_token(const std::string& token_hash) {
    return db_->read([&](sql::Connection& c) -> std::optional<Entrant> {
        const std::optional<sql::Row> r = c.query_one(
            "SELECT e.id, e.name, e.team, e.withdrawn FROM upload_tokens t JOIN entrants e "
            "ON e.id = t.entrant_id WHERE t.token_hash = $1 AND t.revoked = 0",
            {token_hash});
        if (!r) return std::nullopt;
        return entrant_of(*r);
    });
}

}  // namespace quelbix::server
