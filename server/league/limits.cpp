#include "league/limits.h"

#include "db/league_db.h"
#include "league/clock.h"

namespace quelbix::server {

bool RateLimiter::admit(const std::string& key) {
    if (shared_) return shared_->count_upload(key, per_minute_, epoch_seconds());
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto& times = recent_[key];
    while (!times.empty() && now - times.front() > std::chrono::minutes(1)) times.pop_front();
    if (static_cast<int>(times.size()) >= per_minute_) return false;
    times.push_back(now);
    return true;
}

}  // namespace quelbix::server
