/*
 * Decides whether a folder holds a league, refuses a folder that does not unless --init is given,
 * makes a missing or empty folder into one, and then narrows the permissions. owner_only only ever
 * removes group and other access. is_fresh allows --init to take a folder whose only content is an
 * empty files folder.
 */
#include "program/league_folder.h"

#include <sys/stat.h>

#include <filesystem>

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;

// Takes group's and others' rights away from what exists of `path`.
void owner_only(const fs::path& path, mode_t mode) {
    struct stat info;
    // lstat keeps a symbolic link from being followed, and a missing path is skipped. The whole
    // mode is set to `mode` only when a group or other bit is on, so 0644 becomes 0600.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && (info.st_mode & 077) != 0)
        ::chmod(path.c_str(), mode);
}

// Nothing in it but, perhaps, an empty files folder.
bool is_fresh(const fs::path& dir) {
    std::error_code error;
    // The first entry that is anything but an empty directory named "files" makes the folder not
    // fresh.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
        if (entry.path().filename() != "files" || !fs::is_directory(entry.path(), error) ||
            !fs::is_empty(entry.path(), error))
            return false;
    // An error from listing or checking the folder also counts as not fresh.
    return !error;
}

}  // namespace

bool is_league_folder(const std::string& folder, bool in_postgres) {
    std::error_code error;
    const fs::path dir(folder);
    // A PostgreSQL league is marked by its files folder; a SQLite league by a regular file named
    // league.sqlite.
    if (in_postgres) return fs::is_directory(dir / "files", error);
    return fs::is_regular_file(dir / "league.sqlite", error);
}

std::string prepare_league_folder(const std::string& folder, bool in_postgres, bool init) {
    std::error_code error;
    const fs::path dir(folder);
    // A folder that is already a league's skips straight to the permission step.
    if (!is_league_folder(folder, in_postgres)) {
        const bool exists = fs::exists(dir, error);
        if (!init) {
            if (!exists) return folder + " does not exist: check the path, or give --init to make a new league there";
            return folder + " is not a league's folder (no " + (in_postgres ? "files folder" : "league.sqlite") +
                   " in it): check the path, or give --init to make a new league there";
        }
        // An existing path that is a file, or a folder with other content, is refused even with
        // --init.
        if (exists && (!fs::is_directory(dir, error) || !is_fresh(dir)))
            return folder +
                   " is neither a league's folder nor empty: --init makes a league only in a new or empty "
                   "folder";
        // For PostgreSQL, the files folder is made along with its parents; for SQLite, only the
        // folder itself.
        fs::create_directories(in_postgres ? dir / "files" : dir, error);
        if (error) return "cannot make " + folder + ": " + error.message();
    }
    // Permissions are narrowed on every call, also for an existing league, covering the SQLite WAL
    // and SHM files when present.
    owner_only(dir, 0700);
    owner_only(dir / "files", 0700);
    for (const char* name : {"league.sqlite", "league.sqlite-wal", "league.sqlite-shm"}) owner_only(dir / name, 0600);
    return {};
}

}  // namespace quelbix::server
