// quelbix-server's command line: what to do (serve, a demo, one of the
// commands that look after a league), on which league, and how to serve
// it. Read once; each wrong word is refused with a sentence saying why.
#pragma once

#include <optional>
#include <string>

#include "db/records.h"
#include "web/routes/routes.h"

namespace quelbix::server {

enum class Command {
    serve,
    demo,
    add_organiser,
    add_steward,
    set_role,
    reset_password,
    import_season,
    backup,
    restore,
    verify,
    set_aside,
    version,
    help,
};

struct Options {
    Command command = Command::serve;
    std::string data;  // the league's folder
    std::string db;    // a PostgreSQL URL, or empty: DIR/league.sqlite
    bool files_in_database = false;
    bool init = false;  // --data may name a folder that is not a league yet
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string trusted_proxy;  // the proxy whose X-Forwarded-For is believed; empty: none
    SiteSettings site;
    std::string name;             // the account of --add-organiser, --add-steward, --set-role, --reset-password
    Role role = Role::organiser;  // --set-role's
    std::string file;             // --import-season's, --backup's, --restore's
    int keep = 0;                 // --keep: backups kept in --backup's folder (0: all)
    std::string examples;         // where the demo finds the shipped round
    std::string error;            // why the command line is refused
};

// `examples` is where the demo finds the shipped round when --examples is
// not given; `site` where the analyser's page lies.
Options parse_options(int argc, char** argv, const std::string& examples, const std::string& site);

// The synopsis shown with a refusal, and the whole help of --help.
extern const char* const usage_text;
std::string help_text();

}  // namespace quelbix::server
