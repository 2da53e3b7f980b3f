// app/FramePacer.cpp
#include "app/FramePacer.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace {
constexpr std::int64_t kFirstFrameTicks = Time::kTicksPerSecond / 30;
constexpr std::int64_t kLongestFrameTicks = Time::kTicksPerSecond / 10;

std::int64_t ToTicks(FramePacer::Clock::duration d) {
    // Multiplied before dividing: 16667 microseconds divided by a million first would be 0.
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count() * Time::kTicksPerSecond / 1000000;
}
} // namespace

std::int64_t FramePacer::FrameTicks(Clock::time_point now) {
    if (!started) {
        started = true;
        last = due = now;
        return kFirstFrameTicks;
    }
    const std::int64_t ticks = std::clamp(ToTicks(now - last), std::int64_t(1), kLongestFrameTicks);
    last = now;
    return ticks;
}

FramePacer::Clock::time_point FramePacer::NextFrameDue(Clock::time_point now, int targetFrameRate) {
    const int rate = targetFrameRate > 0 ? targetFrameRate : kUntargetedFrameRate;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(1000000 / rate));
    if (!started) {
        started = true;
        last = due = now;
    }
    // Counted from the previous due time and not from now, so a late wake-up does not add up: at
    // 60 a second, waking 2 ms late still leaves the next frame due 16666 microseconds after the
    // last due time.
    due += period;
    if (due < now - period) {
        due = now;
    }
    return due;
}
