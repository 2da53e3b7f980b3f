// platform/backends/web/GestureAudioOutput.cpp
#include "platform/backends/web/GestureAudioOutput.h"

// Hands out voice numbers that are indexes into its own list, so they hold before and after the
// real output opens. Opening passes on the listener gain, then starts each loop not yet stopped
// and records the output's number for it. One-shot sounds from before are never played.
void GestureAudioOutput::Open(std::unique_ptr<AudioOutput> o) {
    output = std::move(o);
    if (!output) {
        return;
    }
    output->SetListenerGain(listenerGain);
    for (Voice& v : voices) {
        if (v.loop && !v.stopped && v.clip) {
            v.outputVoice = output->Start(*v.clip, v.pitch, v.gain, true);
        }
        // Dropped for every voice, so a second Open cannot start an old loop again.
        v.clip = nullptr;
    }
}

int GestureAudioOutput::Start(const AudioClip& clip, float pitch, float gain, bool loop) {
    Voice v;
    v.pitch = pitch;
    v.gain = gain;
    v.loop = loop;
    if (output) {
        v.outputVoice = output->Start(clip, pitch, gain, loop);
    } else if (loop) {
        v.clip = &clip;
    }
    voices.push_back(v);
    // Entries are never removed, so a number is not reused.
    return static_cast<int>(voices.size()) - 1;
}

void GestureAudioOutput::Stop(int voice) {
    if (voice < 0 || voice >= static_cast<int>(voices.size())) {
        return;
    }
    Voice& v = voices[voice];
    v.stopped = true;
    v.clip = nullptr;
    if (output && v.outputVoice >= 0) {
        output->Stop(v.outputVoice);
    }
}

bool GestureAudioOutput::IsPlaying(int voice) const {
    if (voice < 0 || voice >= static_cast<int>(voices.size())) {
        return false;
    }
    const Voice& v = voices[voice];
    if (v.stopped) {
        return false;
    }
    if (v.outputVoice >= 0) {
        return output->IsPlaying(v.outputVoice);
    }
    return v.loop && !output; // a silent loop plays on until the output opens
}

void GestureAudioOutput::SetListenerGain(float gain) {
    listenerGain = gain;
    if (output) {
        output->SetListenerGain(gain);
    }
}
