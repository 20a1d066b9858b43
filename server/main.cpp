// quelbix-server: a hotlap league on the web. Drivers upload their files
// through personal links; every file is judged on arrival by the league's
// rules with the same core as `quelbix --check`; the leaderboard is live.
//
//   quelbix-server --data DIR [--listen 127.0.0.1:8080]
//   quelbix-server --db postgresql://… --data DIR [--listen …]   (several may serve one league)
//   quelbix-server --db postgresql://… --files database [--listen …]
//   quelbix-server --demo [--listen ...] [--examples DIR]
//   quelbix-server --data DIR --add-organiser NAME   (password on standard input)
//   quelbix-server --data DIR --import-season season.toml
//   quelbix-server --data DIR --backup FILE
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
#include "web/http/http_server.h"
#include "web/http/request.h"
#include "web/http/stop_signals.h"
#include "web/routes/routes.h"

namespace {

using namespace quelbix::server;

struct Options {
    std::string data;
    std::string db;     // a PostgreSQL URL, or empty: DIR/league.sqlite
    bool files_in_database = false;
    std::string host = "127.0.0.1";
    int port = 8080;
    bool demo = false;
    std::string add_organiser;
    std::string add_steward;
    std::string backup;
    std::string import_season;
    std::string trusted_proxy;
    EmbedSettings embed;
    // The source tree's examples where it is there, else the installed ones.
    std::string examples = std::filesystem::exists(QUELBIX_EXAMPLES_DIR "/round") ? QUELBIX_EXAMPLES_DIR
                                                                                  : QUELBIX_INSTALLED_EXAMPLES_DIR;
    std::string error;
};

// A port as digits: 1 to 65535, or 0 for any free port.
std::optional<int> port_number(const std::string& text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port > 65535) return std::nullopt;
    return port;
}

constexpr const char* usage =
    "Usage: quelbix-server --data DIR [--listen HOST:PORT] [--trusted-proxy ADDR] [--embed-ancestors SOURCES]\n"
    "       quelbix-server --db postgresql://USER@HOST/DB (--data DIR | --files database) [--listen HOST:PORT]\n"
    "       quelbix-server --demo [--listen HOST:PORT] [--examples DIR]\n"
    "       quelbix-server --data DIR --add-organiser NAME   (the password is read from standard input)\n"
    "       quelbix-server --data DIR --add-steward NAME     (a steward: decisions and final results only)\n"
    "       quelbix-server --data DIR --import-season FILE    (a season.toml: events, windows, rules files)\n"
    "       quelbix-server --data DIR --backup FILE           (a copy of the database, safe while it serves)\n";

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& target) {
            if (i + 1 < argc)
                target = argv[++i];
            else
                o.error = arg + " needs a value";
        };
        if (arg == "--data") {
            value(o.data);
        } else if (arg == "--db") {
            value(o.db);
            if (o.error.empty() && !sql::is_postgres_url(o.db)) o.error = "--db takes a postgresql:// or postgres:// URL";
        } else if (arg == "--files") {
            std::string where;
            value(where);
            if (where == "database")
                o.files_in_database = true;
            else if (where != "folder" && o.error.empty())
                o.error = "--files takes folder or database";
        } else if (arg == "--listen") {
            std::string listen;
            value(listen);
            const std::size_t colon = listen.rfind(':');
            if (colon == std::string::npos || colon == 0) {
                o.error = "--listen takes HOST:PORT";
                continue;
            }
            o.host = listen.substr(0, colon);
            const std::optional<int> port = port_number(listen.substr(colon + 1));
            if (!port)
                o.error = "--listen: '" + listen.substr(colon + 1) + "' is not a port (1 to 65535, or 0 for any free one)";
            else
                o.port = *port;
        } else if (arg == "--demo") {
            o.demo = true;
        } else if (arg == "--add-organiser") {
            value(o.add_organiser);
        } else if (arg == "--add-steward") {
            value(o.add_steward);
        } else if (arg == "--import-season") {
            value(o.import_season);
        } else if (arg == "--backup") {
            value(o.backup);
        } else if (arg == "--trusted-proxy") {
            value(o.trusted_proxy);
            if (o.error.empty() && !is_address(o.trusted_proxy))
                o.error = "--trusted-proxy takes the proxy's IP address, such as 127.0.0.1";
        } else if (arg == "--embed-ancestors") {
            value(o.embed.frame_ancestors);
            if (const std::string error = frame_ancestors_error(o.embed.frame_ancestors); !error.empty())
                o.error = "--embed-ancestors: " + error;
        } else if (arg == "--examples") {
            value(o.examples);
        } else {
            o.error = "unknown argument '" + arg + "'";
        }
    }
    if (o.error.empty() && o.demo && !o.db.empty())
        o.error = "--demo serves a throw-away league of its own and takes no --db";
    if (o.error.empty() && !o.demo && o.data.empty() && !(o.files_in_database && !o.db.empty()))
        o.error = "--data DIR or --demo is needed";
    return o;
}

