// game/stars/MobileInputController.cpp
#include "game/stars/MobileInputController.h"

#include "game/effects/DebrisPooler.h"
#include "game/flow/Companion.h"
#include "game/flow/GameManager.h"
#include "game/goals/ScoreManager.h"
#include "game/player/PlayerScript.h"
#include "platform/AudioSource.h"
#include "platform/AudioSystem.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/SettingsStore.h"

void MobileInputController::Create() {
    sm = GetComponent<ScoreManager>();
    gm = GetComponent<GameManager>();
    audiosource = GetComponent<AudioSource>();
}

void MobileInputController::Tick() {
    const Input& input = GetEngine().GetInput();
    if (input.BackDown()) {
        BackPressed();
    }
}

void MobileInputController::BackPressed() {
    if (!gm) {
        return;
    }
    if (gm->showingMenu) {
        gm->QuitGame();
    } else {
        gm->EndGame();
    }
}

bool MobileInputController::IsPointerOverUIObject() const {
    return GetEngine().GetInput().PointerOverUI();
}

void MobileInputController::PlayButtonSound() {
    if (audiosource) {
        audiosource->PlayOneShot(buttonPress);
    }
}

void MobileInputController::VolumeChange(float volume) {
    GetEngine().GetSettings().SetFloat("volume", volume);
    GetEngine().GetAudio().SetListenerVolume(volume);
}

void MobileInputController::ToggleExplosions(bool toggle) {
    GetEngine().GetSettings().SetInt("explosions", toggle ? 1 : 0);
    if (auto* pool = GetComponent<DebrisPooler>()) {
        pool->playerSaysYehaw = toggle;
    }
}

void MobileInputController::ToggleHints(bool toggle) {
    GetEngine().GetSettings().SetInt("tutorial", toggle ? 1 : 0);
    CallOperation(FindCompanion(GetObject(), "HintHandler"), toggle ? "enableTutorial" : "disableTutorial");
}

void MobileInputController::Fields(FieldVisitor& v) {
    v.Field("player", player);
    v.Field("mainCamera", mainCamera);
    v.Field("mask", mask);
    v.Field("buttonPress", buttonPress);
    v.Field("isPaused", isPaused);
}
