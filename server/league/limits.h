// What one request and one upload link may send: the body's size, the files
// in one upload, and uploads per link and minute, counted in memory or, when
// several servers share the league, in its database.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace quelbix::server {

class LeagueDb;

struct ServerLimits {
    std::size_t max_body = 4u << 20;  // bytes of one request
    std::size_t max_files = 10;       // files in one upload request
    int uploads_per_minute = 30;      // per upload token
};

// Uploads per token in the last minute.
class RateLimiter {
public:
    // In memory; or in `shared`'s database, which every server of the
    // league counts in.
    explicit RateLimiter(int per_minute, LeagueDb* shared = nullptr) : per_minute_(per_minute), shared_(shared) {}
    // Counts one upload of `key`; false when the minute's allowance is spent.
    bool admit(const std::string& key);

private:
    int per_minute_;
    LeagueDb* shared_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> recent_;
};

}  // namespace quelbix::server
