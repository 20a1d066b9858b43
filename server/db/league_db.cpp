#include "db/league_db.h"

#include "db/storage/sqlite_database.h"

namespace quelbix::server {

LeagueDb::LeagueDb(const std::string& path) : LeagueDb(std::make_unique<sql::SqliteDatabase>(path)) {}

LeagueDb::LeagueDb(std::unique_ptr<sql::Database> database) : db_(std::move(database)) { migrate(); }

LeagueDb::~LeagueDb() = default;

void LeagueDb::backup_to(const std::string& path) {
    auto* sqlite = dynamic_cast<sql::SqliteDatabase*>(db_.get());
    if (!sqlite) throw sql::Error("a PostgreSQL league is copied with pg_dump, not --backup");
    sqlite->backup_to(path);
}

void LeagueDb::write_audit(sql::Connection& c, const AuditRecord& r) {
    c.exec("INSERT INTO audit (at, actor, role, action, subject, before, after) VALUES ($1, $2, $3, $4, $5, $6, $7)",
           {r.at, r.actor, r.role, r.action, r.subject, r.before, r.after});
}

void LeagueDb::write_new_audit(sql::Connection& c, const AuditRecord* audit, int64_t id) {
    if (!audit) return;
    AuditRecord named = *audit;
    named.subject += std::to_string(id);
    write_audit(c, named);
}

}  // namespace quelbix::server
