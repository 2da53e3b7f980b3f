#include "server/RateLimiter.h"

#include <functional>

namespace {
constexpr auto window = std::chrono::seconds(1);
}

RateLimiter::Clock::duration RateLimiter::Admit(const std::string& key, Clock::time_point now) {
    Shard& shard = shards[std::hash<std::string>{}(key) % shardCount];
    const std::lock_guard lock(shard.mutex);
    SweepIfDue(shard, now);
    std::deque<Clock::time_point>& times = shard.recent[key];
    // `now` is read before the lock: a report that lost the race to it counts at the winner's
    // time, so the times stay in order and no wait is longer than the window
    if (!times.empty() && now < times.back())
        now = times.back();
    while (!times.empty() && now - times.front() >= window)
        times.pop_front();
    if (static_cast<int>(times.size()) >= perSecond)
        return times.front() + window - now;
    times.push_back(now);
    return Clock::duration::zero();
}

// Tokens quiet for a whole second are forgotten, so memory follows the reports of the last
// second, not every token ever seen.
void RateLimiter::SweepIfDue(Shard& shard, Clock::time_point now) {
    if (now - shard.lastSweep < window)
        return;
    shard.lastSweep = now;
    std::erase_if(shard.recent, [&](const auto& entry) {
        return entry.second.empty() || now - entry.second.back() >= window;
    });
}
