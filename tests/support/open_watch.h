// Whether a path was opened, by this process or any other, while it was
// watched: a FIFO that is opened releases a writer waiting on it, so a
// FIFO named among a round's files must never be.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace quelbix::testing {

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) watching_ = inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return watching_; }
    // An open was recorded since the watch began (events are queued as the
    // open happens, so nothing is waited for).
    bool opened() const {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        return n > 0;
    }

private:
    int fd_;
    bool watching_ = false;
};

// Bytes this process has read through read() and its kin so far.
inline long long bytes_read_by_this_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace quelbix::testing
