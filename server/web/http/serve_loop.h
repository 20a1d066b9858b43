// Stopping an httplib server safely. Its stop() does nothing before the
// accept loop has started, so a stop that comes that early (a signal at
// start-up, a test that ends at once) would leave the loop running for
// ever: the stop is repeated until the loop has ended.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quelbix::server {

inline void stop_until_ended(httplib::Server& http, const std::atomic<bool>& ended) {
    while (!ended.load()) {
        http.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The accept loop of a bound server on a thread of its own, stopped and
// joined by stop() or at the end of its scope.
class ServeLoop {
public:
    explicit ServeLoop(httplib::Server& http)
        : http_(http), thread_([this] {
              http_.listen_after_bind();
              ended_ = true;
          }) {}
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;
    ~ServeLoop() { stop(); }

    void stop() {
        if (!thread_.joinable()) return;
        stop_until_ended(http_, ended_);
        thread_.join();
    }

private:
    httplib::Server& http_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace quelbix::server
