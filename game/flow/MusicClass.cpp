// game/flow/MusicClass.cpp
#include "game/flow/MusicClass.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/Scene.h"

void MusicClass::Create() {
    if (instance && instance.Get() != this) {
        // Switched off at once, so its source never starts; gone at the end of this frame.
        GetObject().SetActive(false);
        GetScene().Destroy(GetObject());
        return;
    }
    instance = this;
    // Only a root survives a load whole; the player must not carry a parent's tree with it.
    GetObject().SetParent(nullptr);
    GetScene().DontDestroyOnLoad(GetObject());
    _audioSource = GetComponent<AudioSource>();
}

void MusicClass::PlayMusic() {
    if (_audioSource && !_audioSource->IsPlaying()) {
        _audioSource->Play();
    }
}

void MusicClass::StopMusic() {
    if (_audioSource) {
        _audioSource->Stop();
    }
}
