// A bound server's serving on a thread of its own, stopped and joined by
// stop() or at the end of its scope (the tests' and the benchmarks' way to
// serve a league in their own process).
#pragma once

#include <thread>

#include "web/http/http_server.h"

namespace quelbix::server {

class ServeLoop {
public:
    explicit ServeLoop(HttpServer& http) : http_(http), thread_([this] { http_.listen_after_bind(); }) {}
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;
    ~ServeLoop() { stop(); }

    void stop() {
        if (!thread_.joinable()) return;
        http_.stop();
        thread_.join();
    }

private:
    HttpServer& http_;
    std::thread thread_;
};

}  // namespace quelbix::server
