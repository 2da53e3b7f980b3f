// A short-lived effect's own removal: its object goes in the first frame at or past the lifetime
// the scene writes, counted from its start step, from any start frame. "lifetime": 0.3 lasts the
// 0.3 s written there; kept as the float a little above it, it took a frame more.
#include <gtest/gtest.h>

#include <string>

#include "support/TestWorld.h"

namespace {

TEST(TimedDestroy, RemovesItsObjectInTheFirstFrameAtOrPastItsLifetime) {
    struct Lifetime {
        const char* seconds; // as the scene writes it
        int frames;          // after the frame its start step runs in
    };
    const Lifetime lifetimes[] = {{"0.05", 2}, {"0.3", 9}, {"0.4", 12}, {"1", 30}, {"1.5", 45}, {"0.41", 13}};
    for (const long long startFrame : {2LL, 65LL, 67LL, 80LL, 82LL, 95LL, 97LL, 3000LL}) {
        for (const Lifetime& lifetime : lifetimes) {
            SCOPED_TRACE(std::string(lifetime.seconds) + " s from frame " + std::to_string(startFrame));
            TestWorld world;
            world.Frames(static_cast<int>(startFrame));
            world.Load(
                R"({"objects": [{"name": "Flash", "components": [{"type": "TimedDestroy", "lifetime": )" +
                std::string(lifetime.seconds) + "}]}]}");
            world.Frame(); // its start step times it
            int frames = 0;
            while (world.GetScene().Find("Flash") && frames < 1000) {
                world.Frame();
                ++frames;
            }
            EXPECT_EQ(frames, lifetime.frames);
        }
    }
}

} // namespace
