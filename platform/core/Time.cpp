// platform/core/Time.cpp
#include "platform/core/Time.h"

#include <cmath>

// A delay ends at the first tick at or past it: 0.3f (a little over 0.3) is 180001 ticks, and the
// frame that ends it is the first whose time reaches that.
std::int64_t Time::ToTicks(double seconds) {
    const double ticks = std::ceil(seconds * static_cast<double>(kTicksPerSecond));
    constexpr double longest = static_cast<double>(kLongestTicks);
    if (std::isnan(ticks) || ticks >= longest) {
        return kLongestTicks;
    }
    return ticks <= -longest ? -kLongestTicks : static_cast<std::int64_t>(ticks);
}

void Time::BeginFrame(std::int64_t realFrameTicks) {
    ++frameCount;
    unscaledDeltaTicks = realFrameTicks;
    deltaTicks = timeScale == 1.0f
                     ? realFrameTicks
                     : static_cast<std::int64_t>(std::llround(realFrameTicks * double(timeScale)));
    realTicks += realFrameTicks;
    gameTicks += deltaTicks;
    physicsAccumulator += deltaTicks;
}

int Time::TakePhysicsSteps() {
    const int steps = static_cast<int>(physicsAccumulator / kPhysicsStepTicks);
    physicsAccumulator -= steps * kPhysicsStepTicks;
    return steps;
}
