/*
 * Runs each command that looks after a league and then exits, from Options parsed elsewhere. Each
 * command calls into the league service, the database or the backup functions and reports on
 * standard error. Verify and set-aside also list what they found on standard output. No state is
 * shared between commands: account commands read a password first with read_password, and backup
 * prunes old archives only after a new one is written. Exit statuses are 0 for done, 1 when an
 * operation on the league failed or found a problem, and 2 for wrong input.
 */
#include "program/commands.h"

#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "league/backup.h"
#include "league/clock.h"
#include "quelbix_version.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;

// A line of standard input; from a terminal, asked for and not echoed.
std::optional<std::string> read_password(const std::string& prompt) {
    // Only a terminal gets the prompt and loses its echo; a password piped in is read as it comes,
    // with no prompt written.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios before{};
    // The echo is switched off and the prompt shown only when the current settings could be read,
    // so they can be put back afterwards.
    if (terminal && ::tcgetattr(STDIN_FILENO, &before) == 0) {
        termios quiet = before;
        // Only ECHO is cleared; the other local modes stay, so the line is still edited and ended
        // by Enter as usual.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::cerr << prompt << std::flush;
    }
    std::string password;
    // The result is kept so that the terminal is restored below even when the read hits end of
    // input.
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        // The user's Enter was not echoed, so a newline is written to end the prompt's line.
        std::cerr << "\n";
    }
    if (!read) return std::nullopt;
    // A line ending in CR LF, such as "secret\r\n" from a file with DOS line ends, yields
    // "secret".
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// The thresholds are 10 MiB and 10 KiB, so a larger unit is used only when it shows at least two
// digits; shifts truncate. For example, 15000000 bytes is at least 10485760, and 15000000 >> 20
// gives "14 MiB"; 20000 bytes gives "19 KiB".
std::string archive_size(uint64_t bytes) {
    if (bytes >= (10u << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (10u << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

void tell_upgrade(const LeagueDb& db) {
    // An empty backup path is taken to mean a PostgreSQL league, since nothing was copied by the
    // program.
    const std::optional<SchemaUpgrade>& up = db.upgrade();
    if (!up) return;
    std::cerr << "quelbix-server: the league's schema is brought from version " << up->from << " to " << up->to;
    if (!up->backup.empty())
        std::cerr << "; the database as it was is copied to " << up->backup << "\n";
    else
        std::cerr << " (a league in PostgreSQL: take its pg_dump before an upgrade)\n";
}

// The audit actor is "quelbix-server" followed by the command's flag. Setting a role needs no
// password; every other account command reads one first. Both a missing password and any error
// from the service give status 2.
int account_command(LeagueService& league, const Options& o) {
    const std::string actor = "quelbix-server";
    std::string error;
    if (o.command == Command::set_role) {
        error = league.set_role(o.name, o.role, actor + " --set-role");
        if (error.empty())
            std::cerr << "'" << o.name << "' is " << (o.role == Role::organiser ? "an organiser" : "a steward") << "\n";
    } else {
        const std::optional<std::string> password = read_password("Password for " + o.name + ": ");
        // This happens only when no line could be read; an empty line is passed on, and the
        // service decides about it.
        if (!password) {
            std::cerr << "quelbix-server: give the password on standard input\n";
            return 2;
        }
        if (o.command == Command::reset_password) {
            error = league.reset_password(o.name, *password, actor + " --reset-password");
            if (error.empty()) std::cerr << "'" << o.name << "' has a new password; their sessions have ended\n";
        } else {
            // Every command that reaches here, other than add_organiser, makes a steward.
            const Role role = o.command == Command::add_organiser ? Role::organiser : Role::steward;
            error = league.add_account(o.name, *password, role, actor + " --add-" + std::string(role_name(role)));
            if (error.empty()) std::cerr << role_name(role) << " '" << o.name << "' can log in\n";
        }
    }
    if (error.empty()) return 0;
    std::cerr << "quelbix-server: " << error << "\n";
    return 2;
}

int import_season_command(LeagueService& league, const Options& o) {
    // The audit record is stamped with the current UTC time and marked as coming from the command
    // line rather than a logged-in account.
    AuditRecord audit;
    audit.at = utc_now();
    audit.actor = "quelbix-server --import-season";
    audit.role = "command line";
    if (const std::string error = league.import_season(o.file, audit); !error.empty()) {
        std::cerr << "quelbix-server: " << error << "\n";
        return 2;
    }
    std::cerr << "the season in " << o.file << " is added\n";
    return 0;
}

int backup_command(LeagueDb& db, const FileStore& files, const Options& o) {
    std::error_code error;
    // A target counts as a folder if it ends in "/" or is already a directory. The error_code form
    // makes a missing or unreadable path count as a file rather than throw.
    const bool into_folder = o.file.ends_with("/") || fs::is_directory(o.file, error);
    if (o.keep && !into_folder) {
        std::cerr << "quelbix-server: --keep needs --backup to name a folder (FOLDER/)\n";
        return 2;
    }
    if (into_folder) {
        // The folder is created, with any parents, before a name is chosen inside it.
        fs::create_directories(o.file, error);
        if (error) {
            std::cerr << "quelbix-server: cannot make " << o.file << ": " << error.message() << "\n";
            return 1;
        }
    }
    // Inside a folder, backup_name_in chooses the archive's name; otherwise the given path is
    // written as is.
    const std::string path = into_folder ? backup_name_in(o.file) : o.file;
    BackupReport report;
    // The program's name and version are passed to write_backup along with the database and the
    // file store. A non-empty returned text is the failure.
    if (const std::string failure =
            write_backup(db, files, path, std::string("quelbix-server ") + program_version, report);
        !failure.empty()) {
        std::cerr << "quelbix-server: the backup failed: " << failure << "\n";
        return 1;
    }
    std::cerr << "the league is backed up to " << path << " (" << archive_size(report.bytes)
              << ": the database of schema " << report.schema << " and " << report.files << " stored files"
              << (files.in_database() ? ", kept in it" : "") << ")\n";
    // Old backups are pruned only after a successful write, and only in the folder named by
    // --backup; a keep of 0 prunes nothing.
    if (o.keep)
        for (const std::string& old : remove_old_backups(o.file, o.keep))
            std::cerr << "removed the older " << old << "\n";
    return 0;
}

int restore_command(const Options& o) {
    RestoreReport report;
    // Restore needs no open league; it writes into the folder given by --data.
    if (const std::string failure = restore_backup(o.file, o.data, report); !failure.empty()) {
        std::cerr << "quelbix-server: the restore failed, nothing of it is kept: " << failure << "\n";
        return 1;
    }
    std::cerr << "the backup made " << report.made_at << " by " << report.program << " is restored into " << o.data
              << " (the database of schema " << report.schema << " and " << report.files
              << " stored files, every hash checked); serve it with --data " << o.data << "\n";
    return 0;
}

int verify_command(LeagueDb& db, const FileStore& files) {
    // Each problem, unnamed file and unfinished entry gets its own prefixed line, and a summary
    // line follows.
    const LeagueCheck check = verify_league(db, files);
    for (const std::string& problem : check.problems) std::cout << "PROBLEM " << problem << "\n";
    for (const std::string& name : check.unnamed) std::cout << "unnamed " << name << "\n";
    for (const std::string& name : check.unfinished) std::cout << "unfinished " << name << "\n";
    std::cout << "checked: the database" << (db.backend() == sql::Backend::sqlite ? " (integrity and references)" : "")
              << ", " << check.files_checked << " stored files named by submissions: "
              << (check.ok() ? "all present, every hash right" : std::to_string(check.problems.size()) + " problems")
              << "; " << check.unnamed.size() << " files no submission names"
              << (files.in_database() ? "" : ", " + std::to_string(check.unfinished.size()) + " other entries") << "\n";
    // Unnamed files and unfinished entries are reported and hinted at, but the exit status follows
    // check.ok() alone.
    if (!check.unnamed.empty() || !check.unfinished.empty())
        std::cout << "quelbix-server --set-aside-unnamed moves the files no submission names aside\n";
    // Standard output is flushed before the exit status is returned, so every listed line is
    // written first.
    std::cout.flush();
    return check.ok() ? 0 : 1;
}

int set_aside_command(LeagueDb& db, const FileStore& files, const Options& o) {
    // --data is required even when files are kept in the database, because it names where the
    // set-aside files go.
    if (o.data.empty()) {
        std::cerr << "quelbix-server: --set-aside-unnamed needs --data DIR, where the files are set aside\n";
        return 2;
    }
    std::string stamp = utc_now();
    // Dashes and colons are removed from the UTC time, so each run gets its own folder name with
    // no colons in it.
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    const std::string aside = (fs::path(o.data) / "set-aside" / stamp).string();
    std::vector<std::string> moved;
    // unnamed_file_age is passed as the least age a file must have before it is moved; younger
    // files stay where they are.
    if (const std::string failure = set_aside_unnamed(db, files, aside, unnamed_file_age, moved); !failure.empty()) {
        std::cerr << "quelbix-server: " << failure << "\n";
        return 1;
    }
    for (const std::string& name : moved) std::cout << "set aside " << name << "\n";
    std::cout << moved.size() << " files set aside" << (moved.empty() ? "" : " into " + aside)
              << " (files stored in the last 15 minutes stay: a server may be about to name them)\n";
    return 0;
}

}  // namespace quelbix::server
