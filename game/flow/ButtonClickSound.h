// game/flow/ButtonClickSound.h — makes its control click: the control's button and its single
// pointer-click trigger entry each play the click sound once per press, as a one-shot.
#pragma once
#include <memory>

#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class AudioClip;
class AudioSource;

class ButtonClickSound : public Behaviour {
public:
    // set in the scene
    Ref<::AudioSource> AudioSource;
    std::shared_ptr<AudioClip> ClickSound;

    // overlaps earlier clicks and never cuts the source's own clip
    void PlayClickSound();

    void Fields(FieldVisitor& v) override;

protected: // behaviour hooks
    void Create() override;

private:
    void HookButton();
    void HookPointerClickEntry();
};
