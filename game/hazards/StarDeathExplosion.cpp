// game/hazards/StarDeathExplosion.cpp
#include "game/hazards/StarDeathExplosion.h"

#include <algorithm>
#include <vector>

#include "game/flow/Parameters.h"
#include "game/stars/Attractor.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Object.h"

// Runs a fuse against the player's touch. Start launches SelfDestruct, which waits out the
// lifetime and then destroys nearby stars, hides the armed visual and calls HazzardDeath. If the
// player enters the trigger first, the visual is hidden and HazzardDeath follows with no blast.
// The two paths meet in shouldBoom.
void StarDeathExplosion::Start() {
    StartCoroutine(SelfDestruct());
}

void StarDeathExplosion::Tick() {
    Rotate(0, 180, 0);
}

Routine StarDeathExplosion::SelfDestruct() {
    co_await Wait(Parameters::starDestructionLifeTime);
    // The touch does not cancel this coroutine, so the flag has to be read after the wait, not
    // before it.
    if (!shouldBoom) {
        co_return;
    }
    DestoryNeighborStars();
    HideArmedVisual();
    HazzardDeath();
}

void StarDeathExplosion::DestoryNeighborStars() {
    // The query takes in all layers; the tag and the Attractor component below decide what counts
    // as a star.
    const std::vector<Collider*> inReach = GetEngine().GetPhysics().OverlapSphere(
        GetTransform().Position(), Parameters::starDestructionRadius, LayerMask::All());
    // Gather first: a dying star changes colliders while we walk the list.
    std::vector<Ref<Attractor>> doomed;
    for (Collider* collider : inReach) {
        if (collider->GetObject().tag != "Body") {
            continue;
        }
        Attractor* star = collider->GetObject().GetComponent<Attractor>();
        // A star with two colliders in reach, or one already dying, dies only once.
        if (star && star->alive &&
            std::find(doomed.begin(), doomed.end(), Ref<Attractor>(star)) == doomed.end()) {
            doomed.emplace_back(star);
        }
    }
    for (const Ref<Attractor>& star : doomed) {
        // Checked again because an earlier death in this loop may have ended a star further down
        // the list.
        if (star && star->alive) {
            star->DestroySelf();
        }
    }
}

void StarDeathExplosion::HideArmedVisual() {
    const auto& children = GetObject().Children();
    if (!children.empty()) {
        children.front()->SetActive(false);
    }
}

void StarDeathExplosion::OnTriggerEntered(Collider& other) {
    if (other.GetObject().tag != "Player") {
        return;
    }
    HideArmedVisual();
    shouldBoom = false;
    HazzardDeath();
}

void StarDeathExplosion::Fields(FieldVisitor& v) {
    BaseHazzard::Fields(v);
    v.Field("shouldBoom", shouldBoom);
}
