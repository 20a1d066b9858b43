// The league server under load, driven from outside: quelbix-server (the
// program itself) serves a fresh league in a process of its own, and wrk, an
// established load generator, sends it uploads of distinct valid hotlaps
// from 32 connections (bench/wrk/uploads.lua writes each multipart body),
// then leaderboard requests without and with If-None-Match. Each run reports
// uploads per second with their latency (p50, p99, the slowest), leaderboard
// requests per second, the server's CPU time per upload, how long SIGTERM
// took, and how busy the machine was while it ran: its load average before
// the run and the share of both cores the server, wrk, the database server
// and everything else took. After each run the league's database must hold
// every upload answered 201.
//
//   bench_server [--runs 3] [--seconds 10] [--clients 32] [--threads 2]
//                [--backend sqlite|postgresql|both] [--server PATH]
//
// The PostgreSQL rows use a throw-away cluster (tools/pg_test_cluster.sh);
// they are skipped, saying why, where none can be started.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "bench_postgres.h"
#include "container/game_file.h"
#include "db/league_db.h"
#include "db/storage/postgres_database.h"
#include "league/clock.h"
#include "league/secrets.h"
#include "league_round.h"
#include "output/json_report.h"

namespace {

namespace fs = std::filesystem;
using namespace quelbix::server;
using Clock = std::chrono::steady_clock;

// The pool is shared out between upload links in blocks of this size. The number of links is the
// pool size divided by it, rounded up.
constexpr int files_per_token = 25;  // below the 30 a minute one link may send
// Cars 1 to 22 each send one lap to the board event before any load runs.
constexpr int board_entrants = 22;

struct Options {
    int runs = 3;
    int seconds = 10;
    int clients = 32;
    int threads = 2;
    std::string backend = "both";
    std::string server = QUELBIX_SERVER_BINARY;
    std::string error;
};

// Every flag takes the following argument as its value. A flag with nothing after it sets an error
// and stops parsing, and an unknown flag still consumes its value. Because each check below
// assigns o.error, only the last failing check's message survives. atoi yields 0 for non-numbers,
// and the range check then rejects that 0.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            o.error = arg + " needs a value";
            break;
        }
        const std::string value = argv[++i];
        if (arg == "--runs")
            o.runs = std::atoi(value.c_str());
        else if (arg == "--seconds")
            o.seconds = std::atoi(value.c_str());
        else if (arg == "--clients")
            o.clients = std::atoi(value.c_str());
        else if (arg == "--threads")
            o.threads = std::atoi(value.c_str());
        else if (arg == "--backend")
            o.backend = value;
        else if (arg == "--server")
            o.server = value;
        else
            o.error = "unknown argument " + arg;
    }
    if (o.runs < 1 || o.seconds < 1 || o.clients < 1 || o.threads < 1 || o.threads > o.clients)
        o.error = "--runs, --seconds, --clients and --threads take positive numbers, no more threads than clients";
    if (o.backend != "sqlite" && o.backend != "postgresql" && o.backend != "both")
        o.error = "--backend takes sqlite, postgresql or both";
    return o;
}

// The hotlap is returned as a string of raw bytes, which serves both as an HTTP body and as file
// content.
std::string built_file(int car_id, uint32_t lap_ms) {
    quelbix::builder::HotlapSubmission s;
    s.car_id = car_id;
    s.lap_ms = lap_ms;
    const std::vector<uint8_t> bytes = quelbix::builder::hotlap_submission_file(s);
    return std::string(bytes.begin(), bytes.end());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state is checked after the write, so a failure to open and a failure to write
    // both throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Distinct valid hotlaps (each a lap time of its own), written as one shared
// beginning and a tail of each, with the tails' lengths: what uploads.lua
// reads.
void write_pool(const fs::path& pool, std::size_t count, int threads) {
    // Workers take every cores-th index (worker w builds w, w + cores, and so on), so each slot is
    // written by exactly one thread and needs no lock. Lap time 60,000 + i makes every file
    // distinct; with 25,000 files the laps run from 60,000 to 84,999 ms. main always asks for at
    // least 2,500 files, so files[0] exists.
    std::cerr << "building " << count << " distinct hotlaps ..." << std::flush;
    std::vector<std::string> files(count);
    std::vector<std::thread> workers;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned w = 0; w < cores; ++w)
        workers.emplace_back([&, w] {
            for (std::size_t i = w; i < count; i += cores) files[i] = built_file(1, static_cast<uint32_t>(60000 + i));
        });
    for (std::thread& t : workers) t.join();
    // Starts at the first file's length and shrinks to the longest prefix that every file shares
    // with the first. For example, if any file differs at byte 900, shared becomes 900 for the
    // whole pool.
    std::size_t shared = files[0].size();
    for (const std::string& f : files) {
        std::size_t same = 0;
        while (same < shared && same < f.size() && f[same] == files[0][same]) ++same;
        shared = same;
    }
    std::string tails, lengths;
    for (const std::string& f : files) {
        tails += f.substr(shared);
        // One length per line, in file order, so that tails.bin can be cut back into its files.
        lengths += std::to_string(f.size() - shared) + "\n";
    }
    fs::create_directories(pool);
    write_file(pool / "prefix.bin", files[0].substr(0, shared));
    write_file(pool / "tails.bin", tails);
    write_file(pool / "tail_lengths", lengths);
    // The wrk thread count is also written for the Lua script to read.
    write_file(pool / "threads", std::to_string(threads));
    std::cerr << " " << files[0].size() << " bytes, all alike but for their last " << files[0].size() - shared
              << " or so\n";
}

