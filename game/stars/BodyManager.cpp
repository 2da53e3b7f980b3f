// game/stars/BodyManager.cpp
#include "game/stars/BodyManager.h"

#include "game/flow/Parameters.h"
#include "game/goals/ScoreManager.h"
#include "game/stars/Attractor.h"
#include "game/stars/PlayState.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"

namespace {
// The star template's height, so a star stands on the tapped point instead of sinking into it.
float TemplateHeight(const Object& starTemplate) {
    const MeshRenderer* renderer = starTemplate.GetComponent<MeshRenderer>();
    return renderer ? renderer->WorldBounds().size.y : 0.0f;
}
} // namespace

void BodyManager::Create() {
    source = GetComponent<AudioSource>();
    sm = GetComponentInParent<ScoreManager>();
    gm = dynamic_cast<Component*>(GetComponentInParent<PlayState>());
    soundPitch = startSoundPitch;
}

PlayState* BodyManager::Game() const {
    return gm ? ComponentAs<PlayState>(gm.Get()) : nullptr;
}

void BodyManager::SpawnStar(const RaycastHit& hit) {
    if (!star) {
        return;
    }
    const Vector3 at = hit.point + Vector3(0.0f, 0.5f * TemplateHeight(*star), 0.0f);
    Object& placed = GetScene().Instantiate(*star, at, Quaternion::Identity(), &GetObject());
    PlaySound(false);
    stars.push_back(Ref<Object>(placed));
}

void BodyManager::RemoveStar(const RaycastHit& hit) {
    PlaySound(true);
    // the click collider is a direct child of its star
    Object* tapped = hit.collider ? hit.collider->GetObject().Parent() : nullptr;
    if (Attractor* attractor = tapped ? tapped->GetComponent<Attractor>() : nullptr) {
        attractor->RemoveSelf();
    }
}

void BodyManager::StarDeath() {
    soundPitch = startSoundPitch;
    if (sm) {
        sm->HitStar();
    }
}

void BodyManager::ResetPitch() {
    soundPitch = startSoundPitch;
}

void BodyManager::KillAllBodies() {
    // a copy: a death may reach back into the manager
    const std::deque<Ref<Object>> dying = stars;
    for (const Ref<Object>& entry : dying) {
        if (Attractor* attractor = entry ? entry->GetComponent<Attractor>() : nullptr) {
            attractor->DestroySelf();
        }
    }
}

void BodyManager::PlaySound(bool remove) {
    if (!source) {
        return;
    }
    if (remove) {
        source->pitch = startSoundPitch;
        source->Play();
        return;
    }
    source->pitch = soundPitch;
    source->Play();
    // the climb slows once it is past 1.1; compared in double, so 1.0999999 still takes 0.05
    soundPitch += static_cast<double>(soundPitch) > 1.1 ? 0.01f : 0.05f;
}

void BodyManager::LateTick() {
    const PlayState* game = Game();
    if (!game || !game->IsPlaying()) {
        return;
    }
    CleanStarQueue();
    LastStarIdentifier();
}

void BodyManager::CleanStarQueue() {
    bool held = false;
    std::erase_if(stars, [](const Ref<Object>& entry) { return !entry; });
    for (const Ref<Object>& entry : stars) {
        if (const Attractor* attractor = entry->GetComponent<Attractor>()) {
            held = held || attractor->playerTouch;
        }
    }
    if (static_cast<int>(stars.size()) > Parameters::maxStars) {
        // silent: no sound, no explosion, no score, no remains
        GetScene().Destroy(*stars.front());
        stars.pop_front();
    }
    if (held) {
        affectingPlayer = true;
        return;
    }
    if (sm) {
        sm->PlayerLeftGravity();
    }
    affectingPlayer = false;
    soundPitch = startSoundPitch;
}

void BodyManager::LastStarIdentifier() {
    if (stars.empty()) {
        return;
    }
    // the fixed count of a full queue, as the player sees it
    const Color tint = stars.size() == 5 ? Parameters::orange.ToColor() : Parameters::red.ToColor();
    if (MeshRenderer* renderer = stars.front()->GetComponent<MeshRenderer>()) {
        renderer->material.SetColor("_Color", tint);
    }
}

void BodyManager::Fields(FieldVisitor& v) {
    v.Copied("star", star);
    v.Field("affectingPlayer", affectingPlayer);
    float pitch = soundPitch; // shown in dumps
    v.Field("soundPitch", pitch);
    int count = GetStarCount();
    v.Field("starCount", count);
}
