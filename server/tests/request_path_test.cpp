// The league server's request path against clients that do not play by the
// rules, over loopback: bodies and heads over their bounds (chunked or
// declared), a port another server holds, hundreds of slow and idle
// connections, a stop while clients dawdle, a path that tries to forge a
// log line; and the small promises of the upload and organising routes
// (the allowance counted in files with Retry-After, If-None-Match lists, the
// auth scheme in any case, the CSRF token never from the query, a rules
// form that takes a whole rules file). Every test is bounded in count and
// time, and its sockets have time limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "db/league_db.h"
#include "league/clock.h"
#include "league/file_store.h"
#include "league/league_service.h"
#include "league/secrets.h"
#include "test_fixtures.h"
#include "web/http/request.h"
#include "web/http/serve_loop.h"
#include "web/routes/routes.h"

namespace quelbix::server {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

const std::string rules_text = "title = \"Round\"\n[[rule]]\nkey = \"car_power\"\nmax = 855\n";

// A socket connected to 127.0.0.1:`port` whose sends and reads give up
// after `seconds`; -1 when it cannot connect.
int connect_to(int port, int seconds = 10) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads until the server closes (or the socket's time limit).
std::string read_to_end(int fd) {
    std::string got;
    char buffer[16384];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
}

// What a client that sends `head` and then up to `body_bytes` of `piece`
// after piece gets back, and how much of the body the server let it send
// before it closed.
struct Exchange {
    std::string answer;
    std::size_t body_sent = 0;
};
Exchange send_request(int port, const std::string& head, const std::string& piece = "", std::size_t body_bytes = 0) {
    Exchange x;
    const int fd = connect_to(port);
    if (fd < 0) return x;
    std::thread sender([&] {
        if (!send_all(fd, head)) return;
        while (x.body_sent < body_bytes && send_all(fd, piece)) x.body_sent += piece.size();
    });
    x.answer = read_to_end(fd);
    ::shutdown(fd, SHUT_RDWR);  // a sender still blocked gives up
    sender.join();
    ::close(fd);
    return x;
}

int status_of(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// A league served in this process with the settings the test gives, its
// request log kept in memory.
class RequestPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secrets_ready());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() /
                  ("quelbix_request_path_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        limits.uploads_per_minute = 5;
        limits.max_body = 1u << 20;
        limits.max_files = 3;
        http_.settings().log = [this](std::string_view line) {
            std::lock_guard lock(log_mutex_);
            log_ += line;
        };
    }
    void TearDown() override {
        if (loop_) loop_->stop();
        fs::remove_all(folder_);
    }

    void start() {
        db_ = std::make_unique<LeagueDb>((folder_ / "league.sqlite").string());
        files_ = std::make_unique<FileStore>((folder_ / "files").string());
        league_ = std::make_unique<LeagueService>(*db_, *files_, limits);
        mount_routes(http_, *league_);
        port_ = http_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        loop_ = std::make_unique<ServeLoop>(http_);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_read_timeout(20, 0);
    }

    // An organiser "lea", logged in: her session cookie and the form token
    // the organising page gives her.
    void log_in_organiser(httplib::Headers& session, std::string& csrf) {
        db_->add_organiser("lea", *password_hash("organiser horse"), Role::organiser);
        const auto login = client_->Post("/login", httplib::Params{{"name", "lea"}, {"password", "organiser horse"}});
        ASSERT_EQ(login->status, 303);
        const std::string set = login->get_header_value("Set-Cookie");
        session = {{"Cookie", set.substr(0, set.find(';'))}};
        const std::string page = client_->Get("/organise", session)->body;
        const std::string mark = "name=\"csrf\" value=\"";
        const std::size_t at = page.find(mark) + mark.size();
        csrf = page.substr(at, page.find('"', at) - at);
    }

    int64_t open_event() {
        Event e{0, db_->add_season("Season"), "Round 1", "A1-Ring", utc_in(-3600), utc_in(3600), rules_text, true, ""};
        return *db_->add_event(e);
    }
    std::string entrant(const std::string& name) {
        const std::string token = new_token();
        db_->add_token(db_->add_entrant(name, "Team"), token_hash(token));
        return token;
    }
    httplib::Result upload(int64_t event, const std::string& authorization, int files, uint32_t first_lap_ms) {
        httplib::MultipartFormDataItems items;
        for (int i = 0; i < files; ++i)
            items.push_back({"file", built_hotlap(1, first_lap_ms + static_cast<uint32_t>(i)),
                             "lap" + std::to_string(i) + ".hlf", "application/octet-stream"});
        return client_->Post(("/api/v1/events/" + std::to_string(event) + "/submissions").c_str(),
                             {{"Authorization", authorization}}, items);
    }
    std::size_t board_size(int64_t event) {
        const auto res = client_->Get(("/api/v1/events/" + std::to_string(event) + "/leaderboard").c_str());
        return res ? json::parse(res->body)["leaderboard"].size() : 999;
    }
    std::string log() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    ServerLimits limits;
    HttpServer http_;
    std::unique_ptr<LeagueDb> db_;
    std::unique_ptr<httplib::Client> client_;
    int port_ = 0;
    fs::path folder_;

private:
    std::unique_ptr<FileStore> files_;
    std::unique_ptr<LeagueService> league_;
    std::unique_ptr<ServeLoop> loop_;
    std::mutex log_mutex_;
    std::string log_;
};

// A body over the upload's limit (1 MiB here) is refused with 413 naming
// the limit, whether its length is declared or it comes in chunks, and the
// server stops reading it: of a 64 MiB body, a client gets to send little
// more than the limit and the socket buffers before it is closed.
TEST_F(RequestPathTest, ABodyOverItsRouteLimitIsRefusedWhileItIsRead) {
    start();
    const int64_t event = open_event();
    const std::string token = entrant("Aron Vestergaard");
    const std::string head = "POST /api/v1/events/" + std::to_string(event) +
                             "/submissions HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                             "\r\nContent-Type: multipart/form-data; boundary=b\r\n";
    const std::string chunk(64u << 10, 'x');
    const std::size_t huge = 64u << 20;
    struct Case {
        const char* what;
        std::string head, piece;
    };
    const Case cases[] = {
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + chunk + "\r\n"},  // chunks of 64 KiB, without an end
        {"declared", head + "Content-Length: " + std::to_string(huge) + "\r\n\r\n", chunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Exchange x = send_request(port_, c.head, c.piece, huge);
        EXPECT_EQ(status_of(x.answer), 413) << x.answer.substr(0, 200);
        EXPECT_NE(x.answer.find("larger than the server takes: at most 1 MiB for an upload"), std::string::npos)
            << x.answer;
        EXPECT_LT(x.body_sent, 24u << 20);
    }
    EXPECT_EQ(board_size(event), 0u);
}

// A head over 16 KiB, with a line too long or too many lines (100,000 of
// them), or with more than 100 header lines in few bytes: 431, and the rest
// is not read.
TEST_F(RequestPathTest, AHeadTooLargeOrWithTooManyLinesIs431) {
    start();
    std::string many, hundred_and_one;
    for (int i = 0; i < 100'000; ++i) many += "X-A: b\r\n";
    for (int i = 0; i < 101; ++i) hundred_and_one += "X-" + std::to_string(i) + ": b\r\n";
    struct Case {
        const char* what;
        std::string headers;
        const char* says;
    };
    const Case cases[] = {
        {"one long line", "X-Long: " + std::string(20'000, 'a') + "\r\n", "at most 16 KiB"},
        {"100,000 lines", many, "at most 16 KiB"},
        {"101 short lines", hundred_and_one, "at most 100 header lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Exchange x = send_request(port_, "GET /api/v1/events HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n");
        EXPECT_EQ(status_of(x.answer), 431) << x.answer.substr(0, 200);
        EXPECT_NE(x.answer.find(c.says), std::string::npos) << x.answer;
    }
    // Still serving.
    EXPECT_EQ(client_->Get("/api/v1/events")->status, 200);
}

// A path that decodes to a line feed and a made-up request stays inside its
// own log line: one JSON object a line, the path's control characters
// escaped, with the client's address.
TEST_F(RequestPathTest, ALogLineCannotBeForged) {
    start();
    const Exchange x = send_request(
        port_, "GET /no%0D%0AGET%20/organise%20200%201.0%20ms HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(status_of(x.answer), 404);
    // The line is written once the answer is sent: wait for it, briefly.
    for (int i = 0; i < 100 && log().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string lines = log();
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    const json entry = json::parse(lines);
    EXPECT_EQ(entry["path"], "/no\r\nGET /organise 200 1.0 ms");
    EXPECT_EQ(entry["status"], 404);
    EXPECT_EQ(entry["client"], "127.0.0.1");
    EXPECT_EQ(lines.find('\r'), std::string::npos);
}

// The allowance (5 a minute here) counts files, not requests: 3 files, then
// 3 more do not fit (429, Retry-After says when they would, and they are
// not counted), 2 do.
TEST_F(RequestPathTest, TheAllowanceCountsFilesAndSaysWhenToRetry) {
    start();
    const int64_t event = open_event();
    const std::string bearer = "Bearer " + entrant("Aron Vestergaard");
    EXPECT_EQ(upload(event, bearer, 3, 71000)->status, 201);
    const auto refused = upload(event, bearer, 3, 71100);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    const int retry = std::atoi(refused->get_header_value("Retry-After").c_str());
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 60);
    EXPECT_EQ(upload(event, bearer, 2, 71200)->status, 201);
    EXPECT_EQ(upload(event, bearer, 1, 71300)->status, 429);
}

// The auth scheme is matched in any case, the token exactly.
TEST_F(RequestPathTest, TheBearerSchemeIsReadInAnyCase) {
    start();
    const int64_t event = open_event();
    const std::string token = entrant("Aron Vestergaard");
    uint32_t lap = 71000;
    for (const char* scheme : {"bearer ", "BEARER ", "Bearer  "}) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(upload(event, scheme + token, 1, lap++)->status, 201);
    }
    EXPECT_EQ(upload(event, "Basic " + token, 1, lap++)->status, 401);
}

// A client holding several tags gets 304 when the board's is among them,
// weak or strong, or for "*".
TEST_F(RequestPathTest, IfNoneMatchTakesAListOfTags) {
    start();
    const int64_t event = open_event();
    const std::string path = "/api/v1/events/" + std::to_string(event) + "/leaderboard";
    const std::string tag = client_->Get(path.c_str())->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());
    const std::pair<std::string, int> cases[] = {
        {"\"other\", " + tag, 304}, {tag + ",\"other\"", 304},
        {"W/" + tag, 304},          {"*", 304},
        {"\"a\", \"b\"", 200},      {tag.substr(0, tag.size() - 1), 200},
    };
    for (const auto& [header, status] : cases) {
        SCOPED_TRACE(header);
        EXPECT_EQ(client_->Get(path.c_str(), {{"If-None-Match", header}})->status, status);
    }
}

// The CSRF token counts only in the form's body: in the query string it
// changes nothing.
TEST_F(RequestPathTest, TheCsrfTokenIsNotTakenFromTheQuery) {
    start();
    httplib::Headers session;
    std::string csrf;
    log_in_organiser(session, csrf);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(csrf.empty());

    const std::size_t seasons = db_->seasons().size();
    EXPECT_EQ(
        client_->Post(("/organise/seasons?csrf=" + csrf).c_str(), session, httplib::Params{{"name", "X"}})->status,
        403);
    EXPECT_EQ(db_->seasons().size(), seasons);
    EXPECT_EQ(client_->Post("/organise/seasons", session, httplib::Params{{"name", "X"}, {"csrf", csrf}})->status, 303);
    EXPECT_EQ(db_->seasons().size(), seasons + 1);
}

// The rules form takes a rules file up to a rules file's limit, 1 MiB, even
// sent as a form that triples its special characters; one byte more is
// refused saying so.
TEST_F(RequestPathTest, TheRulesFormTakesARulesFileUpToOneMiB) {
    start();
    const int64_t event = open_event();
    httplib::Headers session;
    std::string csrf;
    log_in_organiser(session, csrf);
    ASSERT_FALSE(HasFatalFailure());

    // A comment of "#", "=" and "&" (each sent as three bytes) fills the file.
    const std::string rule = "[[rule]]\nkey = \"car_power\"\nmax = 900\n";
    auto rules_of_size = [&](std::size_t size) {
        std::string comment = "#";
        comment.resize(size - rule.size() - 1, '=');
        for (std::size_t i = 1; i < comment.size(); i += 2) comment[i] = '&';
        return rule + comment + "\n";
    };
    const std::string path = "/organise/events/" + std::to_string(event) + "/rules";
    auto res =
        client_->Post(path.c_str(), session, httplib::Params{{"rules", rules_of_size(1u << 20)}, {"csrf", csrf}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body.substr(0, 300);
    EXPECT_EQ(db_->event(event)->rules.size(), 1u << 20);
    res =
        client_->Post(path.c_str(), session, httplib::Params{{"rules", rules_of_size((1u << 20) + 1)}, {"csrf", csrf}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_NE(res->body.find("larger than a rules file may be"), std::string::npos) << res->body.substr(0, 300);
}

// The client's address: X-Forwarded-For only from the trusted proxy, and of
// it only the last address (the one the proxy added); what the client wrote
// before it proves nothing.
TEST(ClientAddress, ForwardedForCountsOnlyFromTheTrustedProxy) {
    struct Case {
        const char* what;
        std::string peer;
        std::vector<std::string> forwarded;
        std::string proxy, client;
    };
    const Case cases[] = {
        {"no proxy trusted", "192.0.2.7", {"203.0.113.9"}, "", "192.0.2.7"},
        {"another peer", "192.0.2.7", {"203.0.113.9"}, "127.0.0.1", "192.0.2.7"},
        {"the proxy", "127.0.0.1", {"203.0.113.9"}, "127.0.0.1", "203.0.113.9"},
        {"the proxy, mapped into IPv6", "::ffff:127.0.0.1", {"203.0.113.9"}, "127.0.0.1", "203.0.113.9"},
        {"a forged first entry", "127.0.0.1", {"10.0.0.1, 203.0.113.9"}, "127.0.0.1", "203.0.113.9"},
        {"two headers", "127.0.0.1", {"10.0.0.1", "2001:db8::1"}, "127.0.0.1", "2001:db8::1"},
        {"not an address", "127.0.0.1", {"evil\r\nline"}, "127.0.0.1", "127.0.0.1"},
        {"none sent", "127.0.0.1", {}, "127.0.0.1", "127.0.0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(forwarded_client(c.peer, c.forwarded, c.proxy), c.client) << c.what;
}

// 500 connections sending their heads a byte at a time and 200 kept
// connections doing nothing leave a new client's requests answered at
// once (the promise is under 100 ms; a test on a busy machine checks a
// generous bound, the figure is measured in the server's guide).
TEST_F(RequestPathTest, SlowAndIdleClientsDoNotDelayOthers) {
    limits.max_body = 4u << 20;
    start();
    open_event();
    std::vector<int> slow, idle;
    for (int i = 0; i < 200; ++i) {
        const int fd = connect_to(port_, 5);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_all(fd, "GET /api/v1/events HTTP/1.1\r\nHost: x\r\n\r\n"));
        char buffer[4096];
        ASSERT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);  // answered, and kept
        idle.push_back(fd);
    }
    for (int i = 0; i < 500; ++i) {
        const int fd = connect_to(port_, 5);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(send_all(fd, "GET /api/v1/events HTTP/1.1\r\n"));
        slow.push_back(fd);
    }
    std::atomic<bool> done{false};
    std::thread dawdler([&] {
        while (!done) {
            for (int fd : slow) ::send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double slowest = 0;
    for (int i = 0; i < 20; ++i) {
        httplib::Client fresh("127.0.0.1", port_);
        fresh.set_read_timeout(10, 0);
        const auto before = Clock::now();
        const auto res = fresh.Get("/api/v1/events/1/leaderboard");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        slowest = std::max(slowest, ms);
    }
    done = true;
    dawdler.join();
    std::cout << "slowest of 20 requests beside 500 slow and 200 idle connections: " << slowest << " ms\n";
    EXPECT_LT(slowest, 1000);
    for (int fd : slow) ::close(fd);
    for (int fd : idle) ::close(fd);
}

// The server program: a second on an address in use exits 1 saying so;
// a stop signal is handled from the program's start; SIGTERM ends it within
// 5 s while clients dawdle in their heads and bodies.
class ServerProcess {
public:
    // Runs quelbix-server with `args`; its standard error is kept.
    explicit ServerProcess(const std::vector<std::string>& args) {
        int err[2], started[2];
        ::pipe2(err, O_CLOEXEC);
        ::pipe2(started, O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(err[1], 2);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            std::vector<char*> argv{const_cast<char*>(QUELBIX_SERVER_BINARY)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(QUELBIX_SERVER_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(err[1]);
        ::close(started[1]);
        err_ = err[0];
        char c;
        (void)::read(started[0], &c, 1);  // end of file once exec has happened
        ::close(started[0]);
    }
    ~ServerProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(err_);
    }
    pid_t pid() const { return pid_; }

    // Its wait status once it ended within `limit`; none otherwise.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto until = Clock::now() + limit;
        while (!status_ && Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }
    // What it wrote to standard error (once it ended).
    std::string error_output() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::optional<int> status_;
};

bool exited_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

TEST_F(RequestPathTest, ASecondServerOnAnAddressInUseExits1) {
    start();  // this one holds the port
    const std::string address = "127.0.0.1:" + std::to_string(port_);
    ServerProcess second({"--data", (folder_ / "second").string(), "--init", "--listen", address});
    const auto status = second.wait(std::chrono::seconds(20));
    EXPECT_TRUE(exited_with(status, 1));
    EXPECT_NE(second.error_output().find("cannot listen on " + address + ": in use"), std::string::npos);
    EXPECT_EQ(client_->Get("/api/v1/events")->status, 200);
}

TEST_F(RequestPathTest, AStopSignalEndsTheServerCleanlyFromItsStartAndWithin5s) {
    // While it starts (the demo league being judged and stored): from the
    // program's first constructor the stop signals are blocked, and one
    // that comes then is handled, the start given up cleanly, never the
    // default end by the signal. (Before that constructor only the system's
    // loader runs, mapping the libraries; nothing is open yet.)
    for (int i = 0; i < 3; ++i) {
        ServerProcess server(
            {"--demo", "--examples", QUELBIX_EXAMPLES_DIR, "--listen", "127.0.0.1:" + std::to_string(free_port())});
        bool blocked = false;
        for (int wait = 0; wait < 1000 && !blocked; ++wait) {
            std::ifstream status("/proc/" + std::to_string(server.pid()) + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigBlk:", 0) == 0)
                    blocked = (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
            if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(blocked) << "SIGTERM is never blocked";
        ::kill(server.pid(), SIGTERM);
        const auto status = server.wait(std::chrono::seconds(10));
        ASSERT_TRUE(status);
        EXPECT_FALSE(WIFSIGNALED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_TRUE(exited_with(status, 0)) << server.error_output();
    }

    // Serving, with 100 heads and a body arriving a byte at a time.
    const int port = free_port();
    ServerProcess server(
        {"--data", (folder_ / "serving").string(), "--init", "--listen", "127.0.0.1:" + std::to_string(port)});
    httplib::Client probe("127.0.0.1", port);
    probe.set_connection_timeout(0, 200000);
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        if (const auto res = probe.Get("/api/v1/events"); res && res->status == 200)
            ready = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(ready);
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = connect_to(port, 10);
        ASSERT_GE(fd, 0);
        send_all(fd, "GET /api/v1/events HTTP/1.1\r\nHost");
        slow.push_back(fd);
    }
    const int body = connect_to(port, 10);
    ASSERT_GE(body, 0);
    send_all(body, "POST /api/v1/events/1/submissions HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nab");
    std::atomic<bool> done{false};
    std::thread dawdler([&] {
        while (!done) {
            for (int fd : slow) ::send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::send(body, "c", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Read as it comes: the refusal must not be lost to the reset of a
    // socket the ending server leaves with bytes unread.
    std::string refusal;
    std::thread reader([&] { refusal = read_to_end(body); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = Clock::now();
    ::kill(server.pid(), SIGTERM);
    const auto status = server.wait(std::chrono::seconds(8));
    const double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
    done = true;
    dawdler.join();
    reader.join();
    EXPECT_TRUE(exited_with(status, 0)) << (status ? *status : -1);
    EXPECT_LT(seconds, 5.0);
    // The half-sent upload is refused whole, to be sent again.
    EXPECT_EQ(status_of(refusal), 503) << refusal;
    for (int fd : slow) ::close(fd);
    ::close(body);
}

}  // namespace
}  // namespace quelbix::server
