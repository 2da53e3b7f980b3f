// How long what is drawn and heard lasts: particles, an emitter that does not loop, trail points,
// headless voices and timed removals. Each ends in the first frame at or past its length counted
// in ticks, from any start frame: lengths kept as float seconds, or added up frame by frame in
// floats, ended a frame late (a 1.5 s emitter played 46 frames, a 0.1 s sound 4).
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Time.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "support/TestWorld.h"

namespace {

constexpr std::int64_t kFrame = Time::kTicksPerSecond / 30;
const long long kStartFrames[] = {2, 65, 67, 80, 82, 95, 97, 3000};

// A length in seconds and the frames it lasts at 30 frames a second.
struct Length {
    const char* seconds; // as a scene writes it
    int frames;
};
const Length kLengths[] = {{"0.05", 2}, {"0.3", 9}, {"0.4", 12},  {"1.2", 36},
                           {"1.5", 45}, {"2", 60},  {"0.41", 13}, {"5", 150}};

std::string Trace(long long startFrame, const Length& length) {
    return std::string(length.seconds) + " s from frame " + std::to_string(startFrame);
}

// An emitter that plays once for `duration` and, from a duration of 0.05 s, sends out one
// particle in the first frame after Play().
ParticleSystem& LoadEmitter(TestWorld& world, const std::string& duration, const std::string& lifetime) {
    world.Load(R"({"objects": [{"name": "Emitter", "components": [{"type": "ParticleSystem",
        "loop": false, "playOnAwake": false, "emissionRate": 45,
        "duration": )" +
               duration + R"(, "startLifetime": )" + lifetime + "}]}]}");
    return world.Get<ParticleSystem>("Emitter");
}

// Frames until `done` holds, counting the one in which it first does.
template <class Done> int FramesUntil(TestWorld& world, Done done) {
    int frames = 0;
    while (!done() && frames < 1000) {
        world.Frame();
        ++frames;
    }
    return frames;
}

TEST(EffectTiming, AnEmitterThatDoesNotLoopStopsInTheFirstFrameAtOrPastItsDuration) {
    for (const long long startFrame : kStartFrames) {
        for (const Length& length : kLengths) {
            SCOPED_TRACE(Trace(startFrame, length));
            TestWorld world;
            ParticleSystem& emitter = LoadEmitter(world, length.seconds, "1");
            world.Frames(static_cast<int>(startFrame));
            emitter.Play();
            EXPECT_EQ(FramesUntil(world, [&] { return !emitter.IsPlaying(); }), length.frames);
        }
    }
}

TEST(EffectTiming, AParticleIsGoneInTheFirstFrameAtOrPastItsLifetime) {
    for (const long long startFrame : kStartFrames) {
        for (const Length& length : kLengths) {
            SCOPED_TRACE(Trace(startFrame, length));
            TestWorld world;
            ParticleSystem& emitter = LoadEmitter(world, "0.05", length.seconds);
            world.Frames(static_cast<int>(startFrame));
            emitter.Play();
            world.Frame();
            ASSERT_EQ(emitter.Particles().size(), 1u) << "one particle, sent out in the first frame";
            // born at age 0, it goes in the frame its age reaches the lifetime
            EXPECT_EQ(FramesUntil(world, [&] { return emitter.Particles().empty(); }), length.frames);
        }
    }
}

TEST(EffectTiming, ATrailHoldsThePointsOfExactlyItsTimeBehindAMovingObject) {
    for (const long long startFrame : kStartFrames) {
        for (const Length& length : kLengths) {
            SCOPED_TRACE(Trace(startFrame, length));
            TestWorld world;
            world.Load(R"({"objects": [{"name": "Comet", "components": [{"type": "TrailRenderer", "time": )" +
                       std::string(length.seconds) + "}]}]}");
            world.Frames(static_cast<int>(startFrame));
            TrailRenderer& trail = world.Get<TrailRenderer>("Comet");
            trail.Clear(); // the point it left standing still
            Transform& comet = world.Get("Comet").GetTransform();
            // a new point every frame; each lives `time`, so that many frames' points stay
            for (int frame = 1; frame <= length.frames + 4; ++frame) {
                comet.SetPosition({static_cast<float>(frame), 0.0f, 0.0f});
                world.Frame();
                EXPECT_EQ(trail.Points().size(), static_cast<std::size_t>(std::min(frame, length.frames)))
                    << "after " << frame << " frames of movement";
            }
        }
    }
}

TEST(EffectTiming, AHeadlessVoiceEndsInTheFirstFrameAtOrPastItsClipAtItsPitch) {
    struct Voice {
        int samples; // at 44100 a second
        float pitch;
        int frames;
    };
    const Voice voices[] = {{4410, 1.0f, 3},   {13230, 1.0f, 9},   {29400, 1.0f, 20},
                            {44100, 1.0f, 30}, {66150, 1.0f, 45},  {88200, 2.0f, 30},
                            {44100, 1.5f, 20}, {44100, 0.75f, 40}, {1, 1.0f, 1}};
    for (const long long startFrame : {0LL, 65LL, 67LL, 3000000LL}) {
        for (const Voice& v : voices) {
            SCOPED_TRACE(std::to_string(v.samples) + " samples at pitch " + std::to_string(v.pitch) +
                         " from frame " + std::to_string(startFrame));
            AudioSystem audio;
            AudioClip clip;
            clip.samples.assign(static_cast<std::size_t>(v.samples), 0.0f);
            audio.SetClock(startFrame * kFrame);
            const int voice = audio.Start(clip, v.pitch, 1.0f, false, false);
            int frames = 0;
            while (audio.IsPlaying(voice) && frames < 1000) {
                ++frames;
                audio.SetClock((startFrame + frames) * kFrame);
            }
            EXPECT_EQ(frames, v.frames);
        }
    }
}

} // namespace
