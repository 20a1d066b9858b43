/*
 * Blocks SIGINT and SIGTERM and takes them synchronously on a thread of its own through sigwait.
 * The first such signal either exits at once with the status set by exit_on_stop, or runs the
 * callback given to on_stop and then allows the grace period before ending the program. The
 * destructor marks the end and then wakes that thread with its own SIGTERM.
 */
#include "web/http/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

namespace quelbix::server {
namespace {

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void StopSignals::block() {
    const sigset_t set = stop_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(std::chrono::milliseconds grace) : grace_(grace) {
    // The signals are blocked before the thread starts, so that thread, and any thread this one
    // creates afterwards, inherits the mask.
    block();
    thread_ = std::thread([this] { wait(); });
}

StopSignals::~StopSignals() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    // The thread waits for a signal until it gets one: this one ends it.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

bool StopSignals::requested() {
    std::lock_guard lock(mutex_);
    return requested_;
}

void StopSignals::on_stop(std::function<void()> stop) {
    std::unique_lock lock(mutex_);
    if (requested_ && !ending_) {
        lock.unlock();
        stop();
        return;
    }
    stop_ = std::move(stop);
    exit_status_ = -1;
}

void StopSignals::exit_on_stop(int status) {
    std::lock_guard lock(mutex_);
    if (requested_ && !ending_) std::_Exit(status);
    exit_status_ = status;
}

void StopSignals::wait() {
    const sigset_t set = stop_set();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    std::function<void()> stop;
    {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        requested_ = true;
        // std::_Exit ends the process without running destructors or atexit handlers.
        if (exit_status_ >= 0) std::_Exit(exit_status_);
        stop = stop_;
    }
    if (stop) stop();
    // However the stop goes, the program ends within its grace.
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, grace_, [this] { return ending_; })) {
        std::fputs("quelbix-server: not stopped in time; ending now\n", stderr);
        std::_Exit(1);
    }
}

}  // namespace quelbix::server
