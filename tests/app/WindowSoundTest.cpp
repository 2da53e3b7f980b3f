// Sound through OpenAL Soft's loopback device, which mixes into memory instead of a speaker:
// pitch, overlapping one-shots, the listener volume and looping, heard in the samples themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "support/TestWorld.h"

#if PULLSTAR_HAS_WINDOW
#include "platform/backends/openal/OpenAlOutput.h"

namespace {
// Every test synthesizes sine clips, plays them through one AudioSource and pulls the mixed
// samples back with Listen. No test runs an engine frame, so the sound moves on by exactly the
// stretch each Listen asks for, and the order of Play, Listen and Stop calls is the timeline. The
// samples are then judged by loudness through Rms or by pitch through DominantFrequency, which
// scans with Power. SetUp gives the output to the engine before the scene is loaded and keeps a
// plain pointer for rendering and counting voices.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// The phase comes from the sample index, not from a running sum, so long tones do not drift. The
// length is cut to whole samples: 0.1 s gives 4410.
std::shared_ptr<AudioClip> Tone(const std::string& name, double frequency, double seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = kRate;
    clip->samples.resize(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < clip->samples.size(); ++i) {
        clip->samples[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * frequency * double(i) / kRate));
    }
    return clip;
}

// The strength of one frequency in the samples (Goertzel).
double Power(const std::vector<float>& samples, double frequency) {
    // The recurrence below needs only this one cosine and the last two states, so a single
    // frequency is measured without a full transform.
    const double k = 2.0 * std::cos(2.0 * kPi * frequency / kRate);
    double s1 = 0.0, s2 = 0.0;
    for (const float x : samples) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // This is the squared magnitude, not divided by the length, so values are comparable only
    // within the same samples.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The loudest frequency between 100 Hz and 2 kHz: a coarse scan, then a fine one around its peak.
double DominantFrequency(const std::vector<float>& samples) {
    // Starting below zero lets even silence set a best value: all-zero samples would give 100 and
    // then 97 Hz, not an error, so the pitch test checks Rms first.
    const auto scan = [&](double from, double to, double step) {
        double best = from, bestPower = -1.0;
        for (double f = from; f <= to; f += step) {
            if (const double p = Power(samples, f); p > bestPower) {
                bestPower = p;
                best = f;
            }
        }
        return best;
    };
    // Half a second of sound resolves about 2 Hz, so steps of 2 Hz cannot jump over the peak; the
    // fine scan covers more than one coarse step on either side.
    const double coarse = scan(100.0, 2000.0, 2.0);
    return scan(coarse - 3.0, coarse + 3.0, 0.05);
}

// A full sine of amplitude 0.5 gives about 0.354, well above the 0.05 that counts as heard. Empty
// input gives 0 instead of dividing by zero.
double Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (const float s : samples) {
        sum += double(s) * s;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

class WindowSound : public ::testing::Test {
protected:
    void SetUp() override {
        auto device = OpenAlOutput::OpenLoopback(kRate);
        if (!device) {
            GTEST_SKIP() << "OpenAL Soft's loopback device is not there";
        }
        // The pointer must be taken before the move below, which leaves device empty.
        speaker = device.get();
        world.engine.GetAudio().SetOutput(std::move(device));
        world.Load(R"({"objects": [{"name": "Speaker", "components": [{"type": "AudioSource"}]}]})");
        source = &world.Get<AudioSource>("Speaker");
    }
    // What the speaker gives out over the next stretch of time.
    std::vector<float> Listen(double seconds) { return speaker->Render(static_cast<int>(seconds * kRate)); }

    TestWorld world;
    OpenAlOutput* speaker = nullptr; // owned by the engine's audio system
    AudioSource* source = nullptr;
};

TEST_F(WindowSound, PitchRaisesTheHeardFrequencyByItsRatio) {
    source->clip = Tone("tone", 440.0, 2.0);
    double heard[2] = {0.0, 0.0};
    const float pitches[2] = {1.0f, 1.2f};
    for (int i = 0; i < 2; ++i) {
        source->pitch = pitches[i];
        source->Play();
        Listen(0.05); // past the start of the voice
        const std::vector<float> samples = Listen(0.5);
        EXPECT_GT(Rms(samples), 0.05) << "pitch " << pitches[i] << " is heard";
        heard[i] = DominantFrequency(samples);
        // Without this the first voice would still sound under the second and blur its
        // measurement.
        source->Stop();
    }
    EXPECT_NEAR(heard[0], 440.0, 440.0 * 0.02);
    // The ratio is taken against the measured first tone: 440 Hz at pitch 1.2 should be heard near
    // 528 Hz.
    EXPECT_NEAR(heard[1] / heard[0], 1.2, 1.2 * 0.02) << heard[0] << " Hz and " << heard[1] << " Hz";
}

TEST_F(WindowSound, OneShotsOverlapWhilePlayReplacesTheSourcesOwnClip) {
    source->clip = Tone("music", 220.0, 2.0);
    const auto click = Tone("click", 880.0, 1.0);
    source->Play();
    source->PlayOneShot(click);
    source->PlayOneShot(click);
    Listen(0.01);
    // One voice for the source's own clip and one for each click, although both clicks share one
    // clip.
    EXPECT_EQ(speaker->SoundingVoices(), 3);
    source->Play(); // from the start again, in place of its own clip, not beside it
    Listen(0.01);
    // The clicks last a second and still sound here, so a Play that added a voice would make four.
    EXPECT_EQ(speaker->SoundingVoices(), 3);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(WindowSound, TheListenerVolumeScalesEverythingHeard) {
    source->clip = Tone("tone", 440.0, 3.0);
    source->loop = true;
    source->Play();
    Listen(0.05);
    const double full = Rms(Listen(0.25));
    world.engine.GetAudio().SetListenerVolume(0.5f);
    Listen(0.05); // OpenAL Soft eases gain changes in over a few milliseconds
    // Dividing by the level measured before the change cancels the device's own gain.
    EXPECT_NEAR(Rms(Listen(0.25)) / full, 0.5, 0.03);
    world.engine.GetAudio().SetListenerVolume(0.0f);
    Listen(0.05);
    EXPECT_LT(Rms(Listen(0.25)), 1e-4);
}

TEST_F(WindowSound, LoopingMusicPlaysOnPastItsLengthUntilStopped) {
    // 330 Hz for 0.1 s is 33 whole cycles, so the end meets the start without a jump. The 0.5 s
    // heard below is five times the clip's length.
    source->clip = Tone("music", 330.0, 0.1);
    source->loop = true;
    source->Play();
    Listen(0.5);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_GT(Rms(Listen(0.1)), 0.05);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    Listen(0.02);
    EXPECT_LT(Rms(Listen(0.1)), 1e-4);
}

TEST_F(WindowSound, ANonLoopingClipEndsByItself) {
    source->clip = Tone("blip", 660.0, 0.1);
    source->Play();
    Listen(0.01);
    EXPECT_TRUE(source->IsPlaying());
    // With the 0.01 s above this makes 0.21 s, past the clip's 0.1 s, and nobody calls Stop.
    Listen(0.2);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_LT(Rms(Listen(0.05)), 1e-4);
}

TEST_F(WindowSound, AClipThatCannotSoundIsNeverPlaying) {
    struct Case {
        const char* what;
        std::shared_ptr<AudioClip> clip;
        float pitch;
    };
    const Case cases[] = {
        {"an empty clip", std::make_shared<AudioClip>(), 1.0f},
        {"pitch 0", Tone("tone", 440.0, 1.0), 0.0f},
        {"a negative pitch", Tone("tone", 440.0, 1.0), -1.0f},
    };
    for (const Case& c : cases) {
        source->clip = c.clip;
        source->pitch = c.pitch;
        source->Play();
        Listen(0.01);
        EXPECT_FALSE(source->IsPlaying()) << c.what;
        // The voices are counted too, so a source that merely reports silence while a voice runs
        // would fail.
        EXPECT_EQ(speaker->SoundingVoices(), 0) << c.what;
    }
}

} // namespace
#endif
