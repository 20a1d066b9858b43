// Decisions, final results and the audit trail. Every change made by an
// organiser or a steward writes its audit record in the same transaction,
// so the trail never misses a change that was kept nor holds one that was
// not.
#include "db/league_db.h"

namespace quelbix::server {
namespace {

// The order must match decision_of's indices 0 to 12; queries that append e.name rely on it
// landing at index 13 for lines_of.
constexpr const char* decision_columns =
    "d.id, d.kind, d.submission_id, d.event_id, d.season_id, d.entrant_id, d.class, d.amount, d.reason, d.given_by, "
    "d.given_at, d.withdrawn_by, d.withdrawn_at";

// An unknown kind throws rather than skipping the row, so a whole read fails instead of silently
// dropping a decision. The three scope ids may be null; the withdrawal fields are text, empty
// while the decision is in force (withdraw_decision looks for withdrawn_at = '').
Decision decision_of(const sql::Row& r) {
    Decision d;
    d.id = r.integer(0);
    const std::string kind = r.text(1);
    const std::optional<DecisionKind> known = decision_kind_named(kind);
    if (!known) throw sql::Error("decision " + std::to_string(d.id) + " is of an unknown kind '" + kind + "'");
    d.kind = *known;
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

// Decisions with the entrant's name in the column after theirs.
std::vector<DecisionLine> lines_of(const std::vector<sql::Row>& rows) {
    std::vector<DecisionLine> out;
    out.reserve(rows.size());
    // The entrant's name is read from column 13, just after decision_columns.
    for (const sql::Row& r : rows) out.push_back({decision_of(r), r.text(13)});
    return out;
}

}  // namespace

int64_t LeagueDb::add_decision(const Decision& d, const AuditRecord& audit) {
    // Runs through change(), so the decision also counts as a change for cached boards.
    return change([&](sql::Connection& c) {
        const int64_t id =
            c.query(
                 "INSERT INTO decisions (kind, submission_id, event_id, season_id, entrant_id, class, amount, "
                 "reason, given_by, given_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
                 {std::string(decision_kind_name(d.kind)), sql::nullable(d.submission_id), sql::nullable(d.event_id),
                  sql::nullable(d.season_id), d.entrant_id, d.class_name, d.amount, d.reason, d.given_by, d.given_at})
                .at(0)
                .integer(0);
        AuditRecord record = audit;
        // The subject is replaced, not appended to, because the id exists only after the insert:
        // id 42 gives "decision 42".
        record.subject = "decision " + std::to_string(id);
        write_audit(c, record);
        return id;
    });
}

bool LeagueDb::withdraw_decision(int64_t id, const std::string& by, const AuditRecord& audit) {
    return change([&](sql::Connection& c) {
        // Matching only withdrawn_at = '' makes a repeat withdrawal, or an unknown id, change
        // nothing and return false with no audit record. The withdrawal time is taken from
        // audit.at, so the row and its record carry the same time.
        if (c.exec("UPDATE decisions SET withdrawn_by = $1, withdrawn_at = $2 WHERE id = $3 AND withdrawn_at = ''",
                   {by, audit.at, id}) == 0)
            return false;
        write_audit(c, audit);
        return true;
    });
}

std::optional<Decision> LeagueDb::decision(int64_t id) {
    return db_->read([&](sql::Connection& c) -> std::optional<Decision> {
        const std::optional<sql::Row> r =
            c.query_one(std::string("SELECT ") + decision_columns + " FROM decisions d WHERE d.id = $1", {id});
        if (!r) return std::nullopt;
        return decision_of(*r);
    });
}

std::vector<DecisionLine> LeagueDb::event_decisions(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        // An inner join: a decision whose entrant row is absent is left out. Ordered by id.
        return lines_of(c.query(std::string("SELECT ") + decision_columns +
                                    ", e.name FROM decisions d JOIN entrants e ON e.id = d.entrant_id "
                                    "WHERE d.event_id = $1 ORDER BY d.id",
                                {event_id}));
    });
}

std::vector<Decision> LeagueDb::season_deductions(int64_t season_id, const std::string& class_name) {
    return db_->read([&](sql::Connection& c) {
        std::vector<Decision> out;
        // Only rows whose kind text is 'points_deducted' are returned, by id.
        for (const sql::Row& r : c.query(std::string("SELECT ") + decision_columns +
                                             " FROM decisions d WHERE d.season_id = $1 AND d.class = $2 "
                                             "AND d.kind = 'points_deducted' ORDER BY d.id",
                                         {season_id, class_name}))
            out.push_back(decision_of(r));
        return out;
    });
}

std::vector<DecisionLine> LeagueDb::season_deduction_lines(int64_t season_id) {
    return db_->read([&](sql::Connection& c) {
        return lines_of(c.query(std::string("SELECT ") + decision_columns +
                                    ", e.name FROM decisions d JOIN entrants e ON e.id = d.entrant_id "
                                    "WHERE d.season_id = $1 AND d.kind = 'points_deducted' ORDER BY d.id",
                                {season_id}));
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
        // Zero rows changed means the event was already in the asked-for state (or is not there);
        // no audit record is written then.
        if (changed == 0) return false;
        write_audit(c, audit);
        return true;
    });
}

std::string LeagueDb::final_results(int64_t event_id) {
    return db_->read([&](sql::Connection& c) {
        const std::optional<sql::Row> r = c.query_one("SELECT final_results FROM events WHERE id = $1", {event_id});
        // Returns "" both for an unknown event and for one that is not final.
        return r ? r->text(0) : std::string();
    });
}

void LeagueDb::add_audit(const AuditRecord& record) {
    // Written alone through db_->write, so it counts no change.
    db_->write([&](sql::Connection& c) { write_audit(c, record); });
}

std::vector<AuditRecord> LeagueDb::audit_trail(int64_t limit) {
    return db_->read([&](sql::Connection& c) {
        std::vector<AuditRecord> out;
        // Newest first by id rather than by `at`; the fields are filled in the order id, at,
        // actor, role, action, subject, before, after.
        for (const sql::Row& r : c.query("SELECT id, at, actor, role, action, subject, before, after FROM audit "
                                         "ORDER BY id DESC LIMIT $1",
                                         {limit}))
            out.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7)});
        return out;
    });
}

}  // namespace quelbix::server
