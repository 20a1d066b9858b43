// A league's backups, their restoring and the check of a league.
//
// A backup is one tar archive holding a consistent snapshot of the league's
// SQLite database, taken with SQLite's online backup while the league is
// served, and every stored file that snapshot names:
//
//   quelbix-backup/manifest.json      what the archive holds, with hashes
//   quelbix-backup/league.sqlite
//   quelbix-backup/files/<sha256>     one for each file a submission names
//
// The snapshot comes first: a file is stored before the row that names it
// is committed, and a stored file is never deleted, so every file the
// snapshot names is there to copy, also while uploads go on. A restore
// writes into an empty folder and checks every file's hash and the
// database's integrity before the league is usable; a failed restore leaves
// nothing behind.
//
// A PostgreSQL league is backed up with pg_dump instead (and its files
// folder with it).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quelbix::server {

class LeagueDb;
class FileStore;

struct BackupReport {
    int schema = 0;
    int64_t files = 0;   // stored files in the archive (0 with the files in the database)
    uint64_t bytes = 0;  // the archive's size
};

// Writes the backup of the league to `path` (through a temporary beside
// it, renamed into place when complete); the manifest names `program`
// ("quelbix-server 3.16") as its maker. Returns why it failed, or an empty
// text.
std::string write_backup(LeagueDb& db, const FileStore& files, const std::string& path, const std::string& program,
                         BackupReport& report);

// `folder`/league-YYYYMMDDTHHMMSSZ.tar for a backup taken now, and the
// backups of that form in `folder` beyond the newest `keep`, which
// remove_old_backups() removes.
std::string backup_name_in(const std::string& folder);
std::vector<std::string> remove_old_backups(const std::string& folder, int keep);

struct RestoreReport {
    int schema = 0;
    int64_t files = 0;
    std::string made_at, program;  // when and by which program the backup was made
};

// Restores the backup at `archive` into `folder`, which must be missing or
// empty; every file's hash is checked against its name and the manifest,
// the database's integrity and that it names no file the archive lacks.
// On any failure what was written is removed. Returns why it failed, or an
// empty text.
std::string restore_backup(const std::string& archive, const std::string& folder, RestoreReport& report);

// What the check of a league finds.
struct LeagueCheck {
    int64_t files_checked = 0;
    std::vector<std::string> problems;    // the database's own checks; files named but missing or damaged
    std::vector<std::string> unnamed;     // stored files no submission names (content names)
    std::vector<std::string> unfinished;  // temporaries of writes a crash cut short, and other names
    bool ok() const { return problems.empty(); }
};
LeagueCheck verify_league(LeagueDb& db, const FileStore& files);

// Moves the stored files no submission names, and the unfinished writes,
// that are older than `min_age` into `aside` (created; for files kept in
// the database they are written there and their rows removed). A file a
// submission came to name meanwhile is moved back. Returns why it failed,
// or an empty text; `moved` names what was moved.
std::string set_aside_unnamed(LeagueDb& db, const FileStore& files, const std::string& aside,
                              std::chrono::seconds min_age, std::vector<std::string>& moved);
// A server may have stored a file whose row it has yet to commit; such a
// file is younger than this.
constexpr std::chrono::minutes unnamed_file_age{15};

}  // namespace quelbix::server
