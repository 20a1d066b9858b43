/*
 * Backs up, restores and checks a SQLite league and its stored files. write_backup snapshots the
 * database and lists the stored files the snapshot names. It then writes a tar archive: the
 * manifest first, then the database, then each file under its content hash. restore_backup reads
 * such an archive into an empty folder, checks every hash and size against the manifest, and
 * undoes its work on any failure. verify_league and set_aside_unnamed compare the files the
 * database names with those actually kept, and move old unnamed ones aside.
 */
#include "league/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "container/system_error.h"
#include "db/league_db.h"
#include "league/clock.h"
#include "league/file_store.h"
#include "league/secrets.h"
#include "league/tar_archive.h"
#include "output/json_values.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;

// The manifest's format and version; restore_backup accepts only this pair.
constexpr const char* archive_format = "quelbix-server backup";
constexpr int archive_version = 1;
// Every entry lives under one top folder: the manifest, league.sqlite and files/<sha256>.
const std::string top = "quelbix-backup/";
const std::string manifest_name = top + "manifest.json";
const std::string database_name = top + "league.sqlite";
const std::string files_prefix = top + "files/";
// 64u << 20 bytes, that is 64 MiB, the largest manifest restore will read into memory.
constexpr std::size_t largest_manifest = 64u << 20;

std::string errno_text() { return system_error_text(errno); }

// An fsync on the folder itself makes a rename or a new file in it durable; a folder that cannot
// be opened is skipped quietly.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string folder_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare name such as "league.tar" has no parent, so its folder is ".".
    return parent.empty() ? "." : parent.string();
}

// A new file of its own beside `path`: "<path>.<what>-XXXXXX", mode 0600.
std::string temporary_beside(const std::string& path, const std::string& what, std::string& error) {
    // mkostemp replaces the six X's with a unique suffix and creates the file, so two runs never
    // share a name. It is closed at once and later written by name; on failure the name is empty.
    std::string name = path + "." + what + "-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write beside " + path + ": " + errno_text();
        return {};
    }
    ::close(fd);
    return name;
}

// Removes a SQLite file with the journal files beside it.
void remove_database_file(const std::string& path) {
    std::error_code ignored;
    // The snapshot may leave -wal, -shm or -journal files beside it; all go, and removal errors
    // are ignored.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ignored);
}

std::optional<std::string> read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A read that fails partway counts as unreadable, not as a shorter file.
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Writes `size` bytes from `read` into a new file at `path` (0600, synced),
// hashing them on the way.
std::string write_entry(const std::string& path, uint64_t size, const TarRead& read, std::string& sha256) {
    // O_EXCL refuses an existing file, so an entry never overwrites one and a repeated name fails.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write " + path + ": " + errno_text();
    ContentHasher hasher;
    std::vector<char> buffer(1 << 16);
    std::string error;
    // Copies in 64 KiB pieces: a 100000-byte entry is read as 65536 and then 34464 bytes.
    for (uint64_t left = size; left > 0 && error.empty();) {
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, buffer.size()));
        // read returns false when the archive runs out before `size` bytes.
        if (!read(buffer.data(), n)) {
            error = "the archive ends in the middle of a file";
            break;
        }
        hasher.add(std::string_view(buffer.data(), n));
        for (std::size_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, n - done);
            // A write interrupted by a signal is retried; a short write continues from `done`.
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = "cannot write " + path + ": " + errno_text();
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        left -= n;
    }
    // Synced and closed; the first error among all steps is the one returned.
    if (error.empty() && ::fsync(fd) != 0) error = "cannot write " + path + ": " + errno_text();
    if (::close(fd) != 0 && error.empty()) error = "cannot write " + path + ": " + errno_text();
    // The hash covers the bytes read, and is set even when writing failed.
    sha256 = hasher.hex();
    return error;
}

