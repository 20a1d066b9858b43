#include "league/limits.h"

#include <algorithm>
#include <cmath>

#include "db/league_db.h"
#include "league/clock.h"

namespace quelbix::server {

Admission RateLimiter::admit(const std::string& key, int files) {
    if (shared_) {
        const LeagueDb::Allowance a = shared_->count_uploads(key, files, per_minute_, epoch_seconds());
        return {a.admitted, a.retry_after};
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto& times = recent_[key];
    while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) times.pop_front();
    const std::size_t wanted = times.size() + static_cast<std::size_t>(std::max(files, 0));
    if (wanted > static_cast<std::size_t>(per_minute_)) {
        // Room comes when enough of the oldest leave the minute.
        const std::size_t over = wanted - static_cast<std::size_t>(per_minute_);
        if (over > times.size()) return {false, 60};
        const auto free_at = times[over - 1] + std::chrono::minutes(1);
        const double seconds = std::chrono::duration<double>(free_at - now).count();
        return {false, std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds)))};
    }
    for (int i = 0; i < files; ++i) times.push_back(now);
    if (times.empty()) recent_.erase(key);
    return {};
}

}  // namespace quelbix::server
