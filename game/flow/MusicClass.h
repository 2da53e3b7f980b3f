// game/flow/MusicClass.h — the background music player. The first one made lives for the whole
// run, so the music plays on through every scene load; the copy that each reloaded scene brings
// along removes itself before its source can start.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class AudioSource;

class MusicClass : public Behaviour {
public:
    static inline Ref<MusicClass> instance; // the live player; empty until the first one is made

    // bound to controls and animation events
    void PlayMusic(); // starts the music unless it already plays
    void StopMusic();

protected: // behaviour hooks
    void Create() override;

private:
    Ref<AudioSource> _audioSource;
};
