// A server killed with SIGKILL while drivers upload, its uploads committed in
// groups: after a restart every upload that was acknowledged with 201 is
// there with its verdict and its file, no stored file is left without its
// submission, no temporary is left, and SQLite finds the database intact.
// Then SIGTERM stops it cleanly. On SQLite and on PostgreSQL (the cluster
// CTest starts). Loopback only, a few hundred uploads at most, bounded in
// time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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
#include "db/storage/postgres_database.h"
#include "league/clock.h"
#include "league/secrets.h"
#include "league_round.h"
#include "output/json_report.h"
#include "test_fixtures.h"
#include "test_postgres.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;

// `db_url`: the league's PostgreSQL; empty: SQLite in `data`.
pid_t start_server(const fs::path& data, int port, const std::string& db_url) {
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

bool wait_ready(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 200000);
    for (int i = 0; i < 100; ++i) {
        if (const auto res = client.Get("/api/v1/events"); res && res->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

fs::path data_folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return fs::temp_directory_path() / ("quelbix_crash_" + name + "_" + std::to_string(::getpid()));
}

struct Upload {
    std::string token;
    std::string bytes;
};

class ServerCrash : public ::testing::TestWithParam<const char*> {
protected:
    bool on_postgres() const { return std::string(GetParam()) == "PostgreSQL"; }
};

TEST_P(ServerCrash, AcknowledgedUploadsSurviveSigkill) {
    ASSERT_TRUE(secrets_ready());
    std::optional<testing::TestSchema> schema;
    if (on_postgres()) schema.emplace();
    const std::string db_url = schema ? schema->url() : "";
    auto open_db = [&] {
        return db_url.empty() ? std::make_unique<LeagueDb>((data_folder() / "league.sqlite").string())
                              : std::make_unique<LeagueDb>(std::make_unique<sql::PostgresDatabase>(db_url));
    };
    const fs::path data = data_folder();
    fs::remove_all(data);
    fs::create_directories(data);

    // Twenty entrants, named as the game names cars 1 to 20, ten files each.
    std::vector<Upload> uploads;
    int64_t event = 0;
    {
        const auto opened = open_db();
        LeagueDb& db = *opened;
        event = *db.add_event(Event{0, db.add_season("S"), "Round", "A1-Ring", utc_in(-3600), utc_in(3600),
                                   "[[rule]]\nkey = \"car_power\"\nmax = 855\n", true, ""});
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
    pid_t server = start_server(data, port, db_url);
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

    server = start_server(data, port, db_url);
    ASSERT_TRUE(wait_ready(port));
    {
        const auto opened = open_db();
        LeagueDb& db = *opened;
        for (const auto& [id, sha] : acknowledged) {
            const std::optional<Submission> s = db.submission(id);
            ASSERT_TRUE(s) << "acknowledged submission " << id << " is lost";
            EXPECT_EQ(s->sha256, sha);
            EXPECT_FALSE(s->verdict.empty());
            EXPECT_TRUE(fs::exists(data / "files" / sha)) << sha;
        }
        // A file without its row is swept on the restart; on a league in
        // PostgreSQL, which several servers may share, only once it is 15
        // minutes old (another server may be about to commit its row).
        const std::set<std::string> kept = db.stored_hashes();
        for (const auto& entry : fs::directory_iterator(data / "files"))
            if (db_url.empty())
                EXPECT_TRUE(kept.count(entry.path().filename().string())) << "orphaned " << entry.path();
        if (db_url.empty()) {
            SQLite::Database check((data / "league.sqlite").string(), SQLite::OPEN_READONLY);
            EXPECT_EQ(check.execAndGet("PRAGMA integrity_check").getString(), "ok");
        }
    }
    std::cout << acknowledged.size() << " of " << uploads.size() << " uploads were acknowledged before the kill\n";

    ::kill(server, SIGTERM);
    int status = 0;
    ::waitpid(server, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerCrash, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quelbix::server
