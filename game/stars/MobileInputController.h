// game/stars/MobileInputController.h — taps become star placements and removals; the back key
// quits from the menu and ends a game elsewhere; the options controls' callbacks.
#pragma once
#include <memory>

#include "platform/core/LayerMask.h"
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class AudioClip;
class AudioSource;
class BodyManager;
class Camera;
class HintSwitch;
class PlayState;
class PlayerScript;
class ScoreManager;

class MobileInputController : public Behaviour {
public:
    // set in the scene
    Ref<PlayerScript> player;
    Ref<Camera> mainCamera;
    LayerMask mask;
    std::shared_ptr<AudioClip> buttonPress;

    bool isPaused = false; // written by the game manager's pause and unPause

    void BackPressed();
    bool IsPointerOverUIObject() const;
    // bound to the options controls
    void PlayButtonSound();
    void VolumeChange(float volume);
    void ToggleExplosions(bool toggle);
    void ToggleHints(bool toggle);

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override;
    void Tick() override;

private:
    bool TapsPlay() const;
    void HandleTap();
    PlayState* Game() const;

    Ref<BodyManager> bm;
    Ref<ScoreManager> sm;
    Ref<Component> gm; // the PlayState on this object
    Ref<AudioSource> audiosource;
};
