/*
 * Builds the league over a SQLite file or any given sql::Database, then opens it; the rest is
 * whole-database work. That covers the SQLite backup, the integrity checks, and the audit writers
 * that the aggregate files call inside their own units of work.
 */
#include "db/league_db.h"

#include "db/storage/sqlite_database.h"

namespace quelbix::server {

// The path is handed on to open() so that a copy taken before a schema upgrade can be placed
// beside the file.
LeagueDb::LeagueDb(const std::string& path, Opening opening) : db_(std::make_unique<sql::SqliteDatabase>(path)) {
    open(opening, path);
}

LeagueDb::LeagueDb(std::unique_ptr<sql::Database> database, Opening opening) : db_(std::move(database)) {
    // No file path is known for a given database, so open() is given an empty one.
    open(opening, "");
}

LeagueDb::~LeagueDb() = default;

void LeagueDb::backup_to(const std::string& path) {
    // The backend is told apart by dynamic type: only a SqliteDatabase has an online backup; any
    // other storage throws before anything is copied.
    auto* sqlite = dynamic_cast<sql::SqliteDatabase*>(db_.get());
    if (!sqlite) throw sql::Error("a PostgreSQL league is copied with pg_dump, not --backup");
    sqlite->backup_to(path);
}

std::vector<std::string> LeagueDb::integrity_problems() {
    // Returns at once for other backends, without running a statement.
    if (backend() != sql::Backend::sqlite) return {};
    return db_->read([](sql::Connection& c) {
        std::vector<std::string> problems;
        // integrity_check yields a single "ok" row when it finds nothing, so every other row text
        // is a problem.
        for (const sql::Row& r : c.query("PRAGMA integrity_check"))
            if (r.text(0) != "ok") problems.push_back(r.text(0));
        // Each row of foreign_key_check names the child table, its rowid and the parent table,
        // read here as columns 0, 1 and 2.
        for (const sql::Row& r : c.query("PRAGMA foreign_key_check"))
            problems.push_back("a row of " + r.text(0) + " (rowid " + std::to_string(r.integer(1)) +
                               ") names a row of " + r.text(2) + " that is not there");
        return problems;
    });
}

void LeagueDb::write_audit(sql::Connection& c, const AuditRecord& r) {
    // Bound values follow the column order, and the id is left to the database.
    c.exec("INSERT INTO audit (at, actor, role, action, subject, before, after) VALUES ($1, $2, $3, $4, $5, $6, $7)",
           {r.at, r.actor, r.role, r.action, r.subject, r.before, r.after});
}

void LeagueDb::write_new_audit(sql::Connection& c, const AuditRecord* audit, int64_t id) {
    if (!audit) return;
    AuditRecord named = *audit;
    // The id is appended with no separator, so the given subject carries its own trailing space
    // ("season " and 7 give "season 7").
    named.subject += std::to_string(id);
    write_audit(c, named);
}

}  // namespace quelbix::server
