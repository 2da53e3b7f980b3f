// The window's clock: real frame durations as the engine gets them, and the cadence the loop
// sleeps to.
#include <gtest/gtest.h>

#include "app/FramePacer.h"
#include "platform/core/Time.h"

namespace {
using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

const Clock::time_point kStart = Clock::time_point() + std::chrono::hours(1);

TEST(FramePacer, FramesLastTheirRealTimeWithinLimits) {
    struct Case {
        const char* what;
        milliseconds after; // since the previous frame began
        std::int64_t ticks;
    };
    const Case cases[] = {
        {"a frame on time", milliseconds(33), Time::kTicksPerSecond * 33 / 1000},
        {"a quick frame", milliseconds(5), Time::kTicksPerSecond * 5 / 1000},
        {"a stall of two seconds counts as 0.1 s", milliseconds(2000), Time::kTicksPerSecond / 10},
        {"no time at all is still a tick", milliseconds(0), 1},
    };
    FramePacer pacer;
    Clock::time_point now = kStart;
    EXPECT_EQ(pacer.FrameTicks(now), Time::kTicksPerSecond / 30) << "the first frame";
    for (const Case& c : cases) {
        now += c.after;
        EXPECT_EQ(pacer.FrameTicks(now), c.ticks) << c.what;
    }
}

TEST(FramePacer, FramesAreDueAtTheTargetRateWithoutDriftAndALateLoopStartsAgain) {
    FramePacer pacer;
    pacer.FrameTicks(kStart);
    const auto period = std::chrono::microseconds(1000000 / 30);
    // frames that take 10 ms each are due on a steady beat from the first frame's start
    Clock::time_point now = kStart;
    for (int frame = 1; frame <= 60; ++frame) {
        now += milliseconds(10);
        const Clock::time_point due = pacer.NextFrameDue(now, 30);
        EXPECT_EQ(due, kStart + period * frame) << "frame " << frame;
        now = due;
    }
    // a frame that ends well past its time: the next is due now, and the beat goes on from there
    now += milliseconds(500);
    EXPECT_EQ(pacer.NextFrameDue(now, 30), now);
    EXPECT_EQ(pacer.NextFrameDue(now + milliseconds(1), 30), now + period);
}

TEST(FramePacer, WithoutATargetFramesAreDueAtSixtyPerSecond) {
    FramePacer pacer;
    pacer.FrameTicks(kStart);
    EXPECT_EQ(pacer.NextFrameDue(kStart, 0), kStart + std::chrono::microseconds(1000000 / 60));
    EXPECT_EQ(pacer.NextFrameDue(kStart, -1), kStart + 2 * std::chrono::microseconds(1000000 / 60));
}

} // namespace
