// quelbix-server as a process of its own, as the tests that start, kill or
// back up a served league run it: started on a loopback port with its
// output discarded, waited for until it answers (at most ten seconds), and
// stopped with SIGTERM; and the drivers that upload to it meanwhile.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "container/game_file.h"
#include "db/league_db.h"
#include "league/clock.h"
#include "league/secrets.h"
#include "league_round.h"
#include "output/json_report.h"

namespace quelbix::server::testing {

// `db_url`: the league's PostgreSQL (`data` then holds its files only);
// empty: SQLite in `data`.
inline pid_t start_server(const std::filesystem::path& data, int port, const std::string& db_url = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string folder = data.string();
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        if (db_url.empty())
            ::execl(QUELBIX_SERVER_BINARY, QUELBIX_SERVER_BINARY, "--data", folder.c_str(), "--listen", listen.c_str(),
                    static_cast<char*>(nullptr));
        else
            ::execl(QUELBIX_SERVER_BINARY, QUELBIX_SERVER_BINARY, "--db", db_url.c_str(), "--data", folder.c_str(),
                    "--listen", listen.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

inline bool wait_ready(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 200000);
    for (int i = 0; i < 100; ++i) {
        if (const auto res = client.Get("/api/v1/events"); res && res->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The server's wait status after SIGTERM.
inline int stop_server(pid_t server) {
    ::kill(server, SIGTERM);
    int status = 0;
    ::waitpid(server, &status, 0);
    return status;
}

struct Upload {
    std::string token, bytes;
};

// An open event in `db` and `cars` entrants named as the game names cars 1
// on, each with a link and `per_car` files of their own, in entrant order.
inline std::vector<Upload> entrants_with_files(LeagueDb& db, int cars, int per_car, int64_t& event) {
    event = *db.add_event(Event{0, db.add_season("S"), "Round", "A1-Ring", utc_in(-3600), utc_in(3600),
                                "[[rule]]\nkey = \"car_power\"\nmax = 855\n", true, "", false});
    std::vector<Upload> uploads;
    for (int car = 1; car <= cars; ++car) {
        builder::HotlapSubmission s;
        s.car_id = car;
        std::vector<std::string> files;
        for (int k = 0; k < per_car; ++k) {
            s.lap_ms = 70000 + 97 * k + car;
            const std::vector<uint8_t> bytes = builder::hotlap_submission_file(s);
            files.emplace_back(bytes.begin(), bytes.end());
        }
        const LoadedFile loaded =
            load_game_file_from_memory(std::span(reinterpret_cast<const uint8_t*>(files[0].data()), files[0].size()));
        const std::string driver = analyse_as_json(*loaded.file).members["car_driver"];
        const std::string token = new_token();
        db.add_token(db.add_entrant(driver, ""), token_hash(token));
        for (std::string& f : files) uploads.push_back({token, std::move(f)});
    }
    return uploads;
}

// `clients` drivers sending `uploads` to the event, each the next one not
// yet sent, until all are sent or the server is gone.
class UploadLoad {
public:
    UploadLoad(int port, int64_t event, const std::vector<Upload>& uploads, int clients) : uploads_(uploads) {
        for (int c = 0; c < clients; ++c)
            clients_.emplace_back([this, port, event] {
                httplib::Client client("127.0.0.1", port);
                client.set_connection_timeout(1, 0);
                client.set_read_timeout(10, 0);
                for (std::size_t i; (i = next_++) < uploads_.size();) {
                    const Upload& u = uploads_[i];
                    const auto res = client.Post(("/api/v1/events/" + std::to_string(event) + "/submissions").c_str(),
                                                 {{"Authorization", "Bearer " + u.token}},
                                                 httplib::MultipartFormDataItems{{"file", u.bytes, "lap.hlf", ""}});
                    if (!res) return;  // the server is gone
                    if (res->status != 201) continue;
                    const auto answer = nlohmann::json::parse(res->body);
                    std::lock_guard lock(mutex_);
                    acknowledged_[answer["submissions"][0]["submission"]] = content_hash(u.bytes);
                }
            });
    }
    ~UploadLoad() { join(); }

    // Waits until `count` uploads were taken up (at most 30 seconds).
    void wait_for(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (next_.load() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::size_t taken_up() const { return next_.load(); }
    // Every upload answered 201 so far: its submission's id and content name.
    std::map<int64_t, std::string> acknowledged() {
        std::lock_guard lock(mutex_);
        return acknowledged_;
    }
    void join() {
        for (std::thread& t : clients_)
            if (t.joinable()) t.join();
    }

private:
    const std::vector<Upload>& uploads_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::map<int64_t, std::string> acknowledged_;
    std::vector<std::thread> clients_;
};

}  // namespace quelbix::server::testing
