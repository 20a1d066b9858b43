// The league's HTTP interface on cpp-httplib: pages for everyone (events,
// leaderboards, results), upload links and the JSON API. Each handler reads
// the request, checks who sends it and what the event allows, calls the
// league service once and writes the answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <span>
#include <string>

#include <httplib.h>

#include "league_service.h"
#include "standings_routes.h"

namespace quelbix::server {

struct ServerLimits {
    std::size_t max_body = 4u << 20;  // bytes of one request
    std::size_t max_files = 10;       // files in one upload request
    int uploads_per_minute = 30;      // per upload token
};

// Uploads per token in the last minute: counted in memory, or in the
// league's database when several servers share the league.
class RateLimiter {
public:
    explicit RateLimiter(int per_minute, LeagueDb* shared = nullptr) : per_minute_(per_minute), shared_(shared) {}
    // Counts one upload of `key`; false when the minute's allowance is spent.
    bool admit(const std::string& key);

private:
    int per_minute_;
    LeagueDb* shared_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> recent_;
};

// The JSON API's routes, as server/openapi.json describes them: method and
// path template ("GET", "/api/v1/events/{id}/leaderboard").
struct ApiRoute {
    const char* method;
    const char* path;
};
std::span<const ApiRoute> api_routes();

// Registers every route, the response headers every answer carries and one
// log line per request on standard error (method, path, status,
// milliseconds; never a token). While the league's database cannot be
// reached every route answers 503 with Retry-After.
void mount_routes(httplib::Server& http, LeagueService& league, const ServerLimits& limits, RateLimiter& limiter,
                  const EmbedSettings& embed = {});

}  // namespace quelbix::server
