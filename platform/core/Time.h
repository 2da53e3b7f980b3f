// platform/core/Time.h — game time, real time and the time scale, kept as exact tick counts.
//
// One tick is 1/600000 s, so the headless frame (1/30 s = 20000 ticks), the physics step
// (0.02 s = 12000 ticks) and every wait the game uses are whole numbers: a wait of 0.5 s at
// 30 frames per second ends exactly 15 frames later.
#pragma once
#include <cstdint>

class Time {
public:
    static constexpr std::int64_t kTicksPerSecond = 600000;
    static constexpr std::int64_t kPhysicsStepTicks = 12000;
    static constexpr float kPhysicsStep = 0.02f;

    // The whole ticks a delay of that many seconds lasts: ceil(seconds × kTicksPerSecond), in double.
    // Past kLongestTicks either way (some 240000 years) it is kLongestTicks: a delay that never
    // ends, which a tick count can still be added to.
    static std::int64_t ToTicks(double seconds);
    static constexpr std::int64_t kLongestTicks = std::int64_t{1} << 62;

    // readings for the current frame
    float Seconds() const { return static_cast<float>(gameTicks) / kTicksPerSecond; } // game time
    float DeltaTime() const { return static_cast<float>(deltaTicks) / kTicksPerSecond; }
    float UnscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTicks) / kTicksPerSecond; }
    float RealTime() const { return static_cast<float>(realTicks) / kTicksPerSecond; }
    float TimeScale() const { return timeScale; }
    std::int64_t FrameCount() const { return frameCount; }
    std::int64_t GameTicks() const { return gameTicks; }
    std::int64_t RealTicks() const { return realTicks; }
    std::int64_t DeltaTicks() const { return deltaTicks; }
    std::int64_t UnscaledDeltaTicks() const { return unscaledDeltaTicks; }
    int TargetFrameRate() const { return targetFrameRate; }

    // settings
    void SetTimeScale(float scale) { timeScale = scale < 0.0f ? 0.0f : scale; }
    void SetTargetFrameRate(int fps) { targetFrameRate = fps; }

    // Moves the clocks on by one frame of the given real duration.
    void BeginFrame(std::int64_t realFrameTicks);
    // Physics steps owed for this frame's game time, taken from the accumulator.
    int TakePhysicsSteps();

private:
    std::int64_t gameTicks = 0;
    std::int64_t realTicks = 0;
    std::int64_t deltaTicks = 0;
    std::int64_t unscaledDeltaTicks = 0;
    std::int64_t physicsAccumulator = 0;
    std::int64_t frameCount = 0;
    float timeScale = 1.0f;
    int targetFrameRate = -1;
};
