// The league server under load from 32 concurrent loopback clients: uploads
// of built hotlaps (each judged, stored durably and committed) per second
// with their latency percentiles, and leaderboard requests per second with
// and without the entity tag; each with the league in SQLite and in
// PostgreSQL (a throw-away cluster started with tools/pg_test_cluster.sh; the
// PostgreSQL rows are skipped, saying why, where none can be started).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "bench_postgres.h"
#include "container/game_file.h"
#include "db/league_db.h"
#include "db/storage/postgres_database.h"
#include "league/clock.h"
#include "league/file_store.h"
#include "league/secrets.h"
#include "league_round.h"
#include "output/json_report.h"
#include "web/http/serve_loop.h"
#include "web/routes/routes.h"

namespace {

namespace fs = std::filesystem;
using namespace quelbix::server;
using Clock = std::chrono::steady_clock;

constexpr int clients = 32;
constexpr int uploads_per_run = 2000;

// A league with one open event and 22 entrants, served on a free port; in
// SQLite or in PostgreSQL.
class LoadedServer {
public:
    explicit LoadedServer(bool postgres)
        : folder_(fs::temp_directory_path() /
                  ("quelbix_bench_server_" + std::string(postgres ? "pg_" : "") + std::to_string(::getpid()))) {
        secrets_ready();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        if (postgres) {
            cluster_ = std::make_unique<quelbix::bench::Cluster>(folder_.string() + "-cluster");
            if (!cluster_->error().empty()) {
                error = cluster_->error();
                return;
            }
            db_ = std::make_unique<LeagueDb>(std::make_unique<quelbix::server::sql::PostgresDatabase>(cluster_->url()));
        } else {
            db_ = std::make_unique<LeagueDb>((folder_ / "league.sqlite").string());
        }
        files_ = std::make_unique<FileStore>((folder_ / "files").string());
        ServerLimits limits;
        limits.uploads_per_minute = 1000000;
        // As quelbix-server does: counted in the database the servers share.
        league_ = std::make_unique<LeagueService>(*db_, *files_, limits);
        event = *db_->add_event(Event{0, db_->add_season("S"), "Round", "A1-Ring", utc_in(-3600), utc_in(86400),
                                      "[[rule]]\nkey = \"car_power\"\nmax = 855\n", true, "", false});
        for (int car = 1; car <= 22; ++car) {
            quelbix::builder::HotlapSubmission s;
            s.car_id = car;
            const std::vector<uint8_t> bytes = quelbix::builder::hotlap_submission_file(s);
            const quelbix::LoadedFile loaded = quelbix::load_game_file_from_memory(bytes);
            const std::string driver = quelbix::analyse_as_json(*loaded.file).members["car_driver"];
            tokens.push_back(new_token());
            db_->add_token(db_->add_entrant(driver, ""), token_hash(tokens.back()));
        }
        http_.new_task_queue = [] { return new httplib::ThreadPool(2 * clients); };
        mount_routes(http_, *league_);
        http_.set_logger(nullptr);
        port = http_.bind_to_any_port("127.0.0.1");
        loop_ = std::make_unique<ServeLoop>(http_);
    }
    ~LoadedServer() {
        if (loop_) loop_->stop();
        fs::remove_all(folder_);
    }

    std::string error;  // why it cannot serve
    int64_t event = 0;
    int port = 0;
    std::vector<std::string> tokens;  // one per car id 1 to 22

private:
    fs::path folder_;
    std::unique_ptr<quelbix::bench::Cluster> cluster_;  // destroyed after everything that uses it
    std::unique_ptr<LeagueDb> db_;
    std::unique_ptr<FileStore> files_;
    std::unique_ptr<LeagueService> league_;
    httplib::Server http_;
    std::unique_ptr<ServeLoop> loop_;
};

LoadedServer& server(bool postgres) {
    static LoadedServer sqlite(false);
    if (!postgres) return sqlite;
    static LoadedServer pg(true);
    return pg;
}

// 2,000 distinct hotlaps per run (a lap time of its own each), car by car.
std::vector<std::pair<int, std::string>> uploads(int run) {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i < uploads_per_run; ++i) {
        quelbix::builder::HotlapSubmission s;
        s.car_id = 1 + i % 22;
        s.lap_ms = static_cast<uint32_t>(70000 + run * uploads_per_run + i);
        const std::vector<uint8_t> bytes = quelbix::builder::hotlap_submission_file(s);
        out.emplace_back(s.car_id, std::string(bytes.begin(), bytes.end()));
    }
    return out;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void BM_Server_Uploads(benchmark::State& state) {
    LoadedServer& s = server(state.range(0) != 0);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    const std::string path = "/api/v1/events/" + std::to_string(s.event) + "/submissions";
    std::vector<double> latencies;
    int run = 0, failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto files = uploads(run++);
        state.ResumeTiming();
        std::atomic<int> next{0};
        std::mutex mutex;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                httplib::Client client("127.0.0.1", s.port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                std::vector<double> mine;
                int failed = 0;
                for (int i; (i = next++) < uploads_per_run;) {
                    const auto& [car, bytes] = files[static_cast<std::size_t>(i)];
                    httplib::MultipartFormDataItems items{{"file", bytes, "lap.hlf", "application/octet-stream"}};
                    const auto start = Clock::now();
                    const auto res =
                        client.Post(path.c_str(), {{"Authorization", "Bearer " + s.tokens[car - 1]}}, items);
                    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (!res || res->status != 201) ++failed;
                }
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
                failures += failed;
            });
        for (std::thread& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * uploads_per_run);
    state.counters["p50_ms"] = percentile(latencies, 0.50);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["failed"] = failures;
}
BENCHMARK(BM_Server_Uploads)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"postgresql"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Leaderboard requests from 32 clients; with the tag, answered 304.
void BM_Server_Leaderboard(benchmark::State& state) {
    LoadedServer& s = server(state.range(1) != 0);
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    const bool with_tag = state.range(0) != 0;
    const std::string path = "/api/v1/events/" + std::to_string(s.event) + "/leaderboard";
    std::string tag;
    {
        httplib::Client client("127.0.0.1", s.port);
        tag = client.Get(path.c_str())->get_header_value("ETag");
    }
    constexpr int requests = 6400;
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                httplib::Client client("127.0.0.1", s.port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                httplib::Headers headers;
                if (with_tag) headers.emplace("If-None-Match", tag);
                while (next++ < requests) benchmark::DoNotOptimize(client.Get(path.c_str(), headers));
            });
        for (std::thread& t : threads) t.join();
    }
    state.SetItemsProcessed(state.iterations() * requests);
}
BENCHMARK(BM_Server_Leaderboard)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"etag", "postgresql"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
