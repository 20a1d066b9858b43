// What one request and one upload link may send: the body's size, the files
// in one upload, and uploads per link and minute, counted in files, in
// memory or, when several servers share the league, in its database.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace quelbix::server {

class LeagueDb;

struct ServerLimits {
    std::size_t max_body = 4u << 20;  // bytes of one upload request's body
    std::size_t max_files = 10;       // files in one upload request
    int uploads_per_minute = 30;      // files per upload token
};

// Whether a link may send these files now, and if not, in how many
// seconds enough of its minute's allowance is free again.
struct Admission {
    bool admitted = true;
    int64_t retry_after = 0;
};

// Uploads (files) per token in the last minute.
class RateLimiter {
public:
    // In memory; or in `shared`'s database, which every server of the
    // league counts in.
    explicit RateLimiter(int per_minute, LeagueDb* shared = nullptr) : per_minute_(per_minute), shared_(shared) {}
    // Counts `files` uploads of `key`; refused, and not counted, when they
    // do not fit in the minute's allowance.
    Admission admit(const std::string& key, int files = 1);

private:
    int per_minute_;
    LeagueDb* shared_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> recent_;
};

// Failed logins, counted per account name and per client address. After
// `free_failures` failures in a row each further attempt waits, the wait
// doubling with each failure from `first_wait` up to `longest_wait`; the
// attempt is then refused without the password being looked at. A success
// forgets the account's and the address's failures. Kept in memory, at most
// `max_entries` names and addresses (those whose wait ended longest ago
// go first).
class LoginLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int free_failures = 5;
    static constexpr std::chrono::seconds first_wait{2};
    static constexpr std::chrono::seconds longest_wait{3600};
    static constexpr std::size_t max_entries = 20000;

    // Whole seconds until `name` may try again from `address` (0: now).
    long long wait(const std::string& name, const std::string& address, Clock::time_point now);
    void failed(const std::string& name, const std::string& address, Clock::time_point now);
    void succeeded(const std::string& name, const std::string& address);

private:
    struct Failures {
        int count = 0;
        Clock::time_point until;  // no attempt before this
    };
    void count_failure(const std::string& key, Clock::time_point now);
    long long wait_of(const std::string& key, Clock::time_point now) const;
    std::mutex mutex_;
    std::map<std::string, Failures> failures_;  // "name:" or "address:" and the name or address
};

}  // namespace quelbix::server
