// quelbix-server: a hotlap league on the web. Drivers upload their files
// through personal links; every file is judged on arrival by the league's
// rules with the same core as `quelbix --check`; the leaderboard is live.
// The commands that look after a league (accounts, a season's import,
// backups, the league's check) are in program/commands.h; `--help` lists
// them all.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include <httplib.h>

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
#include "web/http/serve_loop.h"
#include "web/http/site_address.h"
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

int serve(LeagueService& league, const Options& options, const std::string& where) {
    DemoLeague demo;
    if (options.command == Command::demo) demo = seed_demo_league(league, options.examples);

    httplib::Server http;
    // Enough threads that clients holding their connections open do not
    // keep others waiting.
    http.new_task_queue = [] { return new httplib::ThreadPool(64); };
    mount_routes(http, league, options.site);
    const int port = options.port == 0 ? http.bind_to_any_port(options.host) : options.port;
    if (options.port != 0 && !http.bind_to_port(options.host, port)) {
        std::cerr << "quelbix-server: cannot listen on " << options.host << ":" << port << "\n";
        return 1;
    }
    if (port < 0) {
        std::cerr << "quelbix-server: cannot listen on " << options.host << "\n";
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

    // SIGINT and SIGTERM are taken by a thread of their own, which stops the
    // server: requests in flight finish, the database closes.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    std::atomic<bool> ended{false};
    std::thread stopper([&http, &stop_signals, &ended] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        stop_until_ended(http, ended);
    });
    http.listen_after_bind();
    ended = true;
    // Stopped by other means than a signal: release the waiting thread.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    if (options.command == Command::restore) {
        try {
            return restore_command(options);
        } catch (const std::exception& e) {
            std::cerr << "quelbix-server: the restore failed: " << e.what() << "\n";
            return 1;
        }
    }
    // The stop signals are taken by a thread of serve()'s; every thread
    // started from here on leaves them to it.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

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
            default: status = serve(league, options, where);
        }
        if (options.command == Command::demo) std::filesystem::remove_all(options.data);
        return status;
    } catch (const std::exception& e) {
        std::cerr << "quelbix-server: " << e.what() << "\n";
        return 1;
    }
}
