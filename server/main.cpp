// quelbix-server: a hotlap league on the web. Drivers upload their files
// through personal links; every file is judged on arrival by the league's
// rules with the same core as `quelbix --check`; the leaderboard is live.
// The commands that look after a league (accounts, a season's import,
// backups, the league's check) are in program/commands.h; `--help` lists
// them all.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "db/league_db.h"
#include "db/storage/postgres_database.h"
#include "demo/demo.h"
#include "league/clock.h"
#include "league/file_store.h"
#include "league/league_service.h"
#include "league/secrets.h"
#include "program/commands.h"
#include "program/league_folder.h"
#include "program/options.h"
#include "quelbix_version.h"
#include "web/http/http_server.h"
#include "web/http/site_address.h"
#include "web/http/stop_signals.h"
#include "web/routes/routes.h"

namespace {

using namespace quelbix::server;

// A folder installed beside the program, found from where the program is:
// PREFIX/bin/quelbix-server gives PREFIX/`relative`, whichever prefix the
// package or `cmake --install` gave.
std::filesystem::path installed(const char* relative) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("/usr/bin/quelbix-server") : self).parent_path().parent_path() / relative;
}

// The installed folder where it is there, else the build's or the source
// tree's `fallback` where that is.
std::string installed_or(const char* relative, const std::string& fallback) {
    const std::filesystem::path folder = installed(relative);
    if (!std::filesystem::exists(folder) && !fallback.empty() && std::filesystem::exists(fallback)) return fallback;
    return folder.string();
}

// Commands that only read the league never change its schema.
bool reads_only(Command command) {
    return command == Command::backup || command == Command::verify || command == Command::set_aside;
}

// Serves until a stop signal; the demo's folder goes when it ends.
int serve(LeagueService& league, const Options& options, const std::string& where, StopSignals& stop_signals) {
    // A stop before the server serves: nothing else is left to do.
    auto stopped_early = [&] {
        if (!stop_signals.requested()) return false;
        std::cerr << "quelbix-server: stopped before serving\n";
        return true;
    };
    if (stopped_early()) return 0;
    DemoLeague demo;
    if (options.command == Command::demo) demo = seed_demo_league(league, options.examples);
    if (stopped_early()) return 0;

    HttpServer http;
    http.settings().trusted_proxy = options.trusted_proxy;
    mount_routes(http, league, options.site);
    std::string error;
    const int port = http.bind(options.host, options.port, error);
    if (port < 0) {
        std::cerr << "quelbix-server: cannot listen on " << options.host << ":" << options.port << ": " << error
                  << "\n";
        return 1;
    }
    const std::string address = options.site.public_url.empty() ? "http://" + options.host + ":" + std::to_string(port)
                                                                : public_url_of(options.site.public_url);
    std::cout << "Serving the league in " << where << " at http://" << options.host << ":" << port << "/";
    if (!options.site.public_url.empty()) std::cout << ", reached at " << address << "/";
    std::cout << "\n";
    if (options.command == Command::demo) {
        std::cout << "Leaderboard: " << address << "/events/" << demo.open_event << "\n"
                  << "Standings: " << address << "/seasons/" << demo.season << "/standings\n"
                  << "Organiser login: " << address << "/login as " << demo.organiser << ", password " << demo.password
                  << "\n"
                  << "Upload links of the demo entrants (each shown only now):\n";
        for (const DemoEntrant& e : demo.entrants)
            std::cout << "  " << e.name << ": " << address << "/upload?token=" << e.token << "\n";
    }
    std::cout.flush();

    // SIGINT and SIGTERM stop the server: no new requests, those in
    // flight answered, within the stop's time.
    stop_signals.on_stop([&http] { http.stop(); });
    const bool clean = http.listen_after_bind();
    if (!clean) {
        // A request still in a handler (its database out of reach): its
        // upload was not acknowledged, and a file it stored has no row
        // (--verify lists it, --set-aside-unnamed moves it aside).
        if (options.command == Command::demo) std::filesystem::remove_all(options.data);
        std::cerr << "quelbix-server: stopped with requests unfinished\n";
        std::cerr.flush();
        std::_Exit(0);
    }
    return 0;
}

}  // namespace

