// platform/audio/AudioSource.cpp
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"

// Links a component to the audio system through voice, the number of what Play last started, or
// -1. Stop, IsPlaying and disabling act on that voice alone. One-shots are started without keeping
// their number, so stopping or disabling the source leaves them playing.
void AudioSource::OnEnabled() {
    if (playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisabled() {
    Stop();
}

void AudioSource::Play() {
    if (!clip) {
        return;
    }
    AudioSystem& audio = GetEngine().GetAudio();
    // The old voice is stopped before its number is overwritten; otherwise a looping clip would
    // play on with nothing left to stop it.
    if (voice >= 0) {
        audio.Stop(voice);
    }
    voice = audio.Start(*clip, pitch, volume, loop, false);
}

void AudioSource::Stop() {
    if (voice >= 0) {
        GetEngine().GetAudio().Stop(voice);
        voice = -1;
    }
}

bool AudioSource::IsPlaying() const {
    return voice >= 0 && GetEngine().GetAudio().IsPlaying(voice);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale) {
    if (shot) {
        GetEngine().GetAudio().Start(*shot, pitch, volume * volumeScale, false, true);
    }
}

void AudioSource::Fields(FieldVisitor& v) {
    v.Field("clip", clip);
    v.Field("pitch", pitch);
    v.Field("volume", volume);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
}
