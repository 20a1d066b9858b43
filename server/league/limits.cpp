/*
 * Rations uploads per key over a sliding minute, either in this process or through the league's
 * database when one is shared, and slows repeated failed logins with a doubling wait. RateLimiter
 * keeps, per key, the arrival times of the last minute's files and drops the expired ones before
 * each count. LoginLimiter keeps a failure count and a no-attempt-before time per "name:" and
 * "address:" key. Each class guards its map with its own mutex.
 */
#include "league/limits.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "db/league_db.h"
#include "league/clock.h"

namespace quelbix::server {

Admission RateLimiter::admit(const std::string& key, int files) {
    if (shared_) {
        // With a shared database the count and the verdict come wholly from it, so every server
        // sharing the league counts against one allowance; the in-memory deques are not touched.
        const LeagueDb::Allowance a = shared_->count_uploads(key, files, per_minute_, epoch_seconds());
        return {a.admitted, a.retry_after};
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto& times = recent_[key];
    while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) times.pop_front();
    // A negative file count is taken as zero, so it never lowers the count.
    const std::size_t wanted = times.size() + static_cast<std::size_t>(std::max(files, 0));
    if (wanted > static_cast<std::size_t>(per_minute_)) {
        // Room comes when enough of the oldest leave the minute.
        const std::size_t over = wanted - static_cast<std::size_t>(per_minute_);
        // When the files alone exceed the allowance, no number of leaving arrivals frees enough,
        // and a full minute is answered.
        if (over > times.size()) return {false, 60};
        const auto free_at = times[over - 1] + std::chrono::minutes(1);
        const double seconds = std::chrono::duration<double>(free_at - now).count();
        // Rounded up and at least 1, so a retry after the answer is never early.
        return {false, std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds)))};
    }
    for (int i = 0; i < files; ++i) times.push_back(now);
    // Only a zero-file call on an empty key gets here with nothing recorded; its entry is dropped
    // so that empty deques do not pile up.
    if (times.empty()) recent_.erase(key);
    return {};
}

long long LoginLimiter::wait_of(const std::string& key, Clock::time_point now) const {
    const auto it = failures_.find(key);
    if (it == failures_.end() || it->second.until <= now) return 0;
    // Rounded up: an answer of "try again in 1 s" is never early.
    return std::chrono::ceil<std::chrono::seconds>(it->second.until - now).count();
}

long long LoginLimiter::wait(const std::string& name, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return std::max(wait_of("name:" + name, now), wait_of("address:" + address, now));
}

void LoginLimiter::count_failure(const std::string& key, Clock::time_point now) {
    if (failures_.size() >= max_entries && !failures_.count(key)) {
        // The entries whose wait ended longest ago make room.
        std::vector<std::pair<Clock::time_point, std::string>> ended;
        for (const auto& [k, f] : failures_) ended.emplace_back(f.until, k);
        std::sort(ended.begin(), ended.end());
        // A quarter of the entries plus one go, the earliest wait ends first; entries that never
        // reached a wait hold a default time and sort before the rest.
        for (std::size_t i = 0; i < ended.size() / 4 + 1; ++i) failures_.erase(ended[i].second);
    }
    Failures& f = failures_[key];
    ++f.count;
    // Example: failures one to four set no wait; the fifth sets 2 s, the sixth 4 s, the seventh 8
    // s, and so on until 3600 s caps it.
    if (f.count < free_failures) return;
    auto wait = first_wait;
    for (int i = free_failures; i < f.count && wait < longest_wait; ++i) wait *= 2;
    f.until = now + std::min(wait, longest_wait);
}

void LoginLimiter::failed(const std::string& name, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    count_failure("name:" + name, now);
    count_failure("address:" + address, now);
}

void LoginLimiter::succeeded(const std::string& name, const std::string& address) {
    std::lock_guard lock(mutex_);
    // A success clears both keys, so the address's count from other names goes too.
    failures_.erase("name:" + name);
    failures_.erase("address:" + address);
}

}  // namespace quelbix::server
