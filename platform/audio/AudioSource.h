// platform/audio/AudioSource.h — plays clips at its own pitch and volume; one-shots overlap.
#pragma once
#include <memory>

#include "platform/scene/Component.h"

class AudioClip;

class AudioSource : public Component {
public:
    // set in the scene
    std::shared_ptr<AudioClip> clip;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;

    // Plays the source's clip from the start, replacing what the source itself was playing.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Plays a clip once on top of whatever plays: never cuts the source's own clip or other shots.
    void PlayOneShot(const std::shared_ptr<AudioClip>& shot, float volumeScale = 1.0f);

    void Fields(FieldVisitor& v) override;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    int voice = -1; // the audio system's voice for Play(), if any
};