// A manifest's values as they must be, whatever the archive holds: a text,
// a count or a flag of another type or missing is empty, none or false.
std::string text_in(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
std::optional<uint64_t> count_in(const Json& object, const char* key) {
    const auto it = object.find(key);
    // Only a non-negative integer counts: a negative, fractional or text value reads as none.
    if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<uint64_t>();
}
bool flag_in(const Json& object, const char* key) {
    const auto it = object.find(key);
    // A missing or non-boolean flag reads as false.
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool older_than(const fs::path& path, std::chrono::seconds age) {
    std::error_code error;
    const auto written = fs::last_write_time(path, error);
    // A file whose time cannot be read counts as not old, so it stays.
    return !error && written < fs::file_time_type::clock::now() - age;
}

// Moves `from` to `to`: a rename, or a copy and a removal across file systems.
bool move_file(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return true;
    // Across file systems rename fails, so the file is copied instead; copy_file fails when `to`
    // already exists, leaving that file alone.
    if (!fs::copy_file(from, to, error) || error) return false;
    fs::remove(from, error);
    return true;
}

// A 16-character UTC stamp whose text order is time order, used in backup names.
std::string stamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

bool is_backup_name(const std::string& name) {
    // league-YYYYMMDDTHHMMSSZ.tar
    if (name.size() != 27 || name.rfind("league-", 0) != 0 || name.substr(23) != ".tar" || name[15] != 'T' ||
        name[22] != 'Z')
        return false;
    // "league-" takes 7 characters, the stamp 16 and ".tar" 4, 27 in all. Characters 7 to 21 must
    // be digits except 15, the 'T'; 'Z' sits at 22.
    for (std::size_t i = 7; i < 22; ++i)
        if (i != 15 && (name[i] < '0' || name[i] > '9')) return false;
    return true;
}

}  // namespace

std::string write_backup(LeagueDb& db, const FileStore& files, const std::string& path, const std::string& program,
                         BackupReport& report) {
    // Only SQLite leagues are copied; for others the answer says how to back them up.
    if (db.backend() != sql::Backend::sqlite)
        return "a league in PostgreSQL is backed up with pg_dump (pg_dump -Fc -f league.dump URL), and its files "
               "folder with it (tar or rsync of DIR/files); --backup copies SQLite leagues";
    std::string error;
    // The snapshot lies beside the archive, on the same file system.
    const std::string snapshot = temporary_beside(path, "snapshot", error);
    if (!error.empty()) return error;
    std::string partial;
    // Removes the snapshot on every return, and the partial archive unless it has been renamed
    // into place.
    struct Cleanup {
        const std::string& snapshot;
        std::string& partial;
        ~Cleanup() {
            remove_database_file(snapshot);
            if (!partial.empty()) std::remove(partial.c_str());
        }
    } cleanup{snapshot, partial};

    // The database as it stands at one moment, and what it names.
    std::set<std::string> named;
    try {
        // The named files and schema are read from the copy, not the live league, so files and
        // database in the archive agree even while the league changes.
        db.backup_to(snapshot);
        LeagueDb copy(snapshot, Opening::as_is);
        named = copy.stored_hashes();
        report.schema = copy.schema_version();
    } catch (const std::exception& e) {
        return std::string("cannot take the database's snapshot: ") + e.what();
    }
    // The snapshot's hash and size go into the manifest for restore to check.
    const std::optional<std::string> database_sha = file_content_hash(snapshot);
    std::error_code size_error;
    const uint64_t database_size = fs::file_size(snapshot, size_error);
    if (!database_sha || size_error) return "cannot read the database's snapshot";

    Json manifest = Json::object();
    manifest["format"] = archive_format;
    manifest["version"] = archive_version;
    manifest["program"] = program;
    manifest["schema"] = report.schema;
    manifest["made_at"] = utc_now();
    manifest["database"] = Json{{"name", "league.sqlite"}, {"sha256", *database_sha}, {"size", database_size}};
    manifest["files_in_database"] = files.in_database();
    Json listed = Json::object();
    // Files kept in the database travel inside it; only a files folder needs each file listed with
    // its size, and a missing one stops the backup.
    if (!files.in_database())
        for (const std::string& sha : named) {
            std::error_code missing;
            const uint64_t size = fs::file_size(files.path_of(sha), missing);
            if (missing)
                return "the league names the stored file " + sha + ", which is not in " + files.folder() +
                       ": run --verify";
            listed[sha] = size;
        }
    manifest["files"] = listed;

    partial = temporary_beside(path, "partial", error);
    if (!error.empty()) return error;
    // Written under a temporary name and renamed over `path` only when complete, so `path` never
    // holds a partial archive.
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return "cannot write " + partial + ": " + errno_text();
    TarWriter tar(out);
    // The manifest goes first, as restore requires it to be the first entry.
    error = tar.add(manifest_name, manifest.dump(1) + "\n");
    if (error.empty()) error = tar.add_file(database_name, snapshot);
    if (!files.in_database())
        for (const std::string& sha : named) {
            if (!error.empty()) break;
            const std::optional<std::string> bytes = read_whole(files.path_of(sha));
            // Each file is read again and its hash checked, so a damaged file stops the backup
            // instead of being archived.
            if (!bytes)
                error = "cannot read the stored file " + sha;
            else if (content_hash(*bytes) != sha)
                error = "the stored file " + sha + " is damaged: run --verify";
            else
                error = tar.add(files_prefix + sha, *bytes);
            ++report.files;
        }
    if (error.empty()) error = tar.finish();
    // fsync before fclose; the first error is the one returned.
    if (error.empty() && ::fsync(fileno(out)) != 0) error = "cannot write " + partial + ": " + errno_text();
    if (std::fclose(out) != 0 && error.empty()) error = "cannot write " + partial + ": " + errno_text();
    if (!error.empty()) return error;
    if (std::rename(partial.c_str(), path.c_str()) != 0) return "cannot write " + path + ": " + errno_text();
    // Cleared so Cleanup leaves the finished archive in place.
    partial.clear();
    // Syncing the folder makes the rename durable.
    sync_folder(folder_of(path));
    std::error_code ignored;
    report.bytes = fs::file_size(path, ignored);
    return {};
}

std::string backup_name_in(const std::string& folder) {
    // Names of this form are the ones is_backup_name and remove_old_backups recognise.
    return (fs::path(folder) / ("league-" + stamp_now() + ".tar")).string();
}

std::vector<std::string> remove_old_backups(const std::string& folder, int keep) {
    std::vector<std::string> backups, removed;
    std::error_code error;
    // With the error_code form an unreadable folder yields no entries instead of throwing; only
    // regular files with backup names count.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (is_backup_name(entry.path().filename().string()) && entry.is_regular_file(error))
            backups.push_back(entry.path().string());
    std::sort(backups.begin(), backups.end());  // their names sort by time
    // Keeps the newest `keep`: with 5 backups and keep 3, i runs 0 and 1, removing the two oldest;
    // a negative keep counts as 0 and removes all.
    for (std::size_t i = 0; i + static_cast<std::size_t>(std::max(keep, 0)) < backups.size(); ++i) {
        std::error_code ignored;
        if (fs::remove(backups[i], ignored)) removed.push_back(backups[i]);
    }
    return removed;
}

std::string restore_backup(const std::string& archive, const std::string& folder, RestoreReport& report) {
    std::error_code error;
    // Only a missing folder or an empty directory is accepted, so a restore never mixes with
    // existing data.
    const bool existed = fs::exists(folder, error);
    if (existed && (!fs::is_directory(folder, error) || !fs::is_empty(folder, error)))
        return folder + " is not empty: restore into a new folder (then point the server at it)";
    std::FILE* in = std::fopen(archive.c_str(), "rb");
    if (!in) return "cannot read " + archive + ": " + errno_text();
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};
    fs::create_directories(fs::path(folder) / "files", error);
    if (error) return "cannot make " + folder + ": " + error.message();
    // The folder and files/ are made owner-only.
    fs::permissions(folder, fs::perms::owner_all, error);
    fs::permissions(fs::path(folder) / "files", fs::perms::owner_all, error);
    bool done = false;
    // Until `done` is set, any return empties a folder that existed or removes one this call made.
    struct Undo {
        const std::string& folder;
        bool existed;
        bool& done;
        ~Undo() {
            if (done) return;
            std::error_code ignored;
            if (existed) {
                for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
                    fs::remove_all(entry.path(), ignored);
            } else {
                fs::remove_all(folder, ignored);
            }
        }
    } undo{folder, existed, done};

    Json manifest;
    bool have_manifest = false, have_database = false;
    std::set<std::string> restored;
    const std::string database_path = (fs::path(folder) / "league.sqlite").string();
    const std::string failure =
        read_tar(in, [&](const std::string& name, uint64_t size, const TarRead& read) -> std::string {
            if (name == manifest_name) {
                if (have_manifest) return "the archive holds two manifests";
                if (size > largest_manifest) return "the archive's manifest is too large";
                std::string text(static_cast<std::size_t>(size), '\0');
                if (!read(text.data(), text.size())) return "the archive ends in its manifest";
                // Parsed without exceptions: text that is not JSON becomes a discarded value and
                // fails the object check.
                manifest = Json::parse(text, nullptr, false);
                if (!manifest.is_object() || text_in(manifest, "format") != archive_format)
                    return "not a backup of quelbix-server (no manifest of one)";
                // A version missing or of another type reads as none and is reported as "unknown".
                if (const std::optional<uint64_t> version = count_in(manifest, "version"); version != archive_version)
                    return "a backup of another version of the format (" +
                           (version ? std::to_string(*version) : std::string("unknown")) +
                           "): restore it with the quelbix-server that made it";
                if (!manifest.contains("database") || !manifest["database"].is_object() ||
                    !manifest.contains("files") || !manifest["files"].is_object())
                    return "the archive's manifest is damaged";
                have_manifest = true;
                return {};
            }
            // The manifest must be the first entry, since every later check reads it.
            if (!have_manifest) return "not a backup of quelbix-server: it does not begin with a backup's manifest";
            std::string sha;
            if (name == database_name) {
                if (have_database) return "the archive holds two databases";
                if (std::string e = write_entry(database_path, size, read, sha); !e.empty()) return e;
                const Json& d = manifest["database"];
                // Both hash and size must match the manifest's database entry.
                if (sha != text_in(d, "sha256") || count_in(d, "size") != size)
                    return "the archive's database is damaged (its hash is not the manifest's)";
                have_database = true;
                return {};
            }
            if (name.rfind(files_prefix, 0) == 0) {
                const std::string file = name.substr(files_prefix.size());
                // A file entry must be named by a content hash, listed in the manifest and seen
                // only once; after writing, its bytes must hash to that name.
                if (!is_content_name(file) || !manifest["files"].contains(file) || restored.count(file))
                    return "the archive holds a file its manifest does not name: " + name;
                if (std::string e = write_entry((fs::path(folder) / "files" / file).string(), size, read, sha);
                    !e.empty())
                    return e;
                if (sha != file) return "the stored file " + file + " is damaged in the archive (its hash differs)";
                restored.insert(file);
                return {};
            }
            return "the archive holds something a backup does not: " + name;
        });
    // After the archive, both manifest and database must have come, and every file the manifest
    // lists must have been restored.
    if (!failure.empty()) return failure;
    if (!have_manifest) return "not a backup of quelbix-server: no manifest";
    if (!have_database) return "the archive holds no database";
    for (const auto& [file, size] : manifest["files"].items())
        if (!restored.count(file)) return "the archive lacks the stored file " + file + " its manifest names";
    // The restored entries are synced before the database is opened.
    sync_folder((fs::path(folder) / "files").string());
    sync_folder(folder);

    try {
        LeagueDb restored_db(database_path, Opening::as_is);
        report.schema = restored_db.schema_version();
        // Schema 0 means the file holds no league.
        if (report.schema == 0) return "the archive's database is not a league";
        const std::vector<std::string> problems = restored_db.integrity_problems();
        if (!problems.empty()) return "the restored database fails its integrity check: " + problems.front();
        // With a files folder, every hash the restored database names must be among the restored
        // files.
        if (!flag_in(manifest, "files_in_database"))
            for (const std::string& sha : restored_db.stored_hashes())
                if (!restored.count(sha))
                    return "the database names the stored file " + sha + ", which the archive lacks";
    } catch (const std::exception& e) {
        return std::string("the restored database cannot be opened: ") + e.what();
    }
    report.files = static_cast<int64_t>(restored.size());
    report.made_at = text_in(manifest, "made_at");
    report.program = text_in(manifest, "program");
    // Only now is the restore kept; every earlier return lets Undo clear it.
    done = true;
    return {};
}