// A process's CPU time so far, in seconds (user and system).
double process_cpu(pid_t pid) {
    // The command name in parentheses may itself contain spaces or ')', so parsing starts after
    // the last ')'. The first field after it is field 3, the state, so counting from 3 puts utime
    // at 14 and stime at 15. Both are in clock ticks and are divided by _SC_CLK_TCK. An unreadable
    // or vanished process gives empty text and a result of 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::atof(f.c_str());
        if (i == 15) {
            stime = std::atof(f.c_str());
            break;
        }
    }
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The parent of a process (from /proc), or 0.
pid_t parent_of(pid_t pid) {
    // Skips the command name in the same way as process_cpu; the two fields after it are the state
    // and then the parent's pid.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// CPU seconds of a database server: its postmaster and every backend it
// started.
double cluster_cpu(pid_t postmaster) {
    // SQLite runs pass 0, so they report no database CPU.
    if (postmaster <= 0) return 0;
    double total = process_cpu(postmaster);
    // Every numeric /proc entry is a process. Only direct children of the postmaster are added,
    // and only while they are still listed.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::atoi(name.c_str());
        if (parent_of(pid) == postmaster) total += process_cpu(pid);
    }
    return total;
}

// The machine's CPU time so far (every core), busy and in all, in seconds.
struct MachineCpu {
    double busy = 0, total = 0;
};
// The first line of /proc/stat is the all-core "cpu" line. Its first eight counters (user, nice,
// system, idle, iowait, irq, softirq, steal) make the total, and idle plus iowait count as not
// busy. The two guest counters are read but left out, since the kernel already includes guest time
// in user.
MachineCpu machine_cpu() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    in >> cpu;
    double v[10] = {};
    for (double& x : v) in >> x;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double total = 0;
    for (int i = 0; i < 8; ++i) total += v[i];
    const double idle = v[3] + v[4];
    return {(total - idle) / tick, total / tick};
}

// Reads only the first field of /proc/loadavg, the one-minute average.
double load_average() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

// One wrk run: its "bench KEY VALUE" lines, and where the CPU went.
struct LoadRun {
    std::map<std::string, double> figures;
    double load_before = 0;
    double busy_share = 0;  // of every core's time during the run, 0 to 1
    double server_share = 0, wrk_share = 0, database_share = 0;
    double server_cpu = 0;  // seconds
    double seconds = 0;
};

