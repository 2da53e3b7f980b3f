// game/hazards/Projectile.h — one shot of the launcher: it bursts once, on its first contact,
// then lingers unseen for a moment, still solid enough to knock the ball back.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

class Object;

class Projectile : public Behaviour {
public:
    // set in the scene
    Ref<Object> explode; // the impact effect; it removes itself

    bool hasHit = false; // the impact happens once

    void Fields(FieldVisitor& v) override;

protected:
    void OnCollisionEntered(const Collision& collision) override;
};
