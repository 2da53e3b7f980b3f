// tests/services/LaterFrameQueueTest.cpp — when a game-services client's answers become due: never
// in the frame that asked, after the delay when there is one, and in the order they were held.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/services/LaterFrameQueue.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
constexpr std::int64_t kFrame = Time::kTicksPerSecond / 30;
constexpr double kFrameSeconds = 1.0 / 30.0;

// The Update() (counted from 1) at which each item first comes out; 0 for never within `updates`.
std::vector<int> DueAt(LaterFrameQueue<int>& queue, int updates, std::size_t items) {
    std::vector<int> at(items, 0);
    for (int update = 1; update <= updates; ++update) {
        queue.Tick(update * kFrame);
        for (const int item : queue.TakeDue()) {
            at[static_cast<std::size_t>(item)] = update;
        }
    }
    return at;
}

TEST(LaterFrameQueueTest, AnAnswerIsDueFromTheSecondUpdateAfterTheAsking) {
    LaterFrameQueue<int> queue;
    queue.HoldFromNow(0); // asked before the first Update
    EXPECT_THAT(DueAt(queue, 5, 1), ElementsAre(2));

    // asked in the middle of Update 3, after it ticked: not in 3 or 4
    LaterFrameQueue<int> during;
    for (int update = 1; update <= 3; ++update) {
        during.Tick(update * kFrame);
    }
    during.HoldFromNow(0);
    std::vector<int> at;
    for (int update = 4; update <= 7; ++update) {
        during.Tick(update * kFrame);
        if (!during.TakeDue().empty()) {
            at.push_back(update);
        }
    }
    EXPECT_THAT(at, ElementsAre(5));
}

TEST(LaterFrameQueueTest, ADelayCountsFromTheFirstUpdateAfterTheAsking) {
    struct Case {
        double delay;
        int dueAt;
    };
    // 0.5 s at 30 fps is 15 frames after the first one (which the rounding of ticks must not lose)
    const Case cases[] = {{0.0, 2}, {kFrameSeconds, 2}, {2 * kFrameSeconds, 3}, {0.5, 16}, {0.51, 17}};
    for (const Case& c : cases) {
        LaterFrameQueue<int> queue;
        queue.HoldFromNow(0, c.delay);
        EXPECT_THAT(DueAt(queue, 40, 1), ElementsAre(c.dueAt)) << c.delay;
    }
}

// Counted in ticks, a delay ends in the first Update at or past it however long the run has been
// going; real time held as double seconds needed a slack to keep 15 frames equal to 0.5 s.
TEST(LaterFrameQueueTest, ADelayEndsInTheFirstUpdateAtOrPastItFromAnyStartFrame) {
    struct Case {
        double delay;
        int frames; // after the first Update that follows the asking
    };
    const Case cases[] = {{0.5, 15}, {1.2, 36}, {0.51, 16}, {2.7, 81}, {0.05, 2}};
    for (const long long startFrame : {0LL, 1LL, 65LL, 67LL, 80LL, 82LL, 95LL, 97LL, 3000000LL}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.delay) + " s from frame " + std::to_string(startFrame));
            LaterFrameQueue<int> queue;
            queue.Tick(startFrame * kFrame);
            queue.HoldFromNow(0, c.delay);
            queue.Tick((startFrame + 1) * kFrame); // the delay starts here
            int frames = 0;
            while (queue.TakeDue().empty() && frames < 1000) {
                ++frames;
                queue.Tick((startFrame + 1 + frames) * kFrame);
            }
            EXPECT_EQ(frames, c.frames);
        }
    }
}

TEST(LaterFrameQueueTest, AnswersLeaveInTheOrderHeldAndOneNotDueHoldsBackTheRest) {
    LaterFrameQueue<int> queue;
    queue.Tick(kFrame);
    queue.Tick(2 * kFrame);
    queue.Hold(0, queue.Frame()); // asked just now: due at Update 4
    queue.Hold(1, 0);             // asked long ago, but after 0 in line
    queue.Hold(2, 1);
    std::vector<std::vector<int>> taken;
    for (int update = 3; update <= 5; ++update) {
        queue.Tick(update * kFrame);
        taken.push_back(queue.TakeDue());
    }
    EXPECT_THAT(taken[0], IsEmpty());
    EXPECT_THAT(taken[1], ElementsAre(0, 1, 2));
    EXPECT_THAT(taken[2], IsEmpty());
    EXPECT_TRUE(queue.Empty());
}
} // namespace