// The samples are taken before the fork and again after wrk is reaped, and each share is CPU
// seconds divided by the all-core delta. For example, on 2 cores over 10 s, all is about 20; a
// server that used 8 s then has a share of 0.4. The exit status is checked only after the shares
// are computed, and failures carry wrk's output.
LoadRun run_wrk(const std::vector<std::string>& args, pid_t server, pid_t postmaster) {
    LoadRun run;
    run.load_before = load_average();
    const MachineCpu machine_before = machine_cpu();
    const double server_before = process_cpu(server), database_before = cluster_cpu(postmaster);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    const auto start = Clock::now();
    const pid_t wrk = ::fork();
    // In the child, stdout goes to the pipe. _exit(127) on a failed exec avoids running the
    // parent's destructors and flushing its stdio buffers a second time.
    if (wrk == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::perror("wrk");
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(wrk, &status, 0, &usage);
    // Wall time covers wrk's whole life, from just before the fork until it is reaped.
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const MachineCpu machine_after = machine_cpu();
    run.server_cpu = process_cpu(server) - server_before;
    const double wrk_cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double all = machine_after.total - machine_before.total;
    if (all > 0) {
        run.busy_share = (machine_after.busy - machine_before.busy) / all;
        run.server_share = run.server_cpu / all;
        run.wrk_share = wrk_cpu / all;
        run.database_share = (cluster_cpu(postmaster) - database_before) / all;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("wrk failed:\n" + text);
    std::istringstream lines(text);
    // Only lines of the form "bench KEY VALUE" are kept; anything else wrk prints is ignored.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string mark, key;
        double value = 0;
        if (words >> mark >> key >> value && mark == "bench") run.figures[key] = value;
    }
    if (!run.figures.count("requests")) throw std::runtime_error("wrk printed no figures:\n" + text);
    return run;
}

// The log descriptor is opened with O_CLOEXEC, but its dup2 copies on stdout and stderr do not
// carry that flag, so they stay open across exec. An empty db_url starts the server without --db.
pid_t start_server(const std::string& binary, const fs::path& folder, const std::string& db_url, int port) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        const std::string data = folder.string();
        const int out = ::open((folder / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        if (db_url.empty())
            ::execl(binary.c_str(), binary.c_str(), "--data", data.c_str(), "--listen", listen.c_str(),
                    static_cast<char*>(nullptr));
        else
            ::execl(binary.c_str(), binary.c_str(), "--db", db_url.c_str(), "--data", data.c_str(), "--listen",
                    listen.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// A port of 127.0.0.1 nothing listens on at the moment it is asked.
int free_port() {
    // Binding to port 0 lets the kernel pick a free port; getsockname reads back which one, and
    // the socket is closed so the server can bind it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool wait_ready(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(0, 200000);
    // Up to 300 attempts spaced 100 ms apart, each with a 200 ms connect timeout, so the server
    // gets at least 30 s to answer before giving up.
    for (int i = 0; i < 300; ++i) {
        if (const auto res = client.Get("/api/v1/events"); res && res->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Seconds until the server exited after SIGTERM (at most 30, then SIGKILL).
double stop_server(pid_t pid) {
    const auto start = Clock::now();
    ::kill(pid, SIGTERM);
    // Polling with WNOHANG every 5 ms sets the resolution of the reported time. Both branches reap
    // the child, so no zombie is left behind.
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
        if (Clock::now() - start > std::chrono::seconds(30)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct RunFigures {
    LoadRun uploads, board, board_tagged;
    double stop_seconds = 0;
    std::size_t stored = 0;  // submissions in the league after the run
};

// One run on a fresh league: its database made by `open_db`, served from
// `folder`.
RunFigures one_run(const Options& o, const fs::path& folder, const fs::path& pool, std::size_t pool_files,
                   const std::function<std::unique_ptr<LeagueDb>()>& open_db, const std::string& db_url,
                   pid_t postmaster) {
    // The setup runs in its own block, so this LeagueDb is closed before the server opens the same
    // database.
    int64_t upload_event = 0, board_event = 0;
    std::vector<std::pair<std::string, std::string>> board_uploads;  // token, file
    {
        std::unique_ptr<LeagueDb> db = open_db();
        const int64_t season = db->add_season("Bench");
        // Both events open an hour ago and close in a day. They differ only in name and in the
        // seventh field.
        upload_event = *db->add_event(Event{0, season, "Uploads", "A1-Ring", utc_in(-3600), utc_in(86400),
                                            "[[rule]]\nkey = \"car_power\"\nmax = 855\n", false, "", false});
        board_event = *db->add_event(Event{0, season, "Board", "A1-Ring", utc_in(-3600), utc_in(86400),
                                           "[[rule]]\nkey = \"car_power\"\nmax = 855\n", true, "", false});
        // For example, 25,000 pool files at 25 per link make 1,000 links.
        std::cerr << "  " << (pool_files + files_per_token - 1) / files_per_token << " upload links ..." << std::flush;
        // One token per line, in creation order, written into the pool folder that is passed to
        // uploads.lua.
        std::ofstream tokens(pool / "tokens");
        for (std::size_t i = 0; i < pool_files; i += files_per_token) {
            const std::string token = new_token();
            db->add_token(db->add_entrant("Bench driver " + std::to_string(i / files_per_token), ""),
                          token_hash(token));
            tokens << token << "\n";
        }
        for (int car = 1; car <= board_entrants; ++car) {
            // Board laps run from 70,037 ms for car 1 to 70,814 ms for car 22.
            std::string file = built_file(car, static_cast<uint32_t>(70000 + 37 * car));
            const quelbix::LoadedFile loaded = quelbix::load_game_file_from_memory(
                std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
            // Each board entrant is named after the car_driver that analysing its own file
            // reports.
            const std::string driver = quelbix::analyse_as_json(*loaded.file).members["car_driver"];
            const std::string token = new_token();
            db->add_token(db->add_entrant(driver, "Team"), token_hash(token));
            board_uploads.emplace_back(token, std::move(file));
        }
        std::cerr << " done\n";
    }
    const int port = free_port();
    const pid_t server = start_server(o.server, folder, db_url, port);
    if (!wait_ready(port)) {
        stop_server(server);
        throw std::runtime_error("the server did not answer; see " + (folder / "server.log").string());
    }
    // The board's laps, through the API as drivers send them.
    httplib::Client client("127.0.0.1", port);
    // The 22 board laps go in through the API before any load, and each must be answered 201.
    for (const auto& [token, file] : board_uploads) {
        httplib::MultipartFormDataItems items{{"file", file, "lap.hlf", "application/octet-stream"}};
        const auto res = client.Post(("/api/v1/events/" + std::to_string(board_event) + "/submissions").c_str(),
                                     {{"Authorization", "Bearer " + token}}, items);
        if (!res || res->status != 201) throw std::runtime_error("a board lap was not taken");
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const std::string c = std::to_string(o.clients), t = std::to_string(o.threads), d = std::to_string(o.seconds) + "s";
    RunFigures figures;
    figures.uploads =
        run_wrk({"wrk", "-t" + t, "-c" + c, "-d" + d, "--timeout", "10s", "-s", QUELBIX_WRK_SCRIPTS "/uploads.lua", url,
                 "--", pool.string(), std::to_string(upload_event), std::to_string(files_per_token)},
                server, postmaster);
    const std::string board_path = "/api/v1/events/" + std::to_string(board_event) + "/leaderboard";
    // Fetches the board's ETag and first confirms that a conditional request is answered 304, so
    // the tagged wrk run below times 304 answers.
    const auto board = client.Get(board_path.c_str());
    if (!board || board->status != 200) throw std::runtime_error("no leaderboard");
    const std::string tag = board->get_header_value("ETag");
    const auto again = client.Get(board_path.c_str(), {{"If-None-Match", tag}});
    if (!again || again->status != 304) throw std::runtime_error("the leaderboard's tag is not answered with 304");
    figures.board =
        run_wrk({"wrk", "-t" + t, "-c" + c, "-d" + d, "-s", QUELBIX_WRK_SCRIPTS "/report.lua", url + board_path},
                server, postmaster);
    figures.board_tagged = run_wrk({"wrk", "-t" + t, "-c" + c, "-d" + d, "-H", "If-None-Match: " + tag, "-s",
                                    QUELBIX_WRK_SCRIPTS "/report.lua", url + board_path},
                                   server, postmaster);
    // The server is stopped first, then the database is reopened to count what it holds. That
    // count must cover every upload wrk saw answered 201 plus the 22 board laps.
    figures.stop_seconds = stop_server(server);
    std::unique_ptr<LeagueDb> db = open_db();
    figures.stored = db->stored_hashes().size();
    const auto created = static_cast<std::size_t>(figures.uploads.figures["created"]);
    if (figures.stored < created + board_entrants)
        throw std::runtime_error("the league holds " + std::to_string(figures.stored) + " files, fewer than the " +
                                 std::to_string(created + board_entrants) + " answered 201");
    return figures;
}

void print_header() {
    std::cout << "| backend | run | uploads/s | p50 | p99 | slowest | 201s | leaderboard req/s | with If-None-Match "
                 "(304) | server CPU per upload | machine busy (server, wrk, database, other) | load before | "
                 "SIGTERM to exit |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
}

// f is taken by value so that operator[] in the note can insert missing keys as 0, while at()
// throws for the figures a row requires. Uploads per second counts only 201s. Server CPU per
// upload is in ms; for example, 8 s over 20,000 created gives 0.40 ms. "Other" is the busy share
// minus the three named shares, floored at 0.
void print_row(const std::string& backend, int run, RunFigures f) {
    auto rate = [](const LoadRun& r) { return r.figures.at("requests") / r.figures.at("seconds"); };
    LoadRun& u = f.uploads;
    const double created = u.figures.at("created");
    const double other = std::max(0.0, u.busy_share - u.server_share - u.wrk_share - u.database_share);
    char line[600];
    std::snprintf(line, sizeof line,
                  "| %s | %d | %.0f | %.1f ms | %.1f ms | %.0f ms | %.0f | %.0f | %.0f | %.2f ms | %.0f%% (%.0f, %.0f, "
                  "%.0f, %.0f) | %.2f | %.2f s |\n",
                  backend.c_str(), run, created / u.figures.at("seconds"), u.figures.at("p50_ms"),
                  u.figures.at("p99_ms"), u.figures.at("max_ms"), created, rate(f.board), rate(f.board_tagged),
                  created > 0 ? 1000 * u.server_cpu / created : 0.0, 100 * u.busy_share, 100 * u.server_share,
                  100 * u.wrk_share, 100 * u.database_share, 100 * other, u.load_before, f.stop_seconds);
    std::cout << line << std::flush;
    // The sum only decides whether the note is printed.
    const double refused = u.figures["refused"] + u.figures["repeated"] + u.figures["wrapped"] +
                           u.figures["socket_errors"] + f.board.figures["refused"] + f.board.figures["socket_errors"] +
                           f.board_tagged.figures["refused"] + f.board_tagged.figures["socket_errors"];
    if (refused > 0)
        std::cerr << "  note: " << u.figures["refused"] << " uploads refused, " << u.figures["repeated"]
                  << " answered 200, " << u.figures["wrapped"] << " sent again for want of files, "
                  << u.figures["socket_errors"] << " socket errors; leaderboard refusals and errors: "
                  << f.board.figures["refused"] + f.board.figures["socket_errors"] << " and "
                  << f.board_tagged.figures["refused"] + f.board_tagged.figures["socket_errors"] << "\n";
}

// The cluster's folder holds a file named "cluster" whose first line names the folder with
// data/postmaster.pid. Its first value is the pid; it stays 0 if either file is unreadable, and
// cluster_cpu then returns 0.
pid_t postmaster_of(const fs::path& cluster_dir) {
    std::ifstream cluster(cluster_dir / "cluster");
    std::string folder;
    std::getline(cluster, folder);
    std::ifstream pid_file(fs::path(folder) / "data" / "postmaster.pid");
    pid_t pid = 0;
    pid_file >> pid;
    return pid;
}

}  // namespace

// Exits with 2 for bad arguments, and with 1 when secrets are not ready or a run throws.
int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    if (!o.error.empty()) {
        std::cerr << "bench_server: " << o.error << "\n";
        return 2;
    }
    if (!secrets_ready()) return 1;
    ::signal(SIGPIPE, SIG_IGN);
    const fs::path root = fs::temp_directory_path() / ("quelbix_bench_server_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path pool = root / "pool";
    // Enough distinct files for 2,500 uploads a second.
    const std::size_t pool_files = static_cast<std::size_t>(o.seconds) * 2500;
    int status = 0;
    try {
        write_pool(pool, pool_files, o.threads);
        std::cout << "quelbix-server under wrk: " << o.clients << " connections on " << o.threads << " threads, "
                  << o.seconds << " s per figure, " << std::thread::hardware_concurrency() << " cores\n\n";
        print_header();
        // With "both", every SQLite run comes before any PostgreSQL run.
        if (o.backend != "postgresql")
            for (int run = 1; run <= o.runs; ++run) {
                const fs::path folder = root / ("sqlite-" + std::to_string(run));
                fs::create_directories(folder);
                const RunFigures f = one_run(
                    o, folder, pool, pool_files,
                    [&] { return std::make_unique<LeagueDb>((folder / "league.sqlite").string()); }, "", 0);
                print_row("SQLite", run, f);
                fs::remove_all(folder);
            }
        if (o.backend != "sqlite") {
            quelbix::bench::Cluster cluster(root / "cluster");
            if (!cluster.error().empty()) {
                std::cout << "PostgreSQL: " << cluster.error() << "\n";
            } else {
                const pid_t postmaster = postmaster_of(root / "cluster");
                // The URL is kept up to its last '/', so appending bench_run_N gives each run a
                // database of its own. Each database is created through a short-lived admin
                // connection scoped to the block below.
                const std::string base = cluster.url().substr(0, cluster.url().rfind('/') + 1);
                for (int run = 1; run <= o.runs; ++run) {
                    const std::string name = "bench_run_" + std::to_string(run);
                    {
                        sql::PostgresDatabase admin(cluster.url(), 1);
                        admin.read([&](sql::Connection& c) { c.script("CREATE DATABASE " + name); });
                    }
                    const std::string url = base + name;
                    const fs::path folder = root / ("postgresql-" + std::to_string(run));
                    fs::create_directories(folder);
                    const RunFigures f = one_run(
                        o, folder, pool, pool_files,
                        [&] { return std::make_unique<LeagueDb>(std::make_unique<sql::PostgresDatabase>(url)); }, url,
                        postmaster);
                    print_row("PostgreSQL", run, f);
                    fs::remove_all(folder);
                }
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_server: " << e.what() << "\n";
        status = 1;
    }
    // root is removed on success and on failure alike, since exceptions are caught above.
    fs::remove_all(root);
    return status;
}
