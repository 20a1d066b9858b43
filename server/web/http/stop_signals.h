// SIGINT and SIGTERM, taken by a thread of their own. The program blocks
// them before anything else it does (block(), from a constructor that runs
// before main), so that a signal that comes while it starts is handled like
// one that comes later, never the default end by the signal.
//
// What a signal does is the program's to say: on_stop(f) calls f on the
// signal's thread (at once, if a signal came before); whatever f starts,
// the program ends at most `grace` after the signal (status 1 if it had not
// ended by itself). exit_on_stop(status) ends it at once, for the commands
// that only change the league and exit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quelbix::server {

class StopSignals {
public:
    // Blocks SIGINT and SIGTERM in the calling thread and the threads it
    // starts afterwards.
    static void block();

    explicit StopSignals(std::chrono::milliseconds grace = std::chrono::milliseconds(4800));
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a stop signal came.
    bool requested();
    void on_stop(std::function<void()> stop);
    void exit_on_stop(int status);

private:
    void wait();

    std::chrono::milliseconds grace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false, ending_ = false;
    int exit_status_ = -1;  // -1: call stop_ instead
    std::function<void()> stop_;
    std::thread thread_;
};

}  // namespace quelbix::server