int add_account(LeagueService& league, const std::string& name, Role role) {
    std::string password;
    if (!std::getline(std::cin, password) || password.size() < 8) {
        std::cerr << "quelbix-server: give a password of at least 8 characters on standard input\n";
        return 2;
    }
    const std::string role_text(role_name(role));
    if (const std::string error = league.add_account(name, password, role, "quelbix-server --add-" + role_text);
        !error.empty()) {
        std::cerr << "quelbix-server: " << error << "\n";
        return 1;
    }
    std::cerr << role_text << " '" << name << "' can log in\n";
    return 0;
}

}  // namespace

// Stop signals are blocked before anything else of the program runs, and
// taken by a thread of their own from the start of main: a signal that
// comes while the server starts stops it as one that comes later does.
[[gnu::constructor(101)]] static void block_stop_signals_first() { StopSignals::block(); }

int main(int argc, char** argv) {
    StopSignals stop_signals;
    Options options = parse(argc, argv);
    if (!options.error.empty()) {
        std::cerr << "quelbix-server: " << options.error << "\n" << usage;
        return 2;
    }
    if (!secrets_ready()) {
        std::cerr << "quelbix-server: libsodium cannot be initialised\n";
        return 1;
    }
    // The commands that change the league and exit end at once on a
    // signal (each change is one transaction); a server stops serving.
    const bool serving = options.add_organiser.empty() && options.add_steward.empty() && options.backup.empty() &&
                         options.import_season.empty();
    if (!serving) stop_signals.exit_on_stop(1);

    try {
        if (options.demo) {
            char folder[] = "/tmp/quelbix-demo-XXXXXX";
            if (!::mkdtemp(folder)) {
                std::perror("quelbix-server: mkdtemp");
                return 1;
            }
            options.data = folder;
        }
        // A stop before the server serves: the demo's folder goes, nothing
        // else is left to do.
        auto stopped_early = [&] {
            if (!stop_signals.requested()) return false;
            if (options.demo) std::filesystem::remove_all(options.data);
            std::cerr << "quelbix-server: stopped before serving\n";
            return true;
        };
        if (!options.data.empty()) std::filesystem::create_directories(options.data);
        // The league in PostgreSQL, or in the data folder's SQLite file.
        LeagueDb db = options.db.empty() ? LeagueDb(options.data + "/league.sqlite")
                                         : LeagueDb(std::make_unique<sql::PostgresDatabase>(options.db));
        const std::string where = options.db.empty() ? options.data : sql::url_without_password(options.db);
        if (!options.backup.empty()) {
            db.backup_to(options.backup);
            std::cerr << "the league is copied to " << options.backup << "\n";
            return 0;
        }
        FileStore files = options.files_in_database ? FileStore(db) : FileStore(options.data + "/files");
        LeagueService league(db, files);
        if (!options.add_organiser.empty()) return add_account(league, options.add_organiser, Role::organiser);
        if (!options.add_steward.empty()) return add_account(league, options.add_steward, Role::steward);
        if (!options.import_season.empty()) {
            AuditRecord audit;
            audit.at = utc_now();
            audit.actor = "quelbix-server --import-season";
            audit.role = "command line";
            if (const std::string error = league.import_season(options.import_season, audit); !error.empty()) {
                std::cerr << "quelbix-server: " << error << "\n";
                return 2;
            }
            std::cerr << "the season in " << options.import_season << " is added\n";
            return 0;
        }
        if (stopped_early()) return 0;
        league.sweep_files();

        DemoLeague demo;
        if (options.demo) demo = seed_demo_league(league, options.examples);
        if (stopped_early()) return 0;

        HttpServer http;
        http.settings().trusted_proxy = options.trusted_proxy;
        mount_routes(http, league, options.embed);
        std::string error;
        const int port = http.bind(options.host, options.port, error);
        if (port < 0) {
            std::cerr << "quelbix-server: cannot listen on " << options.host << ":" << options.port << ": " << error
                      << "\n";
            if (options.demo) std::filesystem::remove_all(options.data);
            return 1;
        }
        const std::string address = "http://" + options.host + ":" + std::to_string(port);
        std::cout << "Serving the league in " << where << " at " << address << "/\n";
        if (options.demo) {
            std::cout << "Leaderboard: " << address << "/events/" << demo.open_event << "\n"
                      << "Standings: " << address << "/seasons/" << demo.season << "/standings\n"
                      << "Organiser login: " << address << "/login as " << demo.organiser << ", password "
                      << demo.password << "\n"
                      << "Upload links of the demo entrants (each shown only now):\n";
            for (const DemoEntrant& e : demo.entrants)
                std::cout << "  " << e.name << ": " << address << "/events/" << demo.open_event
                          << "/upload?token=" << e.token << "\n";
        }
        std::cout.flush();

        // SIGINT and SIGTERM stop the server: no new requests, those in
        // flight answered, within the stop's time.
        stop_signals.on_stop([&http] { http.stop(); });
        const bool clean = http.listen_after_bind();
        if (options.demo) std::filesystem::remove_all(options.data);
        if (!clean) {
            // A request still in a handler (its database out of reach): its
            // upload was not acknowledged, and what it stored has no row
            // yet; the next start sweeps it.
            std::cerr << "quelbix-server: stopped with requests unfinished\n";
            std::cerr.flush();
            std::_Exit(0);
        }
    } catch (const std::exception& e) {
        std::cerr << "quelbix-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
