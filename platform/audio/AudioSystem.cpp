// platform/audio/AudioSystem.cpp
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/Time.h"

// Passes voices to the output when there is one, and otherwise keeps its own list and times them
// against nowTicks. Every Start is recorded in the history either way. A voice number means
// something only to the side that issued it, so the output should be in place before sources start
// playing.
AudioSystem::AudioSystem() = default;
AudioSystem::~AudioSystem() = default;

void AudioSystem::SetOutput(std::unique_ptr<AudioOutput> o) {
    output = std::move(o);
    // The volume may have been set before this output existed, so it is handed over now.
    if (output) {
        output->SetListenerGain(listenerVolume);
    }
}

void AudioSystem::SetListenerVolume(float volume) {
    listenerVolume = volume;
    if (output) {
        output->SetListenerGain(volume);
    }
}

int AudioSystem::Start(const AudioClip& clip, float pitch, float gain, bool loop, bool oneShot) {
    history.push_back({clip.name, pitch, oneShot, static_cast<double>(nowTicks) / Time::kTicksPerSecond});
    if (history.size() > 10000) {
        history.erase(history.begin(), history.begin() + 5000); // a long run keeps the recent past
    }
    if (output) {
        return output->Start(clip, pitch, gain, loop);
    }
    // A 2-second clip at pitch 2 lasts 1 second; at pitch 0 or below the length is 0, so the voice
    // counts as ended at once unless it loops.
    const std::int64_t lengthTicks = pitch > 0.0f ? Time::ToTicks(clip.Length() / pitch) : 0;
    voices.push_back({nowTicks, lengthTicks, loop, false});
    // The index is the caller's handle, so entries are marked stopped but never erased, which
    // would shift the later ones.
    return static_cast<int>(voices.size()) - 1;
}

void AudioSystem::Stop(int voice) {
    if (output) {
        output->Stop(voice);
    } else if (voice >= 0 && voice < static_cast<int>(voices.size())) {
        voices[voice].stopped = true;
    }
}

bool AudioSystem::IsPlaying(int voice) const {
    if (output) {
        return output->IsPlaying(voice);
    }
    if (voice < 0 || voice >= static_cast<int>(voices.size())) {
        return false;
    }
    const Voice& v = voices[voice];
    return !v.stopped && (v.loop || nowTicks - v.startTicks < v.lengthTicks);
}
