// Several quelbix-server processes serving one league in PostgreSQL, as
// behind a load balancer: concurrent uploads through two servers (files in
// a shared folder) are all kept once and both show the same leaderboard; a
// restart of PostgreSQL while drivers upload (files in the database) is
// answered 503 with Retry-After, the servers recover by themselves, and
// every acknowledged upload is in the database with its file.
// Servers and PostgreSQL on loopback only; bounded in count and time.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "db/league_db.h"
#include "league/clock.h"
#include "league/secrets.h"
#include "league_round.h"
#include "test_fixtures.h"
#include "test_postgres.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A built hotlap of its own lap time: every one is distinct bytes.
std::string hotlap(uint32_t lap_ms) {
    builder::HotlapSubmission s;
    s.car_id = 1;
    s.lap_ms = lap_ms;
    const std::vector<uint8_t> bytes = builder::hotlap_submission_file(s);
    return std::string(bytes.begin(), bytes.end());
}

// A league with one open event taking files under any driver name, and
// four entrants with a token each; served by quelbix-server processes.
class SharedLeague {
public:
    // Files in a folder the servers share, or in the database.
    SharedLeague(std::string url, const std::string& name, bool files_in_database = false)
        : url_(std::move(url)), files_in_database_(files_in_database) {
        folder_ = fs::temp_directory_path() / ("quelbix_shared_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        LeagueDb db(std::make_unique<sql::PostgresDatabase>(url_));
        event = *db.add_event(Event{0, db.add_season("S"), "Round", "A1-Ring", utc_in(-3600), utc_in(3600),
                                    "[[rule]]\nkey = \"car_power\"\nmax = 855\n", false, "", false});
        for (int i = 0; i < 4; ++i) {
            tokens.push_back(new_token());
            db.add_token(db.add_entrant("Driver " + std::to_string(i), ""), token_hash(tokens.back()));
        }
    }
    ~SharedLeague() {
        for (const auto& [pid, port] : servers_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(folder_);
    }

    // Starts a server on a free port of 127.0.0.1; its output goes to a log.
    int start_server() {
        const int port = free_port();
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string data = (folder_ / "data").string(), log = (folder_ / "server.log").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::freopen(log.c_str(), "a", stdout);
            std::freopen(log.c_str(), "a", stderr);
            if (files_in_database_)
                ::execl(QUELBIX_SERVER_BINARY, QUELBIX_SERVER_BINARY, "--db", url_.c_str(), "--files", "database",
                        "--listen", listen.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(QUELBIX_SERVER_BINARY, QUELBIX_SERVER_BINARY, "--db", url_.c_str(), "--data", data.c_str(),
                        "--init", "--listen", listen.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        servers_.emplace_back(pid, port);
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(0, 200000);
        for (int i = 0; i < 100; ++i) {
            if (const auto res = client.Get("/api/v1/events"); res && res->status == 200) return port;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the server on " << listen << " did not come up:\n" << log_text();
        return port;
    }
    // Stops every server with SIGTERM; true when each ended cleanly.
    bool stop_servers() {
        bool clean = true;
        for (const auto& [pid, port] : servers_) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            clean = clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        servers_.clear();
        return clean;
    }
    std::string log_text() const { return file_text(folder_ / "server.log"); }
    fs::path files() const { return folder_ / "data" / "files"; }

    int64_t event = 0;
    std::vector<std::string> tokens;

private:
    std::string url_;
    bool files_in_database_;
    fs::path folder_;
    std::vector<std::pair<pid_t, int>> servers_;
};

struct Answer {
    int status = 0;  // 0: no answer
    std::string retry_after;
    int64_t submission = 0;
};

Answer upload(int port, int64_t event, const std::string& token, const std::string& bytes,
              const std::string& name = "lap.hlf") {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(20, 0);
    httplib::MultipartFormDataItems items{{"file", bytes, name, "application/octet-stream"}};
    const auto res = client.Post(("/api/v1/events/" + std::to_string(event) + "/submissions").c_str(),
                                 {{"Authorization", "Bearer " + token}}, items);
    Answer a;
    if (!res) return a;
    a.status = res->status;
    a.retry_after = res->get_header_value("Retry-After");
    if (a.status == 201 || a.status == 200) a.submission = json::parse(res->body)["submissions"][0]["submission"];
    return a;
}

std::pair<std::string, std::string> board(int port, int64_t event) {
    httplib::Client client("127.0.0.1", port);
    const auto res = client.Get(("/api/v1/events/" + std::to_string(event) + "/leaderboard").c_str());
    if (!res || res->status != 200) return {};
    return {res->body, res->get_header_value("ETag")};
}

TEST(SharedLeague, TwoServersTakeConcurrentUploadsAndShowOneLeaderboard) {
    ASSERT_TRUE(secrets_ready());
    testing::TestSchema schema;
    ASSERT_FALSE(HasFailure());
    SharedLeague league(schema.url(), "two");
    const int ports[] = {league.start_server(), league.start_server()};
    ASSERT_FALSE(HasFailure());

    constexpr int clients = 4, files_each = 25;
    std::mutex mutex;
    std::map<int64_t, std::string> kept;  // submission id: content name
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            for (int k = 0; k < files_each; ++k) {
                const std::string bytes = hotlap(static_cast<uint32_t>(70000 + c * 1000 + k));
                const Answer a = upload(ports[k % 2], league.event, league.tokens[c], bytes);
                EXPECT_EQ(a.status, 201) << "client " << c << ", file " << k;
                std::lock_guard lock(mutex);
                if (a.status == 201) {
                    EXPECT_TRUE(kept.emplace(a.submission, content_hash(bytes)).second);
                }
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(clients * files_each));
    // A name no database text can hold is kept readable.
    const std::string odd = hotlap(69000);
    const Answer named = upload(ports[0], league.event, league.tokens[0], odd, std::string("lap\0one.hlf", 11));
    ASSERT_EQ(named.status, 201);
    kept[named.submission] = content_hash(odd);

    const auto first = board(ports[0], league.event), second = board(ports[1], league.event);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second) << "the same board has the same tag on every server";
    EXPECT_EQ(json::parse(first.first)["leaderboard"].size(), static_cast<std::size_t>(clients));
    EXPECT_EQ(json::parse(first.first)["leaderboard"][0]["laptime_ms"], 69000);

    LeagueDb db(std::make_unique<sql::PostgresDatabase>(schema.url()));
    const std::vector<Submission> stored = db.submissions(league.event);
    EXPECT_EQ(stored.size(), kept.size()) << "no upload lost or kept twice";
    for (const Submission& s : stored) {
        EXPECT_EQ(kept[s.id], s.sha256);
        EXPECT_TRUE(fs::exists(league.files() / s.sha256));
    }
    EXPECT_EQ(db.submission(named.submission)->file_name, "lap\xEF\xBF\xBDone.hlf");
    EXPECT_TRUE(league.stop_servers());
}

TEST(SharedLeague, ServersAnswer503WhileTheDatabaseRestartsAndRecoverByThemselves) {
    ASSERT_TRUE(secrets_ready());
    // A cluster of its own: the one the other tests share stays up.
    const fs::path cluster = fs::temp_directory_path() / ("quelbix_restart_" + std::to_string(::getpid()));
    const std::string script = std::string("bash ") + QUELBIX_PG_CLUSTER_SCRIPT + " ";
    ASSERT_EQ(std::system((script + "start " + cluster.string() + " >/dev/null").c_str()), 0);
    struct Stop {
        std::string command;
        fs::path folder;
        ~Stop() {
            std::system(command.c_str());
            fs::remove_all(folder);
        }
    } stop_cluster{script + "stop " + cluster.string(), cluster};
    const std::string url = testing::cluster_url(cluster.string());
    const std::string password = url.substr(url.find(':', 13) + 1, url.find('@') - url.find(':', 13) - 1);

    SharedLeague league(url, "restart", true);
    const int ports[] = {league.start_server(), league.start_server()};
    ASSERT_FALSE(HasFailure());

    constexpr int clients = 4, files_each = 15;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::mutex mutex;
    std::map<std::string, int64_t> acknowledged;  // content name: submission id
    std::atomic<int> answered_503{0}, without_retry_after{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            for (int k = 0; k < files_each; ++k) {
                const std::string bytes = hotlap(static_cast<uint32_t>(80000 + c * 1000 + k));
                // Sent again until acknowledged, as a driver's client does.
                for (int attempt = 0; Clock::now() < deadline; ++attempt) {
                    const Answer a = upload(ports[(k + attempt) % 2], league.event, league.tokens[c], bytes);
                    if (a.status == 201 || a.status == 200) {
                        std::lock_guard lock(mutex);
                        acknowledged[content_hash(bytes)] = a.submission;
                        break;
                    }
                    if (a.status == 503) {
                        ++answered_503;
                        if (a.retry_after != "5") ++without_retry_after;
                    } else if (a.status != 0) {
                        ADD_FAILURE() << "answered " << a.status;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });

    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(mutex);
            if (acknowledged.size() >= 10) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(std::system((script + "pause " + cluster.string()).c_str()), 0);
    // Down: every server answers every route 503 with a time to try again.
    for (const int port : ports) {
        httplib::Client client("127.0.0.1", port);
        for (const char* path : {"/", "/api/v1/events", "/events/1", "/login"}) {
            const auto res = client.Get(path);
            ASSERT_TRUE(res) << path;
            if (std::string(path) == "/login") continue;  // a page that needs no database
            EXPECT_EQ(res->status, 503) << path;
            EXPECT_EQ(res->get_header_value("Retry-After"), "5") << path;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(std::system((script + "resume " + cluster.string()).c_str()), 0);
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(without_retry_after.load(), 0);
    EXPECT_EQ(acknowledged.size(), static_cast<std::size_t>(clients * files_each)) << "not all came through in time";
    LeagueDb db(std::make_unique<sql::PostgresDatabase>(url));
    const std::vector<Submission> stored = db.submissions(league.event);
    EXPECT_EQ(stored.size(), acknowledged.size());
    for (const Submission& s : stored) {
        EXPECT_EQ(acknowledged[s.sha256], s.id);
        const std::optional<std::string> file = db.stored_file(s.sha256);
        ASSERT_TRUE(file) << "the file of submission " << s.id << " is not in the database";
        EXPECT_EQ(content_hash(*file), s.sha256);
    }
    EXPECT_EQ(board(ports[0], league.event), board(ports[1], league.event));
    std::cout << answered_503.load() << " uploads were answered 503 while PostgreSQL restarted\n";

    EXPECT_TRUE(league.stop_servers());
    const std::string log = league.log_text();
    EXPECT_EQ(log.find(password), std::string::npos) << "the log shows the database's password";
    EXPECT_NE(log.find("postgresql://postgres:***@127.0.0.1"), std::string::npos) << log.substr(0, 2000);
}

}  // namespace
}  // namespace quelbix::server
