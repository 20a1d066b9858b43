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

}  // namespace quelbix::server
