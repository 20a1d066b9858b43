// A league served over loopback for the tests that go through every page:
// a SQLite league in a folder of its own (or the database given), the
// league's routes on a free port of 127.0.0.1, a client, and logins of an
// organiser ("lea") and a steward ("sam").
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "db/league_db.h"
#include "league/file_store.h"
#include "league/league_service.h"
#include "league/secrets.h"
#include "web/http/serve_loop.h"
#include "web/routes/routes.h"

namespace quelbix::server::testing {

// The cookie header of a login and the CSRF token its forms carry.
struct Login {
    httplib::Headers cookie;
    std::string csrf;
};

class ServedLeague {
public:
    // `database`: the league's database; a new SQLite file when none.
    explicit ServedLeague(const std::string& name, std::unique_ptr<sql::Database> database = nullptr)
        : folder_(std::filesystem::temp_directory_path() /
                  ("quelbix_served_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        db = database ? std::make_unique<LeagueDb>(std::move(database))
                      : std::make_unique<LeagueDb>((folder_ / "league.sqlite").string());
        files_ = std::make_unique<FileStore>((folder_ / "files").string());
        league = std::make_unique<LeagueService>(*db, *files_);
        db->add_organiser("lea", *password_hash("organiser horse"), Role::organiser);
        db->add_organiser("sam", *password_hash("steward horse"), Role::steward);
    }
    ~ServedLeague() {
        if (loop_) loop_->stop();
        std::filesystem::remove_all(folder_);
    }

    // The server's settings, which may change until it serves
    // (trusted_proxy).
    HttpSettings& http_settings() { return http_.settings(); }

    // Starts serving: after the league is filled, as the routes' pages read
    // it when asked.
    void serve(const SiteSettings& site = {}) {
        routes = mount_routes(http_, *league, site);
        listen();
    }
    // With the analyser's static site served from `folder`.
    void serve(const std::filesystem::path& folder) {
        SiteSettings site;
        site.analyse_site = folder.string();
        serve(site);
    }

private:
    void listen() {
        port_ = http_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        loop_ = std::make_unique<ServeLoop>(http_);
        client = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client->set_read_timeout(20, 0);
    }

public:
    Login login(const std::string& name, const std::string& password) {
        const auto res = client->Post("/login", httplib::Params{{"name", name}, {"password", password}});
        if (!res || res->status != 303) {
            ADD_FAILURE() << "no login of " << name;
            return {};
        }
        const std::string set = res->get_header_value("Set-Cookie");
        Login login{{{"Cookie", set.substr(0, set.find(';'))}}, ""};
        const std::string page = client->Get("/organise", login.cookie)->body;
        const std::string mark = "name=\"csrf\" value=\"";
        const std::size_t at = page.find(mark) + mark.size();
        login.csrf = page.substr(at, page.find('"', at) - at);
        return login;
    }
    Login organiser() { return login("lea", "organiser horse"); }
    Login steward() { return login("sam", "steward horse"); }

    const std::filesystem::path& folder() const { return folder_; }
    int port() const { return port_; }

    std::unique_ptr<LeagueDb> db;
    std::unique_ptr<LeagueService> league;
    std::unique_ptr<httplib::Client> client;
    std::vector<RouteEntry> routes;

private:
    std::filesystem::path folder_;
    std::unique_ptr<FileStore> files_;
    HttpServer http_;
    std::unique_ptr<ServeLoop> loop_;
    int port_ = 0;
};

// A path the route's pattern matches: each number group the id given, each
// choice of words its first word ("(csv|html|json)" is "csv").
inline std::string concrete_path(const std::string& pattern, int64_t id) {
    std::string path;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 5, "(\\d+)") == 0) {
            path += std::to_string(id);
            i += 4;
        } else if (pattern[i] == '(') {
            const std::size_t end = pattern.find(')', i);
            const std::string words = pattern.substr(i + 1, end - i - 1);
            path += words.substr(0, words.find('|'));
            i = end;
        } else if (pattern[i] == '\\') {
            path += pattern[++i];
        } else {
            path += pattern[i];
        }
    }
    return path;
}

}  // namespace quelbix::server::testing
