// Organisers, stewards and their sessions.
#include "db/league_db.h"

namespace quelbix::server {

// An upsert: an existing name keeps its id and gets the new hash and role, and RETURNING gives the
// id in both cases. No audit record is written, no change is counted, and the account's sessions
// are left as they were.
int64_t LeagueDb::add_organiser(const std::string& name, const std::string& password_hash, Role role) {
    return db_->write([&](sql::Connection& c) {
        return c
            .query(
                "INSERT INTO organisers (name, password_hash, role) VALUES ($1, $2, $3) "
                "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash, role = excluded.role "
                "RETURNING id",
                {name, password_hash, std::string(role_name(role))})
            .at(0)
            .integer(0);
    });
}

// Returns the stored hash as it is, with no check of a password here; nullopt when no account has
// that name.
std::optional<LeagueDb::Login> LeagueDb::login(const std::string& name) {
    return db_->read([&](sql::Connection& c) -> std::optional<Login> {
        const std::optional<sql::Row> r =
            c.query_one("SELECT id, password_hash FROM organisers WHERE name = $1", {name});
        if (!r) return std::nullopt;
        return Login{r->integer(0), r->text(1)};
    });
}

// Reuses login's query, so it also reads the password hash and runs its own read; nullopt for an
// unknown name.
std::optional<int64_t> LeagueDb::organiser_id(const std::string& name) {
    const std::optional<Login> account = login(name);
    if (!account) return std::nullopt;
    return account->id;
}

namespace {

// Columns are read as id, name and role in that order; the result is empty only when there was no
// row.
std::optional<Account> account_of(const std::optional<sql::Row>& r) {
    if (!r) return std::nullopt;
    // An account of a role this server does not know is listed as a steward,
    // the role that may do least; its sessions do nothing (session()).
    return Account{r->integer(0), r->text(1), role_named(r->text(2)).value_or(Role::steward)};
}

// Whether taking the account `id` away (or its organiser's role) leaves the
// league without an organiser.
bool last_organiser(sql::Connection& c, int64_t id) {
    // True only when `id` is itself an organiser and no other organiser row exists. With
    // organisers 3 and 7, last_organiser(c, 3) is false; with 3 alone it is true; for a steward's
    // id the first query finds nothing, so it is always false. It runs on the caller's connection,
    // so the check and the change that follows share one unit of work.
    return c.query_one("SELECT 1 FROM organisers WHERE id = $1 AND role = 'organiser'", {id}) &&
           !c.query_one("SELECT 1 FROM organisers WHERE role = 'organiser' AND id <> $1 LIMIT 1", {id});
}

}  // namespace

std::optional<int64_t> LeagueDb::add_account(const std::string& name, const std::string& password_hash, Role role,
                                             const AuditRecord& audit) {
    return db_->write([&](sql::Connection& c) -> std::optional<int64_t> {
        // With DO NOTHING a taken name returns no row, so query_one is empty and the function
        // leaves before the audit record: only an account that was really added is audited.
        const std::optional<sql::Row> r = c.query_one(
            "INSERT INTO organisers (name, password_hash, role) VALUES ($1, $2, $3) ON CONFLICT (name) DO NOTHING "
            "RETURNING id",
            {name, password_hash, std::string(role_name(role))});
        if (!r) return std::nullopt;
        write_audit(c, audit);
        return r->integer(0);
    });
}

std::vector<Account> LeagueDb::accounts() {
    return db_->read([](sql::Connection& c) {
        std::vector<Account> out;
        // The dereference is sound because account_of is empty only for a missing row, and every
        // row of a query is present.
        for (const sql::Row& r : c.query("SELECT id, name, role FROM organisers ORDER BY name, id"))
            out.push_back(*account_of(r));
        return out;
    });
}

std::optional<Account> LeagueDb::account(const std::string& name) {
    return db_->read([&](sql::Connection& c) {
        return account_of(c.query_one("SELECT id, name, role FROM organisers WHERE name = $1", {name}));
    });
}

std::optional<Account> LeagueDb::account(int64_t id) {
    return db_->read([&](sql::Connection& c) {
        return account_of(c.query_one("SELECT id, name, role FROM organisers WHERE id = $1", {id}));
    });
}

LeagueDb::AccountChange LeagueDb::set_password(int64_t id, const std::string& password_hash,
                                               const std::string& kept_session, const AuditRecord& audit) {
    return db_->write([&](sql::Connection& c) {
        // exec returns the rows changed; zero means no such account, and then neither sessions nor
        // the audit are touched.
        if (c.exec("UPDATE organisers SET password_hash = $1 WHERE id = $2", {password_hash, id}) == 0)
            return AccountChange::no_such_account;
        // The `<>` keeps just the row whose hash equals kept_session.
        c.exec("DELETE FROM sessions WHERE organiser_id = $1 AND id_hash <> $2", {id, kept_session});
        write_audit(c, audit);
        return AccountChange::done;
    });
}

LeagueDb::AccountChange LeagueDb::set_role(int64_t id, Role role, const AuditRecord& audit) {
    return db_->write([&](sql::Connection& c) {
        // Checked first so that an unknown id reports no_such_account rather than falling through
        // to the organiser check.
        if (!c.query_one("SELECT 1 FROM organisers WHERE id = $1", {id})) return AccountChange::no_such_account;
        // Only a move away from organiser can strand the league; setting an account to organiser
        // is never refused.
        if (role != Role::organiser && last_organiser(c, id)) return AccountChange::last_organiser;
        c.exec("UPDATE organisers SET role = $1 WHERE id = $2", {std::string(role_name(role)), id});
        // Every session of the account goes, the caller's own included when they change their own
        // role.
        c.exec("DELETE FROM sessions WHERE organiser_id = $1", {id});
        write_audit(c, audit);
        return AccountChange::done;
    });
}

LeagueDb::AccountChange LeagueDb::remove_account(int64_t id, const AuditRecord& audit) {
    return db_->write([&](sql::Connection& c) {
        if (!c.query_one("SELECT 1 FROM organisers WHERE id = $1", {id})) return AccountChange::no_such_account;
        if (last_organiser(c, id)) return AccountChange::last_organiser;
        // Sessions are deleted before the account row, so no session row is left naming a removed
        // account.
        c.exec("DELETE FROM sessions WHERE organiser_id = $1", {id});
        c.exec("DELETE FROM organisers WHERE id = $1", {id});
        write_audit(c, audit);
        return AccountChange::done;
    });
}

void LeagueDb::add_session(int64_t organiser_id, const std::string& id_hash, const std::string& csrf,
                           const std::string& expires_at, const std::string& now) {
    db_->write([&](sql::Connection& c) {
        // Sessions that ran out go when a new one starts: reading a session
        // never writes.
        c.exec("DELETE FROM sessions WHERE expires_at <= $1", {now});
        c.exec("INSERT INTO sessions (organiser_id, id_hash, csrf, expires_at) VALUES ($1, $2, $3, $4)",
               {organiser_id, id_hash, csrf, expires_at});
    });
}

std::optional<Session> LeagueDb::session(const std::string& id_hash, const std::string& now) {
    return db_->read([&](sql::Connection& c) -> std::optional<Session> {
        const std::optional<sql::Row> r = c.query_one(
            "SELECT s.organiser_id, o.name, o.role, s.csrf FROM sessions s JOIN organisers o ON o.id = "
            "s.organiser_id WHERE s.id_hash = $1 AND s.expires_at > $2",
            {id_hash, now});
        if (!r) return std::nullopt;
        // An account of a role this server does not know may do nothing.
        const std::optional<Role> role = role_named(r->text(2));
        if (!role) return std::nullopt;
        return Session{r->integer(0), r->text(1), *role, r->text(3)};
    });
}

void LeagueDb::remove_session(const std::string& id_hash) {
    // No audit record is written, and a hash with no session simply deletes nothing.
    db_->write([&](sql::Connection& c) { c.exec("DELETE FROM sessions WHERE id_hash = $1", {id_hash}); });
}

}  // namespace quelbix::server
