// Organisers, stewards and their sessions.
#include "db/league_db.h"

namespace quelbix::server {

int64_t LeagueDb::add_organiser(const std::string& name, const std::string& password_hash, Role role) {
    return db_->write([&](sql::Connection& c) {
        return c
            .query("INSERT INTO organisers (name, password_hash, role) VALUES ($1, $2, $3) "
                   "ON CONFLICT (name) DO UPDATE SET password_hash = excluded.password_hash, role = excluded.role "
                   "RETURNING id",
                   {name, password_hash, std::string(role_name(role))})
            .at(0)
            .integer(0);
    });
}

std::optional<LeagueDb::Login> LeagueDb::login(const std::string& name) {
    return db_->read([&](sql::Connection& c) -> std::optional<Login> {
        const std::optional<sql::Row> r = c.query_one("SELECT id, password_hash FROM organisers WHERE name = $1", {name});
        if (!r) return std::nullopt;
        return Login{r->integer(0), r->text(1)};
    });
}

std::optional<int64_t> LeagueDb::organiser_id(const std::string& name) {
    const std::optional<Login> account = login(name);
    if (!account) return std::nullopt;
    return account->id;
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
        const std::optional<sql::Row> r =
            c.query_one("SELECT s.organiser_id, o.name, o.role, s.csrf FROM sessions s JOIN organisers o ON o.id = "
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
    db_->write([&](sql::Connection& c) { c.exec("DELETE FROM sessions WHERE id_hash = $1", {id_hash}); });
}

}  // namespace quelbix::server
