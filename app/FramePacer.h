// app/FramePacer.h — the window's clock: each frame's real duration, and when the next frame is
// due so that the loop can sleep to it instead of spinning.
#pragma once
#include <chrono>
#include <cstdint>

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // The frame rate held when the game sets no target.
    static constexpr int kUntargetedFrameRate = 60;

    // The real time since the previous frame began, in engine ticks. The first frame counts as
    // 1/30 s; a stall counts as at most 0.1 s, so it is one long frame and not a burst of physics
    // steps; two frames never come less than a tick apart.
    std::int64_t FrameTicks(Clock::time_point now);
    // When the next frame is due at the given target (0 or less: no target). A loop that fell
    // more than a frame behind starts the count again from now rather than rushing to catch up.
    Clock::time_point NextFrameDue(Clock::time_point now, int targetFrameRate);

private:
    bool started = false;
    Clock::time_point last;
    Clock::time_point due;
};
