// The league's HTTP server: HTTP/1.1 on Boost.Beast (kept inside
// http_server.cpp), every connection served asynchronously, so that a client
// that is slow to send, or keeps its connection open doing nothing, costs a
// little memory and no thread, and every request bounded before a handler
// sees it:
//   - its head (request line and headers) at most `max_head` bytes and
//     `max_header_lines` lines, read within `head_time` of its first byte
//     (a new connection's: of its opening), else 431 or the connection
//     closed;
//   - its body at most its route's limit (BodyLimit), counted while it is
//     read, chunked or not, and a declared length over the limit refused
//     before a byte of the body is read: 413 with the limit named; read
//     within `body_time`;
//   - a kept connection waits at most `idle_time` for its next request, and
//     at most `max_idle` wait at once (beyond, the one waiting longest is
//     closed); at most `max_connections` are open.
// Connections are read and written by `io_threads` threads (as many as
// cores); handlers run once a request is complete, on a pool of `threads`
// threads where they may wait (the league's database, judging a file), or,
// the quick ones (Runs::at_once), at once where the request was read. One
// line per request goes to the request log (web/http/request_log.h).
//
// The port is the server's alone: a second server on the same address
// fails to bind ("in use"). stop() ends it within `stop_time` whatever
// clients do: no new connections, waiting and half-sent requests closed (a
// request whose body is still arriving is answered 503), requests in flight
// finish and are answered.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "web/http/message.h"
#include "web/http/router.h"

namespace quelbix::server {

struct HttpSettings {
    std::size_t max_head = 16u << 10;  // bytes of a request line and its headers
    std::size_t max_header_lines = 100;
    std::chrono::milliseconds head_time{10'000};
    std::chrono::milliseconds body_time{60'000};
    std::chrono::milliseconds idle_time{30'000};
    std::chrono::milliseconds write_time{60'000};
    std::chrono::milliseconds stop_time{4'000};  // for requests in flight when stopped
    std::size_t max_connections = 4096;
    std::size_t max_idle = 512;
    int backlog = 1024;
    int threads = 64;    // handlers that may wait
    int io_threads = 0;  // reading and writing; 0: as many as cores (2 at least)
    // The address of the proxy in front (nginx) whose X-Forwarded-For is
    // believed; empty: none is.
    std::string trusted_proxy;
    // Where the request log's lines go; standard error when unset.
    std::function<void(std::string_view line)> log;
};

class HttpServer {
public:
    explicit HttpServer(HttpSettings settings = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Settings may change until the server listens.
    HttpSettings& settings();
    RouteTable& routes();

    // What every answer goes through, in this order: a handler that threw
    // (the answer is reset to a 500 first), an answer of status 400 or more
    // (also those the server gives itself: its `problem` says why), and
    // every answer. A 429 without Retry-After gets one.
    using ExceptionHandler = std::function<void(const Request&, Response&, std::exception_ptr)>;
    void set_exception_handler(ExceptionHandler handler);
    void set_error_handler(Handler handler);
    void set_post_routing_handler(Handler handler);

    // Binds to `host` (an address or a name) and `port` (0: any free one) and
    // starts listening; the port, or -1 with `error` saying why ("in use").
    int bind(const std::string& host, int port, std::string& error);
    int bind_to_any_port(const std::string& host);
    bool bind_to_port(const std::string& host, int port);

    // Serves until stop(). True when every request in flight had ended by
    // the stop's deadline; false when some handler still ran (its threads
    // are left to it).
    bool listen_after_bind();
    // From any thread, also before listen_after_bind (which then returns at
    // once).
    void stop();

    struct State;  // the insides, in http_server.cpp

private:
    std::shared_ptr<State> state_;
};

}  // namespace quelbix::server
