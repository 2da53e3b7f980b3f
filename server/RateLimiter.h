// server/RateLimiter.h — at most N score reports per token in any second, in this process. The
// only state the service keeps; losing it (a restart) only forgets the last second.
#pragma once
#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int perSecond) : perSecond(perSecond) {}

    // Counts a report of `key` at `now`. Returns zero when it may go ahead, otherwise how long
    // until it would be allowed (the report is then not counted).
    Clock::duration Admit(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, std::deque<Clock::time_point>> recent;
        Clock::time_point lastSweep{};
    };
    static constexpr size_t shardCount = 16;

    void SweepIfDue(Shard& shard, Clock::time_point now);

    const int perSecond;
    std::array<Shard, shardCount> shards;
};
