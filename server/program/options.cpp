/*
 * Turns the command line into Options: flags are read in order, and each value is checked as soon
 * as it is taken. The loop stops at the first error, and the rules that join flags together are
 * checked only after the whole line is read. usage_text and help_text give the text that the help
 * command prints.
 */
#include "program/options.h"

#include "db/storage/postgres_database.h"
#include "web/http/request.h"
#include "web/http/site_address.h"

namespace quelbix::server {
namespace {

// A port as digits: 1 to 65535, or 0 for any free port.
std::optional<int> port_number(const std::string& text) {
    // At most five digits keeps the int from overflowing, and anything above 65535 is refused.
    // Leading zeros pass, so "08080" is 8080, while a sign such as "+80" is refused. The same
    // check reads --keep.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port > 65535) return std::nullopt;
    return port;
}

}  // namespace

const char* const usage_text =
    "Usage: quelbix-server --data DIR [--listen HOST:PORT] [--trusted-proxy ADDR] [--public-url URL]\n"
    "                      [--embed-ancestors SOURCES]\n"
    "       quelbix-server --db postgresql://USER@HOST/DB (--data DIR | --files database) [--listen HOST:PORT]\n"
    "       quelbix-server --demo [--listen HOST:PORT] [--examples DIR]\n"
    "       quelbix-server --data DIR [--init] --add-organiser NAME   (the password is read from standard input)\n"
    "       quelbix-server --data DIR --add-steward NAME\n"
    "       quelbix-server --data DIR --set-role NAME organiser|steward\n"
    "       quelbix-server --data DIR --reset-password NAME          (the password is read from standard input)\n"
    "       quelbix-server --data DIR --import-season FILE\n"
    "       quelbix-server --data DIR --backup FILE|FOLDER/ [--keep N]\n"
    "       quelbix-server --restore FILE --data DIR\n"
    "       quelbix-server --data DIR --verify\n"
    "       quelbix-server --data DIR --set-aside-unnamed\n"
    "       quelbix-server --version | --help\n";

std::string help_text() {
    return std::string("quelbix-server: a hotlap league on the web, every file judged on arrival.\n\n") + usage_text +
           R"(
Serving:
  --data DIR             the league's folder: league.sqlite and the stored files (with --db, the files)
  --init                 let --data name a folder that is not a league yet, and make it one
  --db URL               keep the league in PostgreSQL (postgresql://USER@HOST:PORT/DB) instead
  --files WHERE          folder (DIR/files, the default) or database: where submitted files are kept
  --listen HOST:PORT     where to listen (default 127.0.0.1:8080; port 0: any free port)
  --trusted-proxy ADDR   the proxy in front (nginx): from it alone, the last X-Forwarded-For address is
                         the client's (the request log, login limits per client address)
  --public-url URL       the address people open (https://league.example.org): a Secure cookie,
                         whole upload links, the pages' links under its path
  --embed-ancestors SRC  who may frame the embeddable standings ('self', 'none', *, origins)
  --demo                 serve a throw-away league made from the shipped round
  --examples DIR         where the demo finds the shipped round and rules
  --site DIR             the analyser in the browser, served at /analyse/ (default: the package's)

Accounts (each change is in the audit trail):
  --add-organiser NAME   add an organiser; the password is read from standard input
  --add-steward NAME     add a steward: decisions and final results only
  --set-role NAME ROLE   make the account an organiser or a steward
  --reset-password NAME  give the account a new password, read from standard input

The league:
  --import-season FILE   add the season a season file plans, with its events and rules files
  --backup FILE          write a backup archive: the database's snapshot and every stored file it
                         names, while the league is served; FOLDER/ names it league-TIME.tar there
  --keep N               with --backup into a folder: keep the newest N backups there
  --restore FILE         restore a backup into --data DIR (a new, empty folder), every hash checked
  --verify               check the league: the database, every stored file a submission names,
                         and files none names (listed)
  --set-aside-unnamed    move stored files no submission names (older than 15 minutes) into
                         DIR/set-aside/TIME/; the server itself never deletes one

  --version              the program's version and the league schema it knows
  --help                 this text

Exit status: 0 done; 1 the league could not be opened, served or backed up, or --verify found a
problem; 2 a wrong command line, password or season file.
)";
}

Options parse_options(int argc, char** argv, const std::string& examples, const std::string& site) {
    Options o;
    o.examples = examples;
    o.site.analyse_site = site;
    int commands = 0;
    // Each command flag is counted, so that giving two commands can be refused after the loop.
    auto command = [&](Command c) {
        o.command = c;
        ++commands;
    };
    for (int i = 1; i < argc && o.error.empty(); ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value, whatever it looks like: "--data --init" makes
        // "--init" the folder. As the last argument, it sets an error and leaves the target
        // unchanged.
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
            if (o.error.empty() && !sql::is_postgres_url(o.db))
                o.error = "--db takes a postgresql:// or postgres:// URL";
        } else if (arg == "--files") {
            std::string where;
            value(where);
            // "database" sets the flag and "folder" leaves it as it was. The check for an existing
            // error keeps a missing-value error from being replaced.
            if (where == "database")
                o.files_in_database = true;
            else if (where != "folder" && o.error.empty())
                o.error = "--files takes folder or database";
        } else if (arg == "--listen") {
            std::string listen;
            value(listen);
            // Splitting at the last colon lets an IPv6 host through: "[::1]:8080" gives host
            // "[::1]" and port "8080". A leading colon, as in ":8080", means no host and is
            // refused.
            const std::size_t colon = listen.rfind(':');
            if (colon == std::string::npos || colon == 0) {
                o.error = "--listen takes HOST:PORT";
                // The error ends the loop, so the rest of this branch is skipped.
                continue;
            }
            o.host = listen.substr(0, colon);
            const std::optional<int> port = port_number(listen.substr(colon + 1));
            if (!port)
                o.error =
                    "--listen: '" + listen.substr(colon + 1) + "' is not a port (1 to 65535, or 0 for any free one)";
            else
                o.port = *port;
        } else if (arg == "--trusted-proxy") {
            value(o.trusted_proxy);
            if (o.error.empty() && !is_address(o.trusted_proxy))
                o.error = "--trusted-proxy takes the proxy's IP address, such as 127.0.0.1";
        } else if (arg == "--public-url") {
            value(o.site.public_url);
            // This error is kept only when no earlier error was set.
            if (const std::string error = public_url_error(o.site.public_url); !error.empty() && o.error.empty())
                o.error = "--public-url: " + error;
        } else if (arg == "--embed-ancestors") {
            value(o.site.embed.frame_ancestors);
            if (const std::string error = frame_ancestors_error(o.site.embed.frame_ancestors); !error.empty())
                o.error = "--embed-ancestors: " + error;
        } else if (arg == "--demo") {
            command(Command::demo);
        } else if (arg == "--examples") {
            value(o.examples);
        } else if (arg == "--site") {
            value(o.site.analyse_site);
            if (o.error.empty() && o.site.analyse_site.empty()) o.error = "--site takes a folder";
        } else if (arg == "--init") {
            o.init = true;
        } else if (arg == "--add-organiser") {
            command(Command::add_organiser);
            value(o.name);
        } else if (arg == "--add-steward") {
            command(Command::add_steward);
            value(o.name);
        } else if (arg == "--set-role") {
            command(Command::set_role);
            value(o.name);
            std::string role;
            // The role is read only if the name was read, so the flag consumes two arguments.
            if (o.error.empty()) value(role);
            if (o.error.empty()) {
                const std::optional<Role> named = role_named(role);
                if (!named)
                    o.error = "--set-role NAME takes organiser or steward";
                else
                    o.role = *named;
            }
        } else if (arg == "--reset-password") {
            command(Command::reset_password);
            value(o.name);
        } else if (arg == "--import-season") {
            command(Command::import_season);
            value(o.file);
        } else if (arg == "--backup") {
            command(Command::backup);
            value(o.file);
        } else if (arg == "--keep") {
            std::string keep;
            value(keep);
            const std::optional<int> n = port_number(keep);
            // "0" is refused here, so a keep of zero always means --keep was not given.
            if (!n || *n < 1 || *n > 10000) {
                if (o.error.empty()) o.error = "--keep takes a number of backups, 1 to 10000";
            } else {
                o.keep = *n;
            }
        } else if (arg == "--restore") {
            command(Command::restore);
            value(o.file);
        } else if (arg == "--verify") {
            command(Command::verify);
        } else if (arg == "--set-aside-unnamed") {
            command(Command::set_aside);
        } else if (arg == "--version") {
            command(Command::version);
        } else if (arg == "--help" || arg == "-h") {
            command(Command::help);
        } else {
            o.error = "unknown argument '" + arg + "'";
        }
    }
    if (!o.error.empty()) return o;
    // When the last command given is help or version, it wins: the command count and the other
    // rules below are not checked.
    if (o.command == Command::help || o.command == Command::version) return o;
    // The same flag given twice counts twice, so "--verify --verify" is refused too.
    if (commands > 1) {
        o.error = "give one command at a time";
    } else if (o.command == Command::demo && !o.db.empty()) {
        o.error = "--demo serves a throw-away league of its own and takes no --db";
    } else if (o.command != Command::demo && o.data.empty() && !(o.files_in_database && !o.db.empty())) {
        o.error = o.command == Command::restore ? "--restore FILE needs --data DIR, the new league's folder"
                                                : "--data DIR or --demo is needed";
    } else if (o.keep && o.command != Command::backup) {
        o.error = "--keep goes with --backup";
    } else if (o.command == Command::backup && !o.db.empty()) {
        o.error = "--backup backs up a SQLite league; back a league in PostgreSQL up with pg_dump" +
                  std::string(o.files_in_database ? "" : ", and its files folder with it");
    } else if (o.command == Command::restore && !o.db.empty()) {
        o.error = "--restore restores a SQLite league; a league in PostgreSQL is restored with pg_restore";
    }
    return o;
}

}  // namespace quelbix::server