// Stop signals are blocked before anything else of the program runs, and
// taken by a thread of their own from the start of main: a signal that
// comes while the server starts stops it as one that comes later does.
[[gnu::constructor(101)]] static void block_stop_signals_first() { StopSignals::block(); }

int main(int argc, char** argv) {
    StopSignals stop_signals;
    // Everything the league writes is its owner's alone: the database with
    // its password hashes, the stored files, backups.
    ::umask(077);
    Options options = parse_options(argc, argv, installed_or(QUELBIX_INSTALLED_EXAMPLES_DIR, QUELBIX_EXAMPLES_DIR),
                                    installed_or(QUELBIX_INSTALLED_SITE_DIR, QUELBIX_BUILD_SITE_DIR));
    if (!options.error.empty()) {
        std::cerr << "quelbix-server: " << options.error << "\n" << quelbix::server::usage_text;
        return 2;
    }
    if (options.command == Command::help) {
        std::cout << help_text();
        return 0;
    }
    if (options.command == Command::version) {
        std::cout << "quelbix-server " << quelbix::program_version << " (league schema version "
                  << LeagueDb::known_schema_version() << ")\n";
        return 0;
    }
    if (!secrets_ready()) {
        std::cerr << "quelbix-server: libsodium cannot be initialised\n";
        return 1;
    }
    // The commands that look after the league and exit end at once on a
    // signal (each change is one transaction); a server stops serving.
    if (options.command != Command::serve && options.command != Command::demo) stop_signals.exit_on_stop(1);
    if (options.command == Command::restore) {
        try {
            return restore_command(options);
        } catch (const std::exception& e) {
            std::cerr << "quelbix-server: the restore failed: " << e.what() << "\n";
            return 1;
        }
    }
    try {
        if (options.command == Command::demo) {
            char folder[] = "/tmp/quelbix-demo-XXXXXX";
            if (!::mkdtemp(folder)) {
                std::perror("quelbix-server: mkdtemp");
                return 1;
            }
            options.data = folder;
            options.init = true;
        }
        if (!options.data.empty()) {
            const bool init = options.init && !reads_only(options.command);
            if (const std::string error = prepare_league_folder(options.data, !options.db.empty(), init);
                !error.empty()) {
                std::cerr << "quelbix-server: " << error << "\n";
                return 1;
            }
        }
        // The league in PostgreSQL, or in the data folder's SQLite file.
        const Opening opening = reads_only(options.command) ? Opening::as_is : Opening::migrate;
        LeagueDb db = options.db.empty() ? LeagueDb(options.data + "/league.sqlite", opening)
                                         : LeagueDb(std::make_unique<sql::PostgresDatabase>(options.db), opening);
        tell_upgrade(db);
        if (reads_only(options.command) && db.schema_version() == 0) {
            std::cerr << "quelbix-server: there is no league in "
                      << (options.db.empty() ? options.data : "the database") << "\n";
            return 1;
        }
        const std::string where = options.db.empty() ? options.data : sql::url_without_password(options.db);
        FileStore files = options.files_in_database ? FileStore(db) : FileStore(options.data + "/files");

        switch (options.command) {
            case Command::backup: return backup_command(db, files, options);
            case Command::verify: return verify_command(db, files);
            case Command::set_aside: return set_aside_command(db, files, options);
            default: break;
        }
        LeagueService league(db, files);
        int status = 0;
        switch (options.command) {
            case Command::add_organiser:
            case Command::add_steward:
            case Command::set_role:
            case Command::reset_password: status = account_command(league, options); break;
            case Command::import_season: status = import_season_command(league, options); break;
            default: status = serve(league, options, where, stop_signals);
        }
        if (options.command == Command::demo) std::filesystem::remove_all(options.data);
        return status;
    } catch (const std::exception& e) {
        std::cerr << "quelbix-server: " << e.what() << "\n";
        return 1;
    }
}
