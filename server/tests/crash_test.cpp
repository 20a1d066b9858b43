// A server killed with SIGKILL while drivers upload: after a restart every
// upload that was acknowledged with 201 is there with its verdict and its
// file, nothing stored was deleted on the restart (a file whose row the
// kill cut off is listed by --verify), and SQLite finds the database
// intact. Then SIGTERM stops it cleanly.
// Loopback only, a few hundred uploads at most, bounded in time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <SQLiteCpp/SQLiteCpp.h>

#include "container/game_file.h"
#include "db/league_db.h"
#include "league/clock.h"
#include "league/secrets.h"
#include "league_round.h"
#include "output/json_report.h"
#include "test_fixtures.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;

pid_t start_server(const fs::path& data, int port) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string folder = data.string();
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(QUELBIX_SERVER_BINARY, QUELBIX_SERVER_BINARY, "--data", folder.c_str(), "--listen", listen.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

bool wait_ready(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 200000);
    for (int i = 0; i < 100; ++i) {
        if (const auto res = client.Get("/api/v1/events"); res && res->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

struct Upload {
    std::string token;
    std::string bytes;
};

TEST(ServerCrash, AcknowledgedUploadsSurviveSigkill) {
    ASSERT_TRUE(secrets_ready());
    const fs::path data = fs::temp_directory_path() / ("quelbix_crash_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);

    // Twenty entrants, named as the game names cars 1 to 20, ten files each.
    std::vector<Upload> uploads;
    int64_t event = 0;
    {
        LeagueDb db((data / "league.sqlite").string());
        event = *db.add_event(Event{0, db.add_season("S"), "Round", "A1-Ring", utc_in(-3600), utc_in(3600),
                                   "[[rule]]\nkey = \"car_power\"\nmax = 855\n", true, "", false});
        for (int car = 1; car <= 20; ++car) {
            builder::HotlapSubmission s;
            s.car_id = car;
            std::vector<std::string> files;
            for (int k = 0; k < 10; ++k) {
                s.lap_ms = 70000 + 97 * k + car;
                const std::vector<uint8_t> bytes = builder::hotlap_submission_file(s);
                files.emplace_back(bytes.begin(), bytes.end());
            }
            const LoadedFile loaded = load_game_file_from_memory(
                std::span(reinterpret_cast<const uint8_t*>(files[0].data()), files[0].size()));
            ASSERT_TRUE(loaded.file);
            const std::string driver = analyse_as_json(*loaded.file).members["car_driver"];
            const std::string token = new_token();
            db.add_token(db.add_entrant(driver, ""), token_hash(token));
            for (std::string& f : files) uploads.push_back({token, std::move(f)});
        }
    }
    std::shuffle(uploads.begin(), uploads.end(), std::mt19937(12345));

    const int port = free_port();
    pid_t server = start_server(data, port);
    ASSERT_TRUE(wait_ready(port));

    std::mutex mutex;
    std::map<int64_t, std::string> acknowledged;  // submission id: its bytes' content name
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(1, 0);
            client.set_read_timeout(5, 0);
            for (std::size_t i; (i = next++) < uploads.size();) {
                httplib::MultipartFormDataItems items{{"file", uploads[i].bytes, "lap.hlf", "application/octet-stream"}};
                const auto res = client.Post(("/api/v1/events/" + std::to_string(event) + "/submissions").c_str(),
                                             {{"Authorization", "Bearer " + uploads[i].token}}, items);
                if (!res) return;  // the server is gone
                if (res->status != 201) continue;
                const auto answer = nlohmann::json::parse(res->body);
                std::lock_guard lock(mutex);
                acknowledged[answer["submissions"][0]["submission"]] = content_hash(uploads[i].bytes);
            }
        });
    // Killed while the uploads run: after a random number of them.
    const std::size_t kill_after = 10 + std::random_device{}() % 140;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (next.load() < kill_after && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    for (std::thread& t : clients) t.join();

    server = start_server(data, port);
    ASSERT_TRUE(wait_ready(port));
    {
        LeagueDb db((data / "league.sqlite").string());
        for (const auto& [id, sha] : acknowledged) {
            const std::optional<Submission> s = db.submission(id);
            ASSERT_TRUE(s) << "acknowledged submission " << id << " is lost";
            EXPECT_EQ(s->sha256, sha);
            EXPECT_FALSE(s->verdict.empty());
            EXPECT_TRUE(fs::exists(data / "files" / sha)) << sha;
        }
        SQLite::Database check((data / "league.sqlite").string(), SQLite::OPEN_READONLY);
        EXPECT_EQ(check.execAndGet("PRAGMA integrity_check").getString(), "ok");
        // Nothing is deleted on start: a file whose row the kill cut off
        // stays, and the check of the league (while it is served) lists it.
        const std::set<std::string> kept = db.stored_hashes();
        const std::string verify = (data / "verify.out").string();
        const int status = std::system((std::string(QUELBIX_SERVER_BINARY) + " --data " + data.string() +
                                        " --verify >" + verify + " 2>&1")
                                           .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::ifstream in(verify);
        const std::string listed((std::istreambuf_iterator<char>(in)), {});
        for (const auto& entry : fs::directory_iterator(data / "files")) {
            const std::string name = entry.path().filename().string();
            if (!kept.count(name))
                EXPECT_NE(listed.find(name), std::string::npos) << "a file no row names, not listed: " << name;
        }
    }
    std::cout << acknowledged.size() << " of " << uploads.size() << " uploads were acknowledged before the kill\n";

    ::kill(server, SIGTERM);
    int status = 0;
    ::waitpid(server, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove_all(data);
}

}  // namespace
}  // namespace quelbix::server
