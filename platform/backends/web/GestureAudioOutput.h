// platform/backends/web/GestureAudioOutput.h — sound for a page, where the browser lets audio
// start only after the player's first tap or key. Until the real output is opened (in that
// event's handler) the voices are only counted; looping ones, such as the music, start on it
// then, so the music is heard from the first tap although it began at load.
#pragma once
#include <memory>
#include <vector>

#include "platform/audio/AudioSystem.h"

class GestureAudioOutput final : public AudioOutput {
public:
    // Hands the voices over to the output now open (none: the page stays silent).
    void Open(std::unique_ptr<AudioOutput> output);
    bool IsOpen() const { return output != nullptr; }

    int Start(const AudioClip& clip, float pitch, float gain, bool loop) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;
    void SetListenerGain(float gain) override;

private:
    struct Voice {
        const AudioClip* clip = nullptr; // kept only for loops started before the output opened
        float pitch = 1.0f;
        float gain = 1.0f;
        bool loop = false;
        bool stopped = false;
        int outputVoice = -1; // its voice on the open output
    };

    std::unique_ptr<AudioOutput> output;
    std::vector<Voice> voices;
    float listenerGain = 1.0f;
};
