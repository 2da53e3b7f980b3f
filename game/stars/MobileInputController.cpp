// game/stars/MobileInputController.cpp
#include "game/stars/MobileInputController.h"

#include "game/effects/DebrisPooler.h"
#include "game/goals/ScoreManager.h"
#include "game/player/PlayerScript.h"
#include "game/stars/BodyManager.h"
#include "game/stars/HintSwitch.h"
#include "game/stars/PlayState.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/Object.h"
#include "platform/services/SettingsStore.h"

namespace {
constexpr float kTapReach = 1000.0f;
} // namespace

// PlayState is a plain interface and not a Component, so the cast crosses over to the Component
// side of the same object, which a Ref can hold; Game() turns it back. Without a PlayState the
// cast gives null and gm stays empty.
void MobileInputController::Create() {
    bm = GetComponentInChildren<BodyManager>(true);
    sm = GetComponent<ScoreManager>();
    gm = dynamic_cast<Component*>(GetComponent<PlayState>());
    audiosource = GetComponent<AudioSource>();
}

void MobileInputController::Tick() {
    const Input& input = GetEngine().GetInput();
    if (input.BackDown()) {
        BackPressed(); // first, so the back key works while paused and from the menu
    }
    if (TapsPlay()) {
        HandleTap();
    }
}

// Only a new press on the playfield counts, and only while the ball is in play.
bool MobileInputController::TapsPlay() const {
    // The cheap tests come first and the UI test last. A missing player blocks taps altogether, so
    // a star can't be placed before one is set.
    if (!player || isPaused || !GetEngine().GetInput().PointerDown()) {
        return false;
    }
    // a dying ball is out of play too, even before the game manager sees it
    if (!player->isPlaying || !player->alive) {
        return false;
    }
    return !IsPointerOverUIObject();
}

// The first thing the tap's ray meets decides: ground places a star, a star's click collider
// removes that star, anything else swallows the tap.
void MobileInputController::HandleTap() {
    if (!mainCamera) {
        return;
    }
    const Ray ray = mainCamera->ScreenPointToRay(GetEngine().GetInput().PointerPosition());
    // The mask picks which layers the ray can meet, so a collider outside it neither takes the tap
    // nor blocks it.
    const std::optional<RaycastHit> hit = GetEngine().GetPhysics().Raycast(ray, kTapReach, mask);
    if (!hit || !hit->collider) {
        return;
    }
    const Object& tapped = hit->collider->GetObject();
    if (tapped.tag == "World") {
        if (bm) {
            bm->SpawnStar(*hit);
        }
    } else if (tapped.tag == "BodyClickTrigger") {
        // A click collider without a parent has no star to remove. Testing here also keeps the
        // removal sound from playing, since BodyManager::RemoveStar plays it before looking for
        // the star.
        if (Object* star = tapped.Parent()) {
            // The score manager goes first, while the star has not yet been told to go; the
            // BodyManager call below makes its Attractor remove itself.
            if (sm) {
                sm->RemoveStar(*star);
            }
            if (bm) {
                bm->RemoveStar(*hit);
            }
        }
    }
}

PlayState* MobileInputController::Game() const {
    return gm ? ComponentAs<PlayState>(gm.Get()) : nullptr;
}

void MobileInputController::BackPressed() {
    PlayState* game = Game();
    if (!game) {
        return;
    }
    // Anywhere but the menu, paused or not, the key ends the game. Pressing it repeatedly is
    // harmless, as EndGame acts once.
    if (game->IsShowingMenu()) {
        game->QuitGame();
    } else {
        game->EndGame();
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
    // The setting is stored and the listener changed in the same call, so the slider is heard
    // while it moves.
    GetEngine().GetSettings().SetFloat("volume", volume);
    GetEngine().GetAudio().SetListenerVolume(volume);
}

void MobileInputController::ToggleExplosions(bool toggle) {
    // The flag is stored as an int, 1 or 0. It is written even when there is no pool here to
    // switch.
    GetEngine().GetSettings().SetInt("explosions", toggle ? 1 : 0);
    if (auto* pool = GetComponent<DebrisPooler>()) {
        pool->playerSaysYehaw = toggle;
    }
}

void MobileInputController::ToggleHints(bool toggle) {
    GetEngine().GetSettings().SetInt("tutorial", toggle ? 1 : 0);
    if (auto* hints = GetComponent<HintSwitch>()) {
        toggle ? hints->enableTutorial() : hints->disableTutorial();
    }
}

void MobileInputController::Fields(FieldVisitor& v) {
    v.Field("player", player);
    v.Field("mainCamera", mainCamera);
    v.Field("mask", mask);
    v.Field("buttonPress", buttonPress);
    v.Field("isPaused", isPaused);
}