LeagueCheck verify_league(LeagueDb& db, const FileStore& files) {
    LeagueCheck check;
    check.problems = db.integrity_problems();
    const std::set<std::string> named = db.stored_hashes();
    // Files kept in the database: each named hash needs a row whose bytes hash to it, and rows no
    // submission names are listed as unnamed.
    if (files.in_database()) {
        const std::map<std::string, std::string> kept = db.files_in_database();
        for (const std::string& sha : named) {
            ++check.files_checked;
            // stored_file is asked only for hashes the database holds.
            const std::optional<std::string> bytes = kept.count(sha) ? db.stored_file(sha) : std::nullopt;
            if (!bytes)
                check.problems.push_back("missing: the stored file " + sha + " a submission names");
            else if (content_hash(*bytes) != sha)
                check.problems.push_back("damaged: the stored file " + sha);
        }
        for (const auto& [sha, at] : kept)
            if (!named.count(sha)) check.unnamed.push_back(sha);
        return check;
    }
    for (const std::string& sha : named) {
        ++check.files_checked;
        // In a files folder each named file is hashed from disk.
        const std::optional<std::string> hash = file_content_hash(files.path_of(sha));
        if (!hash)
            check.problems.push_back("missing: " + files.path_of(sha) + ", which a submission names");
        else if (*hash != sha)
            check.problems.push_back("damaged: " + files.path_of(sha) + " (its bytes' hash differs)");
    }
    std::error_code error;
    std::vector<std::string> names;
    // Each folder entry no submission names goes to unnamed if its name is a content hash,
    // otherwise to unfinished; an unreadable folder lists none.
    for (const fs::directory_entry& entry : fs::directory_iterator(files.folder(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (named.count(name)) continue;
        (is_content_name(name) ? check.unnamed : check.unfinished).push_back(name);
    }
    return check;
}

std::string set_aside_unnamed(LeagueDb& db, const FileStore& files, const std::string& aside,
                              std::chrono::seconds min_age, std::vector<std::string>& moved) {
    const LeagueCheck check = verify_league(db, files);
    std::vector<std::string> candidates = check.unnamed;
    // With a files folder unfinished names are set aside too; in the database every candidate is
    // an unnamed row.
    if (!files.in_database()) candidates.insert(candidates.end(), check.unfinished.begin(), check.unfinished.end());
    std::error_code error;
    const std::map<std::string, std::string> kept =
        files.in_database() ? db.files_in_database() : std::map<std::string, std::string>();
    // The cutoff as UTC text: with min_age of 3600 s, a row stored more than one hour ago is due,
    // stored times comparing as texts.
    const std::string before = utc_in(-min_age.count());
    std::vector<std::string> due;
    for (const std::string& name : candidates) {
        const bool old =
            files.in_database() ? kept.at(name) < before : older_than(fs::path(files.folder()) / name, min_age);
        if (old) due.push_back(name);
    }
    // With nothing due, the aside folder is not even made.
    if (due.empty()) return {};
    fs::create_directories(aside, error);
    if (error) return "cannot make " + aside + ": " + error.message();
    fs::permissions(aside, fs::perms::owner_all, error);
    for (const std::string& name : due) {
        const fs::path to = fs::path(aside) / name;
        if (files.in_database()) {
            const std::optional<std::string> bytes = db.stored_file(name);
            if (!bytes) continue;
            std::ofstream out(to, std::ios::binary);
            out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
            out.close();
            if (!out) return "cannot write " + to.string();
            // The copy is written aside before the row goes, so the bytes are in one place or the
            // other at every step.
            if (db.remove_unnamed_file(name))
                moved.push_back(name);
            else
                fs::remove(to, error);  // a submission came to name it: it stays
        } else if (move_file(fs::path(files.folder()) / name, to)) {
            moved.push_back(name);
        }
    }
    // A server that stored the same bytes again meanwhile found the file
    // there and committed a row naming it: such a file goes back.
    if (!files.in_database()) {
        const std::set<std::string> named = db.stored_hashes();
        for (auto it = moved.begin(); it != moved.end();) {
            // A file that cannot be moved back stays listed in `moved`.
            if (named.count(*it) && move_file(fs::path(aside) / *it, fs::path(files.folder()) / *it))
                it = moved.erase(it);
            else
                ++it;
        }
    }
    // Both folders are synced so the moves last.
    sync_folder(files.folder());
    sync_folder(aside);
    return {};
}

}  // namespace quelbix::server
