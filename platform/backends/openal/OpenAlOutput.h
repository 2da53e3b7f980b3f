// platform/backends/openal/OpenAlOutput.h — the speakers: OpenAL Soft sources with pitch and
// gain, one-shots that overlap, looping music and the listener volume. Clips are uploaded once.
#pragma once
#include <memory>
#include <vector>

#include "platform/audio/AudioSystem.h"

class OpenAlOutput final : public AudioOutput {
public:
    // The system's default device; none when there is no device, which one line on stderr says.
    static std::unique_ptr<OpenAlOutput> OpenDefault();
    // A device that mixes into memory instead of a speaker (tests): mono samples at that rate.
    static std::unique_ptr<OpenAlOutput> OpenLoopback(int sampleRate);
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    int Start(const AudioClip& clip, float pitch, float gain, bool loop) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetListenerGain(float gain) override;

    // Loopback devices only: the next `frames` samples of the mix.
    std::vector<float> Render(int frames);
    // How many sources are sounding now (at most kVoices at once).
    int SoundingVoices() const;
    static constexpr int kVoices = 32;

private:
    struct Impl;
    explicit OpenAlOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
