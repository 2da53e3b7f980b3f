// tests/online/RateLimiterTest.cpp — the service's ten reports a second per token, with times the
// test sets: the window slides, and reports that reach the limiter out of the order of their
// clock readings (threads racing to its lock) never make a wait longer than the window.
#include <gtest/gtest.h>

#include <chrono>

#include "server/RateLimiter.h"

namespace {
using namespace std::chrono_literals;
const RateLimiter::Clock::time_point t0 = RateLimiter::Clock::time_point{} + 1h;

TEST(RateLimiter, TheEleventhReportInASecondWaitsUntilTheFirstLeavesTheWindow) {
    RateLimiter limiter(10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(limiter.Admit("a", t0 + i * 10ms), RateLimiter::Clock::duration::zero()) << i;
    }
    EXPECT_EQ(limiter.Admit("a", t0 + 500ms), 500ms);
    EXPECT_EQ(limiter.Admit("b", t0 + 500ms), RateLimiter::Clock::duration::zero()); // its own count
    EXPECT_EQ(limiter.Admit("a", t0 + 1s), RateLimiter::Clock::duration::zero());
}

TEST(RateLimiter, AReportThatReadTheClockBeforeTheOthersWaitsNoLongerThanTheWindow) {
    RateLimiter limiter(10);
    for (int i = 0; i < 10; ++i) {
        limiter.Admit("a", t0 + 5ms);
    }
    // read the clock at t0, reached the lock after the ten above
    const RateLimiter::Clock::duration wait = limiter.Admit("a", t0);
    EXPECT_GT(wait, RateLimiter::Clock::duration::zero());
    EXPECT_LE(wait, 1s);
}

} // namespace
